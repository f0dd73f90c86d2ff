// EXMLException, the document model's exception: a DOM exception code (W3C DOM Level 1: 3
// hierarchy request, 5 invalid character, 7 no modification allowed, 8 not found; 0 for plain
// messages) and the row of the parse-error table whose text formed the message (0 for plain
// messages). The load operations turn it into the document's parse-error record.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include "vcl/Exceptions.h"

// Rows of the parse-error table that the document model raises.
enum : std::int32_t {
    XML_ERROR_MESSAGE = 0,
    XML_ERROR_MISSING_EQUALS = 4,
    XML_ERROR_MISSING_QUOTE = 7,
    XML_ERROR_BAD_NAME_START = 9,
    XML_ERROR_BAD_NAME_CHAR = 10,
    XML_ERROR_LESS_THAN_IN_ATTRIBUTE = 11,
    XML_ERROR_EXPECTED_GREATER_THAN = 15,
    XML_ERROR_EXPECTED_SEMICOLON = 18,
    XML_ERROR_BAD_REFERENCE_CHAR = 19,
    XML_ERROR_INTERNAL = 23,
    XML_ERROR_WHITE_SPACE = 24,
    XML_ERROR_BAD_DECIMAL_DIGIT = 34,
    XML_ERROR_BAD_HEX_DIGIT = 35,
    XML_ERROR_BAD_CHARACTER_VALUE = 36,
    XML_ERROR_CDATA_END_IN_CONTENT = 50,
    XML_ERROR_END_TAG_MISMATCH = 67,
    XML_ERROR_WRONG_NODE_TYPE = 89,
    XML_ERROR_UNDEFINED_ENTITY = 91,
};

// DOM exception codes.
enum : std::int32_t {
    XML_DOM_HIERARCHY_REQUEST = 3,
    XML_DOM_INVALID_CHARACTER = 5,
    XML_DOM_NO_MODIFICATION_ALLOWED = 7,
    XML_DOM_NOT_FOUND = 8,
};

class EXMLException : public Exception {
public:
    // The message is the row's text with each "%s" replaced by the next argument.
    EXMLException(std::int32_t domCode, const QStringList& arguments, std::int32_t errorCode);
    // A plain message: DOM code and error code 0.
    explicit EXMLException(const QString& message);

    std::int32_t DOMCode() const { return m_domCode; }
    std::int32_t ErrorCode() const { return m_errorCode; }

private:
    std::int32_t m_domCode = 0;
    std::int32_t m_errorCode = 0;
};

// The text of a row of the parse-error table, unformatted; empty for a row the model never
// raises.
QString XMLErrorText(std::int32_t errorCode);

// "%s" in `format` replaced by the arguments in order.
QString XMLFormat(const QString& format, const QStringList& arguments);

[[noreturn]] void XMLRaise(const QString& message);
[[noreturn]] void XMLRaise(std::int32_t domCode, std::int32_t errorCode,
                           const QStringList& arguments = {});

// Raised by the operations that are not built: "NYI - <operation>" and where it was raised.
VCL_EXCEPTION_CLASS(EAssertionFailed, Exception);
[[noreturn]] void XMLNotImplemented(const char* operation, const char* file, int line);
#define KQXML_NOT_IMPLEMENTED(operation) XMLNotImplemented(operation, __FILE__, __LINE__)
