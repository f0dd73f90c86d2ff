// The language texts the live update looks up are in each shipped language, none with an
// argument: every text is shown as it is.
#include <gtest/gtest.h>

#include <set>

#include "testsupport/LanguageTexts.h"

namespace {

TEST(ShippedTextsTest, EveryKeyTheUpdateLibraryLooksUpIsInEachLanguage) {
    const std::set<QString> keys =
        testsupport::LanguageKeysInSources(QStringLiteral(SOURCE_FOLDER "/app/update"));
    for (const char* known :
         {"INF_LiveUpdateConfigInvalid", "INF_LiveUpdateNotConfigured", "INF_WhatsNew",
          "INF_UpdateVersion", "INF_UpdateNewVersion", "INF_UpdateNewVersions"})
        EXPECT_TRUE(keys.count(QLatin1String(known))) << known;
    testsupport::ExpectKeysInEachLanguage(keys, {},
                                          QStringLiteral(SOURCE_FOLDER "/data/Languages"));
}

}  // namespace
