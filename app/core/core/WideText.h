// Text between the program (QString) and the libraries (terminated UTF-16 text and BSTRs).
#pragma once

#include <QString>
#include <string>

#include "base/com/Bstr.h"

// Terminated library text as QString; empty for null.
inline QString WideToText(const WCHAR* text) {
    return text ? QString::fromUtf16(text) : QString();
}

inline QString BstrToText(const Bstr& text) {
    return QString::fromUtf16(text.View().data(), static_cast<qsizetype>(text.View().size()));
}

// QString as library text (c_str() is terminated).
inline std::u16string TextToWide(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

// The text a BSTR-giving call hands out (the call fills the BSTR* it is given); empty when it
// refuses.
template <class Call>
QString TextOfCall(Call call) {
    Bstr text;
    if (FAILED(call(text.Put()))) return {};
    return BstrToText(text);
}
