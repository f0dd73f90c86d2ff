// The bridge between the program's UTF-16 text and the UTF-8 the system calls take.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace systemtext {

// The UTF-8 form of a path; false for text no system path can hold exactly (a lone surrogate,
// a null character), so nothing ever names another file than the one meant.
bool ToSystemPath(const QString& path, std::string& bytes);
// UTF-8 from the system as UTF-16 (invalid bytes become U+FFFD).
QString FromSystem(std::string_view bytes);

}  // namespace systemtext
