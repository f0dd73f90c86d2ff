// xmldom: looks at XML files through the main program's document model.
//
//   xmldom dump <file>              the tree with node types and values, or the parse error
//   xmldom select <file> <path>     the nodes a path selects
//   xmldom roundtrip <in> <out>     loads and saves as the program saves (indented, UTF-8)
//   xmldom escape <text>            the text as XML output escapes it
#include <QString>

#include <cstdio>
#include <exception>

#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlLists.h"
#include "kqcontrols/KQXmlNode.h"
#include "kqcontrols/KQXmlText.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: xmldom dump <file>\n"
                 "       xmldom select <file> <path>\n"
                 "       xmldom roundtrip <in> <out>\n"
                 "       xmldom escape <text>\n");
    return 2;
}

void Print(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
}

// A value on one line: line breaks and tabs shown as escapes.
QString OneLine(const QString& value) {
    QString shown = value;
    shown.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\r', QStringLiteral("\\r"))
        .replace(u'\t', QStringLiteral("\\t"));
    return shown;
}

void PrintNode(IXMLNode* node, int depth) {
    const QString indent(depth * 2, u' ');
    const std::uint8_t type = node->NodeType();
    QString line = indent + XMLNodeTypeName(type) + u' ' + node->NodeName();
    if (type != ELEMENT_NODE) line += QStringLiteral(" \"") + OneLine(node->NodeValue()) + u'"';
    Print(line + u'\n');
    XmlPtr<IXMLNamedNodeMap> attributes = node->Attributes();
    for (std::int32_t i = 0; i < attributes->Count(); ++i)
        PrintNode(attributes->Item(i).Get(), depth + 1);
    XmlPtr<IXMLNodeList> children = node->ChildNodes();
    for (std::int32_t i = 0; i < children->Count(); ++i)
        PrintNode(children->Item(i).Get(), depth + 1);
}

// The document of a file; prints why when there is none or it did not parse.
XmlPtr<IXMLDocument> Open(const char* path, bool* parsed) {
    XmlPtr<IXMLDocument> document = LoadXMLDocument(QString::fromUtf8(path));
    *parsed = false;
    if (!document) {
        std::fprintf(stderr, "%s: no such file\n", path);
        return document;
    }
    XmlPtr<IXMLParseError> error = document->ParseError();
    *parsed = error->Reason().isEmpty();
    if (!*parsed)
        Print(QStringLiteral("parse error %1 at line %2, column %3, byte %4: %5\n  source: %6\n")
                  .arg(error->ErrorCode())
                  .arg(error->Line())
                  .arg(error->LinePos())
                  .arg(error->FilePos())
                  .arg(error->Reason(), OneLine(error->SrcText())));
    return document;
}

int Dump(const char* path) {
    bool parsed = false;
    XmlPtr<IXMLDocument> document = Open(path, &parsed);
    if (!document) return 1;
    if (!parsed) return 1;
    PrintNode(document.Get(), 0);
    return 0;
}

int Select(const char* path, const char* selector) {
    bool parsed = false;
    XmlPtr<IXMLDocument> document = Open(path, &parsed);
    if (!document || !parsed) return 1;
    XmlPtr<IXMLNodeList> nodes =
        document->GetDocumentElement()->SelectNodes(QString::fromUtf8(selector));
    for (std::int32_t i = 0; i < nodes->Count(); ++i) PrintNode(nodes->Item(i).Get(), 0);
    std::printf("%d node(s)\n", nodes->Count());
    return 0;
}

int RoundTrip(const char* in, const char* out) {
    bool parsed = false;
    XmlPtr<IXMLDocument> document = Open(in, &parsed);
    if (!document || !parsed) return 1;
    if (!SaveXMLDocument(document.Get(), QString::fromUtf8(out))) {
        std::fprintf(stderr, "%s: cannot be written\n", out);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const QString command = QString::fromUtf8(argv[1]);
    try {
        if (command == u"dump" && argc == 3) return Dump(argv[2]);
        if (command == u"select" && argc == 4) return Select(argv[2], argv[3]);
        if (command == u"roundtrip" && argc == 4) return RoundTrip(argv[2], argv[3]);
        if (command == u"escape" && argc == 3) {
            Print(XMLEscapeText(QString::fromUtf8(argv[2]), true) + u'\n');
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return Usage();
}
