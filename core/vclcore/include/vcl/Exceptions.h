// The main program's exception classes, shaped like the VCL's: every one carries its message as
// UTF-16 text (Message) and as UTF-8 for what(). The class tree is the one callers catch by:
// stream errors (file create and open, read, write) under EStreamError, list errors, thread
// errors, out-of-resources and conversion errors beside them.
#pragma once

#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// Declares an exception class that adds nothing but its place in the tree.
#define VCL_EXCEPTION_CLASS(name, base) \
    class name : public base {          \
    public:                             \
        using base::base;               \
    }

VCL_EXCEPTION_CLASS(EListError, Exception);
VCL_EXCEPTION_CLASS(EStreamError, Exception);
VCL_EXCEPTION_CLASS(EFileStreamError, EStreamError);
VCL_EXCEPTION_CLASS(EFCreateError, EFileStreamError);
VCL_EXCEPTION_CLASS(EFOpenError, EFileStreamError);
VCL_EXCEPTION_CLASS(EReadError, EStreamError);
VCL_EXCEPTION_CLASS(EWriteError, EStreamError);
VCL_EXCEPTION_CLASS(EThread, Exception);
VCL_EXCEPTION_CLASS(EOutOfResources, Exception);
VCL_EXCEPTION_CLASS(EConvertError, Exception);
VCL_EXCEPTION_CLASS(EInvalidCast, Exception);

// The message of an exception caught as `error`: Message for ours, what() for any other
// standard exception, a fixed text for anything else.
QString ExceptionMessage(std::exception_ptr error);
