// The language texts the output back end looks up: every key its sources name is in each shipped
// language, and each language's text takes the arguments the code substitutes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>
#include <set>

namespace {

QString Source(const QString& path) {
    return QStringLiteral(SOURCE_FOLDER "/") + path;
}

// The "INF_" keys named in the output library's sources.
std::set<QString> KeysTheLibraryLooksUp() {
    const QRegularExpression key(QStringLiteral("\"(INF_[A-Za-z0-9_]+)\""));
    std::set<QString> keys;
    const QDir folder(Source(QStringLiteral("app/output")));
    for (const QString& name : folder.entryList({"*.cpp", "*.h"}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = key.globalMatch(text); match.hasNext();)
            keys.insert(match.next().captured(1));
    }
    return keys;
}

// The Strings section of a language file: key -> text.
std::map<QString, QString> Strings(const QString& language) {
    QFile file(Source(QStringLiteral("data/Languages/") + language + QStringLiteral(".xml")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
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
QStringList Conversions(const QString& text) {
    const QRegularExpression conversion(QStringLiteral("%(%|[-0-9.:]*[a-zA-Z])"));
    QStringList found;
    for (auto match = conversion.globalMatch(text); match.hasNext();) {
        const QString piece = match.next().captured(0);
        if (piece != QLatin1String("%%")) found.append(piece);
    }
    return found;
}

TEST(ShippedTextsTest, EveryKeyTheOutputLibraryLooksUpIsInEachLanguageWithItsArguments) {
    // The texts the code formats: the needed size, the disk's mount point and the free size;
    // the free size. Every other key is shown as it is.
    const std::map<QString, int> arguments = {{"INF_DiskInfo", 3}, {"INF_Available", 1}};
    const std::set<QString> keys = KeysTheLibraryLooksUp();
    for (const char* known : {"INF_BurnIsNil", "INF_NoDisc", "INF_PleaseInsertDisc",
                              "INF_FolderSpaceNotEnough", "INF_DiskInfo", "INF_Available"})
        EXPECT_TRUE(keys.count(QLatin1String(known))) << known;
    for (const char* language : {"ENG", "DEU"}) {
        SCOPED_TRACE(language);
        const std::map<QString, QString> strings = Strings(QLatin1String(language));
        for (const QString& key : keys) {
            SCOPED_TRACE(key.toStdString());
            const auto text = strings.find(key);
            ASSERT_NE(text, strings.end());
            EXPECT_FALSE(text->second.trimmed().isEmpty());
            const auto expected = arguments.find(key);
            const int count = expected == arguments.end() ? 0 : expected->second;
            EXPECT_EQ(Conversions(text->second), QStringList(count, QStringLiteral("%s")));
        }
    }
}

}  // namespace
