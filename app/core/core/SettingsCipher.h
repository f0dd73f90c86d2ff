// The reversible text cipher of the passwords kept in the settings file (the video site's
// password and accounts). Texts are enciphered as their UTF-8 bytes into lower-case hexadecimal.
//
// The key is a setting, [System] SettingsCipherKey; a key that is empty or whose every byte is a
// multiple of 10 (its scramble would never advance) is refused for the default.
#pragma once

#include <QString>

inline const QString DefaultSettingsCipherKey = QStringLiteral("plumtree harbor vista 9");

// The hexadecimal cipher text; `plain` unchanged when it or the key is empty.
QString EncryptText(const QString& plain, const QString& key);
// The plain text, or empty for anything that is not a cipher text of this key (odd length,
// non-hexadecimal digits, too short, a length byte that does not fit, bytes that are not UTF-8);
// `cipher` unchanged when it or the key is empty.
QString DecryptText(const QString& cipher, const QString& key);

// Whether the key can encipher: not empty, and one byte at least not a multiple of 10.
bool IsUsableCipherKey(const QString& key);
// [System] SettingsCipherKey of AppConfig, or the default when it is not usable.
QString SettingsCipherKey();
