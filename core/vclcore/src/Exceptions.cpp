/*
 * Keeps an exception's message as QString and UTF-8, and gets the text of an exception pointer by
 * rethrowing it, trying Exception before std::exception.
 */
#include "vcl/Exceptions.h"

Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

QString ExceptionMessage(std::exception_ptr error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const Exception& exception) {
        return exception.Message();
    } catch (const std::exception& exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}
