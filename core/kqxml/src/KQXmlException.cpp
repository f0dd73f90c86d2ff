/*
 * Turns XML error codes into message texts and exceptions. A table gives each code a text with %s
 * marks; the exception's constructor looks the text up, fills in the arguments and passes the
 * result to the base class, keeping both codes beside it. The XMLRaise functions throw such
 * exceptions, while XMLNotImplemented throws an assertion failure instead.
 */
#include "kqcontrols/KQXmlException.h"

namespace {

struct ErrorRow {
    std::int32_t code;
    const char* text;
};

// Arguments fill the marks from left to right, so whoever raises an error must give them in the
// order of the text: for a tag mismatch, the end tag and then the start tag.
constexpr ErrorRow kErrorRows[] = {
    {XML_ERROR_MESSAGE, "%s"},
    {XML_ERROR_MISSING_EQUALS, "Missing equals sign between attribute and attribute value."},
    {XML_ERROR_MISSING_QUOTE,
     "A string literal was expected, but no opening quote character was found."},
    {XML_ERROR_BAD_NAME_START, "A name started with an invalid character."},
    {XML_ERROR_BAD_NAME_CHAR, "A name contained an invalid character."},
    {XML_ERROR_LESS_THAN_IN_ATTRIBUTE, "The character \"<\" cannot be used in an attribute value."},
    {XML_ERROR_EXPECTED_GREATER_THAN, "The character \">\" was expected."},
    {XML_ERROR_EXPECTED_SEMICOLON, "A semi colon character was expected."},
    {XML_ERROR_BAD_REFERENCE_CHAR, "An invalid character was found inside an entity reference."},
    {XML_ERROR_INTERNAL, "Internal error: %s"},
    {XML_ERROR_WHITE_SPACE, "Whitespace is not allowed at this location."},
    {XML_ERROR_BAD_DECIMAL_DIGIT, "Invalid character for decimal digit."},
    {XML_ERROR_BAD_HEX_DIGIT, "Invalid character for hexadecimal digit."},
    {XML_ERROR_BAD_CHARACTER_VALUE, "Invalid Unicode character value for this platform."},
    {XML_ERROR_CDATA_END_IN_CONTENT,
     "The literal string \"]]>\" is not allowed in element content."},
    {XML_ERROR_END_TAG_MISMATCH, "End tag %s does not match the start tag %s."},
    {XML_ERROR_WRONG_NODE_TYPE, "This operation can not be performed with a Node of type %s."},
    {XML_ERROR_UNDEFINED_ENTITY, "Reference to undefined entity %s."},
};

}  // namespace

// Returns the text with its %s marks still in it; a code without a row gives an empty string.
QString XMLErrorText(std::int32_t errorCode) {
    for (const ErrorRow& row : kErrorRows)
        if (row.code == errorCode) return QString::fromLatin1(row.text);
    return {};
}

QString XMLFormat(const QString& format, const QStringList& arguments) {
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's') {
            // The arguments b and a turn the mismatch text into "End tag b does not match the
            // start tag a." A mark without an argument vanishes, and arguments left over are
            // ignored. Inserted text is not scanned again, so a %s inside an argument stays as it
            // is.
            if (next < arguments.size()) result += arguments[next++];
            ++i;
            continue;
        }
        result += format[i];
    }
    return result;
}

EXMLException::EXMLException(std::int32_t domCode, const QStringList& arguments,
                             std::int32_t errorCode)
    : Exception(XMLFormat(XMLErrorText(errorCode), arguments)),
      m_domCode(domCode),
      m_errorCode(errorCode) {}

EXMLException::EXMLException(const QString& message) : Exception(message) {}

void XMLRaise(const QString& message) {
    throw EXMLException(message);
}

// Takes the error code before the arguments, while the constructor takes it after them.
void XMLRaise(std::int32_t domCode, std::int32_t errorCode, const QStringList& arguments) {
    throw EXMLException(domCode, arguments, errorCode);
}

void XMLNotImplemented(const char* operation, const char* file, int line) {
    // The line goes in by a second call because the arg overload with several arguments takes
    // strings only; %3 is the mark still left for it.
    throw EAssertionFailed(QStringLiteral("NYI - %1 (%2, line %3)")
                               .arg(QLatin1String(operation), QString::fromUtf8(file))
                               .arg(line));
}
