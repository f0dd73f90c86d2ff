// The line protocol between the program and the helper application (docs/helper-protocol.md):
// how a request's fields become one line and how a line becomes fields, and what a reply says.
// Pure text handling, no I/O.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "win/comlite.h"

// Longest line either side sends, in bytes, without its line feed.
inline constexpr std::size_t kHelperLineCap = 4096;

// One line (without its line feed) of fields joined by tabs; backslash, tab, line feed and
// carriage return in a field are escaped.
std::string EncodeHelperLine(const QStringList& fields);
// The fields of a line (a carriage return before the line feed already dropped); nothing for a
// line that is not valid UTF-8, holds a control character other than the escaped ones, ends in a
// lone backslash or uses an unknown escape.
std::optional<QStringList> DecodeHelperLine(const std::string& line);

// What a reply line says: "ok", "yes", "no" or "error", tab, failure code (in hexadecimal
// with "0x", a failure: its top bit set).
struct THelperReply {
    enum Kind { Ok, Yes, No, Error } kind = Ok;
    HRESULT code = 0;
};
std::optional<THelperReply> ParseHelperReply(const QStringList& fields);
