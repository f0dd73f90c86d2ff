/*
 * Converts between QString and the UTF-8 bytes that system calls take.
 */
#include "kqcontrols/SystemText.h"

#include "win/codepage.h"

namespace systemtext {

bool ToSystemPath(const QString& path, std::string& bytes) {
    // A C string ends at its first null, so a path holding one would name a different file.
    if (path.contains(QChar(u'\0'))) return false;
    return win::EncodeUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(path.utf16()),
                                               static_cast<std::size_t>(path.size())),
                           bytes);
}

QString FromSystem(std::string_view bytes) {
    return QString::fromStdU16String(win::Utf8ToUtf16(bytes));
}

}  // namespace systemtext
