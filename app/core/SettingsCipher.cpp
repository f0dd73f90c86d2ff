#include "core/SettingsCipher.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>

#include "core/SysConfigs.h"

namespace {

// Whether one byte of the key at least gives a chunk longer than nothing.
bool AdvancesScramble(const QByteArray& key) {
    return std::any_of(key.begin(), key.end(),
                       [](char byte) { return static_cast<std::uint8_t>(byte) % 10 != 0; });
}

// Reverses chunks of the first `length` bytes, each chunk as long as the next key byte modulo 10
// (cut at the end). Running it twice gives the bytes back. A key of multiples of 10 only gives
// chunks of nothing: the bytes stay as they are.
void Scramble(QByteArray& bytes, qsizetype length, const QByteArray& key) {
    if (!AdvancesScramble(key)) return;
    qsizetype position = 0;
    for (qsizetype i = 0; position < length; ++i) {
        qsizetype chunk = static_cast<std::uint8_t>(key[i % key.size()]) % 10;
        chunk = std::min(chunk, length - position);
        std::reverse(bytes.begin() + position, bytes.begin() + position + chunk);
        position += chunk;
    }
}

std::uint8_t XorAll(std::uint8_t value, const QByteArray& key) {
    for (char byte : key) value ^= static_cast<std::uint8_t>(byte);
    return value;
}

}  // namespace

bool IsUsableCipherKey(const QString& key) {
    return AdvancesScramble(key.toUtf8());
}

QString EncryptText(const QString& plain, const QString& key) {
    if (plain.isEmpty() || key.isEmpty()) return plain;
    const QByteArray p = plain.toUtf8();
    const QByteArray k = key.toUtf8();
    const qsizetype n = p.size();
    const qsizetype size = std::max(n, k.size()) + 1;
    QByteArray b(size, '\0');
    const std::uint8_t s = XorAll(static_cast<std::uint8_t>((n - k.size()) & 0xFF), k);
    b[size - 1] = static_cast<char>(s);
    for (qsizetype j = 0; j < size - 1; ++j)
        b[j] = static_cast<char>(p[j % n] ^ k[j % k.size()] ^ s);
    Scramble(b, size - 1, k);
    return QString::fromLatin1(b.toHex());
}

QString DecryptText(const QString& cipher, const QString& key) {
    if (cipher.isEmpty() || key.isEmpty()) return cipher;
    if (cipher.size() % 2 != 0) return QString();
    for (QChar c : cipher) {
        char16_t unit = c.unicode();
        if (!((unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
              (unit >= u'A' && unit <= u'F')))
            return QString();
    }
    QByteArray b = QByteArray::fromHex(cipher.toLatin1());
    const QByteArray k = key.toUtf8();
    const qsizetype size = b.size();
    if (size < k.size() + 1) return QString();
    Scramble(b, size - 1, k);
    const std::uint8_t s = static_cast<std::uint8_t>(b[size - 1]);
    const std::uint8_t difference = XorAll(s, k);
    // The length byte holds (plain length - key length) modulo 256. A plain text longer than the
    // key fills every byte before it; a shorter one is the key length less the difference.
    qsizetype n = size - 1 > k.size() ? size - 1 : k.size() - ((256 - difference) % 256);
    if (n < 1 || ((n - k.size()) & 0xFF) != difference) return QString();
    QByteArray plain(n, '\0');
    for (qsizetype j = 0; j < size - 1; ++j) {
        char byte = static_cast<char>(k[j % k.size()] ^ b[j] ^ s);
        // Past the plain text the bytes repeat it; anything else is not this key's cipher text.
        if (j < n)
            plain[j] = byte;
        else if (byte != plain[j % n])
            return QString();
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(plain);
    return decoder.hasError() ? QString() : text;
}

QString SettingsCipherKey() {
    QString key = AppConfig.ReadString(
        QStringLiteral("System"), QStringLiteral("SettingsCipherKey"), DefaultSettingsCipherKey);
    return IsUsableCipherKey(key) ? key : DefaultSettingsCipherKey;
}
