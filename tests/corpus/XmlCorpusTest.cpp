// Every XML file of the corpus loads into the libraries' XML document with the elements Python's
// expat parser sees, in the same order and with the same names; the files expat refuses are
// marked ill-formed, but for the few whose faults the document's recovering reader does not look
// for, each listed with its reason.
#include <iostream>
#include <map>

#include "CorpusSupport.h"
#include "base/xml/XmlDoc.h"
#include "win/codepage.h"

namespace {

// Files expat refuses that the document reads as well-formed, and why: the document recovers from
// broken markup and checks the structure of elements, not every rule of the XML grammar.
const std::map<std::string, std::string> kReadDespiteFaults = {
    {"errors-charref1.xml", "character references are kept as written, their values unchecked"},
    {"errors-comment1.xml", "control characters inside a comment are not looked for"},
    {"errors-content1.xml", "declarations of the internal subset are skipped, not validated"},
    {"errors-extra-content.xml", "text after the root element is not looked for"},
    {"errors-trailing-null-1.xml", "a NUL after the root element is not looked for"},
    {"errors-truncated-utf16.xml",
     "text after the root element is not looked for; the odd last byte is dropped"},
    {"errors-unsupported-encoding.xml",
     "an encoding iconv does not know: the bytes are read as UTF-8, which they are"},
    {"recurse-lol_classic.xml",
     "entities are not expanded, so the amplification expat stops at never happens"},
};

// Files the document does not read, and why.
const std::map<std::string, std::string> kUnsupported = {
    {"ebcdic_566012.xml", "EBCDIC documents are not supported (expat does not read them either)"},
    {"ent9", "an entity whose replacement holds elements is refused, not expanded"},
};

struct Expected {
    bool wellFormed = false;
    std::string names;  // the element names in document order, separated by spaces
};

std::map<std::string, Expected> ReadXmlWithPython(const testsupport::ScratchFolder& scratch) {
    std::map<std::string, Expected> expected;
    for (std::vector<std::string>& fields : corpus::ReadWithPython("xml", scratch)) {
        fields.resize(3);
        const bool wellFormed = fields[1] == "ok";
        expected[fields[0]] = {wellFormed, wellFormed ? fields[2] : ""};
    }
    return expected;
}

// The names of the elements below the current level, in document order.
void CollectNames(CXmlDoc& doc, std::string& names) {
    while (doc.FindElement(nullptr)) {
        names += (names.empty() ? "" : " ") + win::Utf16ToUtf8(doc.GetTagName());
        doc.EnterElement();
        CollectNames(doc, names);
        doc.LeaveElement();
    }
}

}  // namespace

TEST(XmlCorpus, DocumentsHoldTheElementsExpatSees) {
    SKIP_WITHOUT_CORPUS();
    testsupport::ScratchFolder scratch;
    const std::map<std::string, Expected> expected = ReadXmlWithPython(scratch);
    ASSERT_FALSE(expected.empty()) << "Python's reading of the XML files failed";
    for (const auto& path : corpus::FilesOf("xml")) {
        const std::string name = path.filename().string();
        ASSERT_TRUE(expected.contains(name)) << name;
        const Expected& python = expected.at(name);
        CXmlDoc doc;
        const bool loaded = doc.LoadFile(win::Utf8ToUtf16(path.string()).c_str());
        std::string names;
        CollectNames(doc, names);
        if (const auto unsupported = kUnsupported.find(name); unsupported != kUnsupported.end()) {
            std::cout << name << ": not read (" << unsupported->second << ")\n";
            EXPECT_FALSE(loaded) << name;
            continue;
        }
        if (!python.wellFormed) {
            const auto lenient = kReadDespiteFaults.find(name);
            const bool readAnyway = lenient != kReadDespiteFaults.end();
            std::cout << name << ": ill-formed for expat"
                      << (readAnyway ? ", read (" + lenient->second + ")" : "") << "\n";
            EXPECT_EQ(loaded, readAnyway) << name;
            continue;
        }
        std::cout << name << ": " << std::count(names.begin(), names.end(), ' ') + 1
                  << " elements\n";
        EXPECT_TRUE(loaded) << name << ": " << win::Utf16ToUtf8(doc.GetResultLog());
        EXPECT_EQ(names, python.names) << name;
    }
}
