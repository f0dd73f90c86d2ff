#!/usr/bin/env python3
"""What an independent reader sees in the corpus test's files, one tab-separated line a file.

  reference_reader.py xml FILE...   name, "ok" or "error", the element names in document order
                                    (Python's expat, internal entities expanded)
  reference_reader.py srt FILE...   name, the number of timing lines, the first text line read in
                                    the code page the name gives (juvo-<code page>.srt) or by its
                                    byte-order mark, and the same line read as Windows-1252
"""
import pyexpat
import re
import sys


def xml_elements(data, encoding=None):
    names = []
    parser = pyexpat.ParserCreate(encoding)
    parser.StartElementHandler = lambda name, attributes: names.append(name)
    parser.Parse(data, True)
    return names


EXPAT_ENCODINGS = {"utf-8", "utf8", "utf-16", "iso-8859-1", "latin1", "us-ascii", "ascii"}


def read_xml(data):
    # expat reads few encodings itself (and takes some others for 8-bit tables); Python's codecs
    # read the others.
    declared = re.match(rb'<\?xml[^>]*encoding\s*=\s*["\']([A-Za-z0-9._-]+)', data)
    encoding = declared.group(1).decode().lower() if declared else "utf-8"
    try:
        if encoding in EXPAT_ENCODINGS:
            return "ok", xml_elements(data)
        return "ok", xml_elements(data.decode(encoding), "utf-8")
    except (pyexpat.ExpatError, LookupError, UnicodeDecodeError, ValueError) as error:
        return "error", [str(error).replace("\t", " ")]


BYTE_ORDER_MARKS = [(b"\x00\x00\xfe\xff", "utf-32"), (b"\xff\xfe\x00\x00", "utf-32"),
                    (b"\xfe\xff", "utf-16"), (b"\xff\xfe", "utf-16"), (b"\xef\xbb\xbf", "utf-8-sig")]
TIMING = re.compile(r"^\s*\d+\s*:\s*\d+\s*:\s*\d+\s*[,.]\s*\d+\s*-->")


def srt_encoding(name, data):
    named = re.match(r"juvo-(.*)\.srt$", name)
    if named:
        return named.group(1).replace("cp-", "cp").replace("windows-", "cp").replace("utf8", "utf-8")
    for mark, encoding in BYTE_ORDER_MARKS:
        if data.startswith(mark):
            return encoding
    return "utf-8"


def first_text(text):
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if TIMING.match(line):
            return lines[i + 1].strip() if i + 1 < len(lines) else ""
    return ""


def read_srt(name, data):
    text = data.decode(srt_encoding(name, data), errors="replace")
    count = sum(1 for line in text.splitlines() if TIMING.match(line))
    return [str(count), first_text(text), first_text(data.decode("cp1252", errors="replace"))]


def main():
    kind, paths = sys.argv[1], sys.argv[2:]
    for path in paths:
        name = path.rsplit("/", 1)[-1]
        with open(path, "rb") as file:
            data = file.read()
        if kind == "xml":
            status, names = read_xml(data)
            fields = [status, " ".join(names)]
        else:
            fields = read_srt(name, data)
        print("\t".join([name] + fields))


main()
