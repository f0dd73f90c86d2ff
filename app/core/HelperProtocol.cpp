/*
 * Turns lists of text fields into single tab-separated lines and back, and interprets a decoded
 * line as a helper's reply. Escaping keeps tabs and line breaks inside a field from being taken
 * for separators. The reading side is strict: malformed input yields nullopt, not a partial
 * result.
 */
#include "core/HelperProtocol.h"

#include "win/codepage.h"

namespace {

bool IsLineControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

}  // namespace

// Control characters other than tab, line feed and carriage return are written as they are, and
// DecodeHelperLine refuses them, so fields must not contain them.
std::string EncodeHelperLine(const QStringList& fields) {
    std::string line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += '\t';
        for (const char c : fields[i].toStdString()) {
            switch (c) {
                case '\\':
                    line += "\\\\";
                    break;
                case '\t':
                    line += "\\t";
                    break;
                case '\n':
                    line += "\\n";
                    break;
                case '\r':
                    line += "\\r";
                    break;
                default:
                    line += c;
            }
        }
    }
    return line;
}

std::optional<QStringList> DecodeHelperLine(const std::string& line) {
    if (!win::IsValidUtf8(line)) return std::nullopt;
    QStringList fields;
    std::string field;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.append(QString::fromStdString(field));
            field.clear();
        } else if (c == '\\') {
            // A backslash at the very end has nothing to escape, so the line is refused.
            if (++i == line.size()) return std::nullopt;
            switch (line[i]) {
                case '\\':
                    field += '\\';
                    break;
                case 't':
                    field += '\t';
                    break;
                case 'n':
                    field += '\n';
                    break;
                case 'r':
                    field += '\r';
                    break;
                default:
                    return std::nullopt;
            }
        } else if (IsLineControl(c)) {
            return std::nullopt;
        } else {
            field += c;
        }
    }
    // The last field has no tab after it, so it is added here. An empty line therefore decodes to
    // one empty field.
    fields.append(QString::fromStdString(field));
    return fields;
}

std::optional<THelperReply> ParseHelperReply(const QStringList& fields) {
    const QString& word = fields.value(0);
    if (fields.size() == 1) {
        if (word == QLatin1String("ok")) return THelperReply{THelperReply::Ok, 0};
        if (word == QLatin1String("yes")) return THelperReply{THelperReply::Yes, 0};
        if (word == QLatin1String("no")) return THelperReply{THelperReply::No, 0};
        return std::nullopt;
    }
    if (fields.size() != 2 || word != QLatin1String("error")) return std::nullopt;
    const QString& text = fields[1];
    // Three to ten characters means one to eight digits after "0x", so the code below cannot
    // overflow 32 bits.
    if (!text.startsWith(QLatin1String("0x")) || text.size() < 3 || text.size() > 10) {
        return std::nullopt;
    }
    std::uint32_t code = 0;
    for (const QChar c : text.mid(2)) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0) return std::nullopt;
        code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    // An error must have the top bit set, as failing HRESULT values do: "0x80004005" is accepted
    // and "0x1" is not.
    if ((code & 0x80000000u) == 0) return std::nullopt;
    return THelperReply{THelperReply::Error, static_cast<HRESULT>(code)};
}
