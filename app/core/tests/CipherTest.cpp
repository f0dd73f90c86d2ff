#include <gtest/gtest.h>

#include <string>

#include "ConfigTestSupport.h"
#include "core/SettingsCipher.h"

namespace {

using configtest::SettingsTest;

const QString Key = DefaultSettingsCipherKey;

// A plain text of `bytes` UTF-8 bytes mixing one- and two-byte characters and "=".
QString PlainOfBytes(int bytes) {
    QString text;
    int used = 0;
    for (int i = 0; used < bytes; ++i) {
        if (bytes - used >= 2 && i % 5 == 3) {
            text += QChar(0xE9);
            used += 2;
        } else {
            text += QChar(i % 7 == 0 ? '=' : 'a' + i % 26);
            used += 1;
        }
    }
    return text;
}

TEST(CipherTest, KnownCipherTexts) {
    struct Case {
        const char* plain;
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {"secret", "plumtree harbor vista 9", "808a93ca899f8f98969f9adb9883988f8dd5db8b98899489"},
        {"Zürich=Paßwort 42", "plumtree harbor vista 9",
         "35b093eac2978b878553ccce9a9a8f7738d10638b4dbc79a"},
        {"a", "k7", "f5a9a3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncryptText(QString::fromUtf8(c.plain), c.key).toStdString(), c.cipher)
            << c.plain;
        EXPECT_EQ(DecryptText(c.cipher, c.key).toStdString(), c.plain) << c.cipher;
    }
}

TEST(CipherTest, EveryLengthComesBackWithTheDocumentedCipherLength) {
    for (int bytes = 0; bytes <= 300; ++bytes) {
        const QString plain = PlainOfBytes(bytes);
        const QString cipher = EncryptText(plain, Key);
        const int expected = bytes == 0 ? 0 : 2 * (std::max(bytes, 23) + 1);
        ASSERT_EQ(cipher.size(), expected) << bytes;
        ASSERT_EQ(cipher, cipher.toLower()) << bytes;
        ASSERT_EQ(DecryptText(cipher, Key), plain) << bytes;
    }
}

TEST(CipherTest, EmptyTextsAndKeysPassThrough) {
    EXPECT_EQ(EncryptText("", Key), "");
    EXPECT_EQ(DecryptText("", Key), "");
    EXPECT_EQ(EncryptText("plain", ""), "plain");
    EXPECT_EQ(DecryptText("abcd", ""), "abcd");
}

TEST(CipherTest, AnythingButThisKeysCipherTextDecryptsToNothing) {
    const QString cipher = EncryptText("password", Key);
    ASSERT_EQ(cipher.size(), 48);
    QString flippedLength = cipher;
    flippedLength[47] = flippedLength[47] == u'0' ? u'1' : u'0';
    QString flippedBody = cipher;
    flippedBody[40] = flippedBody[40] == u'0' ? u'1' : u'0';
    const QString cases[] = {
        cipher.left(47),           // odd length
        cipher.left(46) + "zz",    // not hexadecimal
        cipher.left(46) + "+1",    // a sign where a digit belongs
        QString(cipher.left(40)),  // shorter than the key
        cipher + "00",             // one byte too many
        cipher + cipher,           // twice as long
        flippedLength,             // a length byte that does not fit
        flippedBody,               // a byte past the plain text that breaks its repetition
        QString(48, u'0'),
        QString(48, u'f'),
    };
    for (const QString& text : cases) EXPECT_EQ(DecryptText(text, Key), "") << text.toStdString();
    EXPECT_EQ(DecryptText(cipher, "another key of some length"), "");
    EXPECT_EQ(DecryptText(cipher.toUpper(), Key), "password");
}

TEST(CipherTest, KeyOfMultiplesOfTenStillEnciphersAndComesBack) {
    const QString tens = QStringLiteral("(2<FPZd");  // 40, 50, 60, 70, 80, 90, 100
    EXPECT_FALSE(IsUsableCipherKey(tens));
    EXPECT_FALSE(IsUsableCipherKey(""));
    EXPECT_TRUE(IsUsableCipherKey(Key));
    const QString cipher = EncryptText("password", tens);
    EXPECT_EQ(cipher.size(), 18);
    EXPECT_EQ(DecryptText(cipher, tens), "password");
}

class CipherKeySetting : public SettingsTest {};

TEST_F(CipherKeySetting, SettingChoosesTheKeyAndARefusedOneFallsBack) {
    EXPECT_EQ(SettingsCipherKey(), Key);
    struct Case {
        const char* stored;
        const char* expected;
    };
    const Case cases[] = {
        {"my own key", "my own key"},
        {"(2<FPZd", "plumtree harbor vista 9"},
        {"", "plumtree harbor vista 9"},
        {"  ", "plumtree harbor vista 9"},
    };
    for (const Case& c : cases) {
        AppConfig.WriteString("System", "SettingsCipherKey", c.stored);
        EXPECT_EQ(SettingsCipherKey().toStdString(), c.expected) << c.stored;
    }
}

}  // namespace
