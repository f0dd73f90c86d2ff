/*
 * Checks the command-line helpers: empty arguments are dropped, a switch is found by its beginning
 * and hands back the text after it, and the numbered parameters match the arguments of the running
 * program. The first two tests feed made-up lists; the last takes the real arguments from gtest
 * and needs the program to be named KQFoundationTest.
 */
#include "kqcontrols/CommandLine.h"

#include <gtest/gtest.h>

#include "kqcontrols/WideFileUtils.h"
#include "vcltest/QtPrinters.h"

namespace {

TEST(CommandLine, SkipsEmptyArgumentsLikeTheQuotedPair) {
    const QStringList parameters = commandline::Parameters(
        {QStringLiteral("prog"), QString(), QStringLiteral("a b"), QStringLiteral("c")});
    EXPECT_EQ(parameters, (QStringList{QStringLiteral("a b"), QStringLiteral("c")}));
    EXPECT_TRUE(commandline::Parameters({QStringLiteral("prog")}).isEmpty());
}

TEST(CommandLine, FindsSwitchesAfterASwitchCharacter) {
    struct Case {
        const char* parameter;
        const char* switchChars;
        bool ignoreCase;
        bool found;
        const char* value;
    };
    // A switch matches as a prefix, so "-MakeLangResX" gives "X". With no switch characters given,
    // an ordinary first character is passed over: "xMakeLangRes=1" gives "=1".
    const Case cases[] = {
        {"/makelangres:x.dat", "-/", true, true, ":x.dat"},
        {"-MakeLangResX", "-/", true, true, "X"},
        {"/makelangres:x.dat", "-/", false, false, ""},
        {"+MakeLangRes", "-/", true, false, ""},
        {"xMakeLangRes=1", "", true, true, "=1"},
        {"-MakeLang", "-/", true, false, ""},
    };
    for (const Case& item : cases) {
        // A marker text, to show that a failed search leaves the caller's value alone.
        QString value = QStringLiteral("untouched");
        const bool found = commandline::FindSwitch(
            {QString::fromUtf8(item.parameter)}, QStringLiteral("MakeLangRes"),
            QString::fromUtf8(item.switchChars), item.ignoreCase, value);
        EXPECT_EQ(found, item.found) << item.parameter;
        EXPECT_EQ(value, found ? QString::fromUtf8(item.value) : QStringLiteral("untouched"))
            << item.parameter;
    }
}

TEST(CommandLine, ReadsThisProgramsOwnArguments) {
    const std::vector<std::string> argv = ::testing::internal::GetArgvs();
    QStringList expected;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        if (!argv[i].empty()) expected.append(QString::fromStdString(argv[i]));
    }
    ASSERT_EQ(WideParamCount(), expected.size());
    // Parameters count from 1, after the program's path at 0; an index outside gives an empty
    // string.
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(WideParamStr(i + 1), expected[i]);
    EXPECT_EQ(WideParamStr(static_cast<int>(expected.size()) + 1), QString());
    EXPECT_EQ(WideParamStr(-1), QString());
    EXPECT_TRUE(WideParamStr(0).endsWith(QStringLiteral("/KQFoundationTest")));
}

}  // namespace
