// The language texts the live update looks up are in each shipped language; only the download's
// sizes and the setup question take arguments, the others are shown as they are.
#include <gtest/gtest.h>

#include <set>

#include "testsupport/LanguageTexts.h"

namespace {

TEST(ShippedTextsTest, EveryKeyTheUpdateLibraryLooksUpIsInEachLanguage) {
    std::set<QString> keys =
        testsupport::LanguageKeysInSources(QStringLiteral(SOURCE_FOLDER "/app/update"));
    keys.merge(
        testsupport::LanguageKeysInSources(QStringLiteral(SOURCE_FOLDER "/app/update/update")));
    for (const char* known :
         {"INF_LiveUpdateConfigInvalid", "INF_LiveUpdateNotConfigured", "INF_WhatsNew",
          "INF_UpdateVersion", "INF_UpdateNewVersion", "INF_UpdateNewVersions"})
        EXPECT_TRUE(keys.count(QLatin1String(known))) << known;
    for (const char* known : {"INF_UpdateConnectServer", "INF_UpdateLastVersion", "INF_SetupTips",
                              "INF_UpdateExit", "INF_UpdateCaptionConfirm"})
        EXPECT_TRUE(keys.count(QLatin1String(known))) << known;
    testsupport::ExpectKeysInEachLanguage(
        keys, {{QStringLiteral("INF_DownloadingPercent"), 2}, {QStringLiteral("INF_SetupTips"), 2}},
        QStringLiteral(SOURCE_FOLDER "/data/Languages"));
}

}  // namespace
