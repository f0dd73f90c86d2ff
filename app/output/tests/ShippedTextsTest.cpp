// The language texts the output back end looks up: every key its sources name is in each shipped
// language, and each language's text takes the arguments the code substitutes.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "testsupport/LanguageTexts.h"

namespace {

TEST(ShippedTextsTest, EveryKeyTheOutputLibraryLooksUpIsInEachLanguageWithItsArguments) {
    // The texts the code formats: the needed size, the disk's mount point and the free size;
    // the free size. Every other key is shown as it is.
    const std::map<QString, int> arguments = {{"INF_DiskInfo", 3}, {"INF_Available", 1}};
    std::set<QString> keys =
        testsupport::LanguageKeysInSources(QStringLiteral(SOURCE_FOLDER "/app/output"));
    keys.merge(
        testsupport::LanguageKeysInSources(QStringLiteral(SOURCE_FOLDER "/app/output/output")));
    for (const char* known : {"INF_BurnIsNil", "INF_NoDisc", "INF_PleaseInsertDisc",
                              "INF_FolderSpaceNotEnough", "INF_DiskInfo", "INF_Available"})
        EXPECT_TRUE(keys.count(QLatin1String(known))) << known;
    testsupport::ExpectKeysInEachLanguage(keys, arguments,
                                          QStringLiteral(SOURCE_FOLDER "/data/Languages"));
}

}  // namespace
