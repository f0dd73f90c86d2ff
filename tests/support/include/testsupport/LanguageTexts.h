// What the checks of shipped language texts share: the "INF_" keys a folder's sources name, the
// Strings section of a shipped language file, and the conversions of a format text. Needs Qt
// Core in the test that includes it.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>
#include <map>
#include <set>

namespace testsupport {

// The "INF_" keys quoted in the .cpp and .h files of `folder`.
inline std::set<QString> LanguageKeysInSources(const QString& folder) {
    const QRegularExpression key(QStringLiteral("\"(INF_[A-Za-z0-9_]+)\""));
    std::set<QString> keys;
    const QDir sources(folder);
    for (const QString& name : sources.entryList({"*.cpp", "*.h"}, QDir::Files, QDir::Name)) {
        QFile file(sources.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = key.globalMatch(text); match.hasNext();)
            keys.insert(match.next().captured(1));
    }
    return keys;
}

// The Strings section of a language file: key -> text.
inline std::map<QString, QString> LanguageStrings(const QString& fileName) {
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    QXmlStreamReader reader(&file);
    std::map<QString, QString> strings;
    int depth = 0;
    bool inStrings = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            if (--depth == 1) inStrings = false;
            continue;
        }
        if (!reader.isStartElement()) continue;
        ++depth;
        if (depth == 2) inStrings = reader.name() == QLatin1String("Strings");
        if (depth == 3 && inStrings) {
            const QString name = reader.name().toString();
            strings[name] = reader.readElementText();
            --depth;
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return strings;
}

// The conversions of a format text in order ("%%" is a plain percent sign).
inline QStringList FormatConversions(const QString& text) {
    const QRegularExpression conversion(QStringLiteral("%(%|[-0-9.:]*[a-zA-Z])"));
    QStringList found;
    for (auto match = conversion.globalMatch(text); match.hasNext();) {
        const QString piece = match.next().captured(0);
        if (piece != QLatin1String("%%")) found.append(piece);
    }
    return found;
}

// Each key is in the ENG and DEU files of `languagesFolder` with a non-blank text taking as many
// "%s" as `arguments` gives for it (none for a key it does not name), and no other conversion.
inline void ExpectKeysInEachLanguage(const std::set<QString>& keys,
                                     const std::map<QString, int>& arguments,
                                     const QString& languagesFolder) {
    for (const char* language : {"ENG", "DEU"}) {
        SCOPED_TRACE(language);
        const std::map<QString, QString> strings =
            LanguageStrings(languagesFolder + u'/' + QLatin1String(language) + ".xml");
        for (const QString& key : keys) {
            SCOPED_TRACE(key.toStdString());
            const auto text = strings.find(key);
            ASSERT_NE(text, strings.end());
            EXPECT_FALSE(text->second.trimmed().isEmpty());
            const auto expected = arguments.find(key);
            const int count = expected == arguments.end() ? 0 : expected->second;
            EXPECT_EQ(FormatConversions(text->second), QStringList(count, QStringLiteral("%s")));
        }
    }
}

}  // namespace testsupport
