// The check's decisions: version order, the skipped version, the period in days, the update
// address (its pattern, its scrambling, https only), the plan made from the settings and the
// reuse of a setup downloaded before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "UpdateSigner.h"
#include "jqcontrols/SSLInterface.h"
#include "testsupport/ScratchFolder.h"
#include "update/UpdateCheck.h"

namespace {

// The parts are compared as numbers from left to right, with missing ones taken as 0.
TEST(UpdateVersions, CompareAsFourNumbers) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"1.10", "1.2", true},         {"1.2", "1.10", false},
        {"2.0.1.10", "2.0.1.9", true}, {"1.2", "1.2.0.0", false},
        {"1.2.0.0", "1.2", false},     {"1.2.0.1", "1.2", true},
        {"abc", "1.0", false},         {"", "1.0", false},
        {"2.0-beta", "1.0", false},    {"1.2.3.4.5", "1.0", false},
        {"1..2", "1.0", false},        {"2", "1.9.9.9", true},
        {" 2.1 ", "2.0", true},        {"1.0", "not a version", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(c.candidate, c.current), c.newer)
            << c.candidate << " vs " << c.current;
    // The result has four parts even for a shorter text; one bad part makes the whole text
    // invalid.
    EXPECT_EQ(ParseVersionText("1.2"), (std::array<std::uint32_t, 4>{1, 2, 0, 0}));
    EXPECT_FALSE(ParseVersionText("1.2.x"));
}

// The skipped version hides itself and whatever is not newer than it. A manual check shows the
// reply regardless.
TEST(UpdateVersions, OnlyAnAutomaticCheckSkipsAVersionNotNewerThanTheSkippedOne) {
    struct Case {
        bool manual;
        const char* skip;
        const char* latest;
        bool skipped;
    };
    // "2.0-beta" cannot be read, so it does not count as newer than "2.0" and is skipped. With
    // "junk" stored, a readable version counts as newer and is shown, so a damaged setting does
    // not hide updates.
    const Case cases[] = {
        {false, "", "2.0", false},       {false, "2.0", "2.0", true},
        {false, "2.0", "2.0.0.0", true}, {false, "2.0", "1.9", true},
        {false, "2.0", "2.0.1", false},  {false, "2.0.1.9", "2.0.1.10", false},
        {true, "2.0", "2.0", false},     {false, "2.0", "2.0-beta", true},
        {false, "junk", "2.0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsVersionSkipped(c.manual, c.skip, c.latest), c.skipped)
            << c.manual << " " << c.skip << " " << c.latest;
}

// The distance is taken from today's midnight, not from the current time, and rounded to whole
// days with halves going to the even number.
TEST(UpdatePeriod, DaysCountFromTodaysMidnightAndTheCheckRunsWhenThePeriodHasPassed) {
    const TDateTime today = EncodeDate(2026, 3, 10);
    // A TDateTime counts days, with the time of day as the fraction, so this is ten in the
    // morning.
    const TDateTime now = today + 10.0 / 24;
    const TDateTime yesterday = today - 1;
    struct Case {
        std::int32_t period;
        TDateTime last;
        std::int64_t days;
        bool due;
    };
    // With a last check at noon yesterday, the distance to midnight is 0.5 and rounds to 0, so a
    // period of one day has not passed. Measured from ten o'clock it would be about 0.92, round to
    // 1 and make the check due. A last check of 0 is TDateTime's day zero, 46091 days before this
    // date. A time in the future gives a negative count and is due, so a clock once set wrong
    // cannot block the checks.
    const Case cases[] = {
        {1, yesterday + 18.0 / 24, 0, false},  // 0.25 rounds to 0
        {1, yesterday + 6.0 / 24, 1, true},    // 0.75 rounds to 1
        {1, yesterday + 12.0 / 24, 0, false},  // 0.5 rounds to even
        {1, today - 1.5, 2, true},             // 1.5 rounds to even
        {7, today - 6, 6, false},
        {7, today - 7, 7, true},
        {7, 0, 46091, true},   // never checked
        {0, 0, 46091, false},  // no automatic check
        {-3, 0, 46091, false},
        {7, today + 1.25, -1, true},  // a last check in the future
    };
    for (const Case& c : cases) {
        // Names the failing case by its last check, the value that differs most between the rows.
        SCOPED_TRACE(c.last);
        EXPECT_EQ(DaysSinceLastCheck(now, c.last), c.days);
        EXPECT_EQ(IsAutomaticCheckDue(c.period, c.last, now), c.due);
    }
}

// A literal percent sign has to be doubled and does not count as a placeholder. Another conversion
// such as %d, or a single % at the end, makes the pattern invalid even when three %s are there.
TEST(UpdateAddress, PatternsHoldExactlyThreePlaceholders) {
    const std::pair<const char*, bool> cases[] = {
        {"https://u.example/check?p=%s&v=%s&x=%s", true},
        {"https://u.example/check?p=%s&v=%s", false},
        {"https://u.example/%s/%s/%s/%s", false},
        {"https://u.example/%s/%s/%s?rate=100%%", true},
        {"https://u.example/%s/%s/%d", false},
        {"https://u.example/%s/%s/%s%", false},
        {"", false},
    };
    for (const auto& [pattern, valid] : cases)
        EXPECT_EQ(IsValidUpdateUrlPattern(pattern), valid) << pattern;
}

// An empty result means that no address could be made, so callers have one value to test for a
// wrong scheme, a missing host and a bad pattern.
TEST(UpdateAddress, OnlyHttpsAddressesAreMade) {
    struct Case {
        const char* pattern;
        const char* url;
    };
    const Case cases[] = {
        {"https://u.example/check?p=%s&v=%s&x=%s", "https://u.example/check?p=1001&v=2.0.1.9&x="},
        {"https://u.example/%s/%s/%s?q=a%%20b", "https://u.example/1001/2.0.1.9/?q=a%20b"},
        {"http://u.example/check?p=%s&v=%s&x=%s", ""},
        {"ftp://u.example/%s%s%s", ""},
        {"https:///%s%s%s", ""},
        {"https://u.example/check?p=%s&v=%s", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatUpdateUrl(c.pattern, "1001", "2.0.1.9", {}), c.url) << c.pattern;
    // Arguments cannot add parts to the address.
    EXPECT_EQ(FormatUpdateUrl("https://u.example/?p=%s&v=%s&x=%s", "1&y=2", "a b", "#f"),
              "https://u.example/?p=1%26y%3D2&v=a%20b&x=%23f");
}

// Scrambling looks neither at the scheme nor at the pattern, so an http address makes the round
// trip as well and is refused only later, when the address is formatted.
TEST(UpdateAddress, ScrambledAddressesRoundTripAndOtherValuesStandAsStored) {
    for (const char* url : {"https://u.example/check?p=%s&v=%s&x=%s", "http://u.example/%s%s%s",
                            "https://ü.example/ä?%s%s%s"}) {
        // The text is read as UTF-8, so the row with umlauts shows that characters outside ASCII
        // survive.
        const QString scrambled = ScrambleUpdateUrl(QString::fromUtf8(url));
        EXPECT_NE(scrambled, QString::fromUtf8(url));
        EXPECT_EQ(UnscrambleUpdateUrl(scrambled), QString::fromUtf8(url));
    }
    // A value that was never scrambled comes back unchanged, so a plain address in the settings
    // still works. Being valid base64 is not enough to be unscrambled, as the last value shows.
    for (const char* stored : {"https://u.example/%s%s%s", "not base64 !", "",
                               "aGVsbG8gd29ybGQ="}) {  // decodes to "hello world"
        EXPECT_EQ(UnscrambleUpdateUrl(stored), stored);
    }
}

TEST(UpdateSettings, TheRecordOpensOnLiveUpdateIniOnlyWhenTheApplicationLeftItEmpty) {
    testsupport::ScratchFolder scratch;
    // Has to be in place before UpdateConfig() first builds its path, so that the file name lies
    // in the scratch folder.
    setenv("XDG_CONFIG_HOME", scratch.Path().c_str(), 1);
    // DefaultConfig is shared by the whole program, so it is kept here and put back at the end for
    // the tests that follow.
    const TConfig kept = DefaultConfig;
    DefaultConfig = TConfig();
    EXPECT_EQ(UpdateConfig().FileName,
              QString::fromStdString((scratch / "Quellary" / "LiveUpdate.ini").string()));
    EXPECT_EQ(UpdateConfig().Defaults, ProgramDefaultsPath("LiveUpdate.ini"));
    EXPECT_EQ(UpdateConfig().Section, "System");
    // Once the application has set up the record, UpdateConfig() must leave it as it is.
    DefaultConfig.Init("/somewhere/Quellary.ini", "System");
    EXPECT_EQ(UpdateConfig().FileName, "/somewhere/Quellary.ini");
    DefaultConfig = kept;
    unsetenv("XDG_CONFIG_HOME");
}

// Plans checks against a settings file of its own and a fixed time, so the results depend neither
// on the user's settings nor on today's date.
class UpdatePlan : public ::testing::Test {
protected:
    void SetUp() override {
        // The file does not exist yet, so a test that sets nothing sees the default values.
        m_config.Init(QString::fromStdString((m_scratch.Path() / "LiveUpdate.ini").string()),
                      QStringLiteral("System"));
    }
    // Stores the pattern scrambled, so the plan has to unscramble it before use.
    void SetUrl(const QString& pattern) {
        m_config.WriteString("Http", "UpdateUrl", ScrambleUpdateUrl(pattern));
    }
    // The product, the program's version and the time stay the same throughout; tests vary the
    // settings and whether the user asked for the check.
    TUpdateCheckPlan Plan(bool manual) {
        return PlanUpdateCheck(m_config, manual, "1001", "2.0.1.9", {}, m_now);
    }

    testsupport::ScratchFolder m_scratch;
    TConfig m_config;
    const TDateTime m_now = EncodeDate(2026, 3, 10) + 0.5;
};

// The automatic check stays silent, while a manual one reports why nothing happened, since the
// user is waiting for an answer.
TEST_F(UpdatePlan, WithoutAnAddressNoCheckIsMade) {
    const TUpdateCheckPlan automatic = Plan(false);
    EXPECT_EQ(automatic.Action, TUpdateCheckAction::None);
    EXPECT_FALSE(automatic.RecordCheckTime);
    const TUpdateCheckPlan manual = Plan(true);
    EXPECT_EQ(manual.Action, TUpdateCheckAction::Fail);
    EXPECT_EQ(manual.MessageKey, "INF_LiveUpdateNotConfigured");
}

// The first pattern has too few placeholders, the second is complete but not https. Both end in
// the same message and leave the address empty.
TEST_F(UpdatePlan, AnInvalidAddressFailsWithTheConfigMessage) {
    for (const char* pattern : {"https://u.example/%s/%s", "http://u.example/%s/%s/%s"}) {
        SetUrl(pattern);
        const TUpdateCheckPlan plan = Plan(true);
        EXPECT_EQ(plan.Action, TUpdateCheckAction::Fail) << pattern;
        EXPECT_EQ(plan.MessageKey, "INF_LiveUpdateConfigInvalid");
        EXPECT_TRUE(plan.Url.isEmpty());
    }
}

TEST_F(UpdatePlan, OnlyADueAutomaticCheckRecordsItsTime) {
    SetUrl("https://u.example/c?p=%s&v=%s&x=%s");
    const QString url = "https://u.example/c?p=1001&v=2.0.1.9&x=";
    // Never checked, default period of 7 days: due.
    TUpdateCheckPlan plan = Plan(false);
    EXPECT_EQ(plan.Action, TUpdateCheckAction::Request);
    EXPECT_EQ(plan.Url, url);
    EXPECT_TRUE(plan.RecordCheckTime);
    // The recorded time is noon of the same day. Counted from midnight that is -0.5 days, which
    // rounds to 0 and is below the period of 7, so the next automatic check is not due.
    ASSERT_TRUE(RecordUpdateCheckTime(m_config, m_now));
    // Checked just now: not due, but a manual check runs and records nothing.
    EXPECT_EQ(Plan(false).Action, TUpdateCheckAction::None);
    plan = Plan(true);
    EXPECT_EQ(plan.Action, TUpdateCheckAction::Request);
    EXPECT_EQ(plan.Url, url);
    // A manual check leaves the recorded time alone, so it does not put off the next automatic
    // one.
    EXPECT_FALSE(plan.RecordCheckTime);
    // Period 0: never automatically.
    m_config.WriteInteger("System", "UpdatePeriod", 0);
    // The time is reset so that the check would be due by its age, and the period of 0 alone holds
    // it back.
    m_config.WriteDateTime("System", "LastUpdateTime", 0);
    EXPECT_EQ(Plan(false).Action, TUpdateCheckAction::None);
    EXPECT_EQ(Plan(true).Action, TUpdateCheckAction::Request);
}

TEST_F(UpdatePlan, TheSkippedVersionIsKeptAndHidesOnlyAutomaticReplies) {
    // A missing version is refused, so the stored setting is not overwritten with nothing.
    EXPECT_FALSE(SkipUpdateVersion(m_config, {}));
    EXPECT_TRUE(ShouldShowUpdateReply(m_config, false, "2.0"));
    EXPECT_TRUE(SkipUpdateVersion(m_config, "2.0"));
    EXPECT_EQ(m_config.ReadString("System", "SkipVersion", {}), "2.0");
    EXPECT_FALSE(ShouldShowUpdateReply(m_config, false, "2.0.0.0"));
    EXPECT_TRUE(ShouldShowUpdateReply(m_config, true, "2.0"));
    EXPECT_TRUE(ShouldShowUpdateReply(m_config, false, "2.1"));
}

// The folder "missing" is never created, so the settings cannot be written. The caller gets false
// and no exception, and can go on without the recorded time.
TEST_F(UpdatePlan, AFailedTimeWriteIsReportedNotRaised) {
    TConfig unwritable;
    unwritable.Init(QString::fromStdString((m_scratch.Path() / "missing" / "x.ini").string()),
                    QStringLiteral("System"));
    EXPECT_FALSE(RecordUpdateCheckTime(unwritable, m_now));
}

// A kept setup is offered again only if it is newer than the program, not older than the reply's
// latest version, and still verifies with the key.
TEST_F(UpdatePlan, ADownloadedSetupIsReusedOnlyWhenNewerNotOlderThanTheReplyAndStillSigned) {
    // Signing and verifying both use this library, so it has to be set before the signer is made.
    SetSSLLibraryPath(SEALINK_LIBRARY);
    const updatetest::UpdateSigner signer;
    const auto setup = m_scratch.Path() / "setup.run";
    const std::string bytes = "setup";
    { std::ofstream(setup) << bytes; }
    const QString setupFile = QString::fromStdString(setup.string());
    // A reply offering `version` with the setup signed for it.
    const auto reply = [&](const QString& version) {
        TUpdateResponse response;
        response.Versions.Add(version, {});
        response.Confirm = QStringLiteral("https://u.example/confirm");
        // Adds the digest and the signature for these bytes and this version, so the record
        // differs from a real reply only in where it comes from.
        signer.SignSetup(QByteArray::fromStdString(bytes), version, response);
        return response;
    };
    struct Case {
        const char* downloaded;
        const char* latest;
        bool reused;
    };
    // The program is 2.0.1.9.
    const Case cases[] = {
        {"2.0.1.10", "2.0.1.10", true}, {"2.0.1.10", "2.0.1.9", true}, {"2.0.1.10", "2.0.2", false},
        {"2.0.1.9", "2.0.1.9", false},  {"2.0.1", "2.0.1", false},     {"", "2.1", false},
        {"2.1-beta", "2.0", false},
    };
    for (const Case& c : cases) {
        // Each row overwrites the record of the row before.
        RecordDownloadedSetup(m_config, reply(c.downloaded), setupFile);
        EXPECT_EQ(ReusableDownloadedSetup(m_config, "2.0.1.9", c.latest, signer.PublicKey()),
                  c.reused ? setupFile : QString())
            << c.downloaded << " " << c.latest;
    }
    EXPECT_EQ(m_config.ReadString("DownloadedUpdate", "ConfirmUrl", {}),
              "https://u.example/confirm");
    // The default passed here is true, so a false result shows that the value was really written.
    EXPECT_FALSE(m_config.ReadBool("DownloadedUpdate", "AutoInstall", true));

    // Kept, newer, present: reused only while it still verifies with the key.
    RecordDownloadedSetup(m_config, reply("2.1"), setupFile);
    EXPECT_EQ(ReusableDownloadedSetup(m_config, "2.0.1.9", "2.1", signer.PublicKey()), setupFile);
    // A new signer has a key pair of its own, so the kept signature does not verify with its
    // public key.
    EXPECT_TRUE(
        ReusableDownloadedSetup(m_config, "2.0.1.9", "2.1", updatetest::UpdateSigner().PublicKey())
            .isEmpty());
    m_config.WriteString("DownloadedUpdate", "ExeSignature", {});
    EXPECT_TRUE(ReusableDownloadedSetup(m_config, "2.0.1.9", "2.1", signer.PublicKey()).isEmpty());
    // Restores the signature removed above, so that the changed file is the only reason for the
    // next refusal. The added bytes alter the digest, which shows that the file is hashed again
    // and the earlier result is not relied on.
    RecordDownloadedSetup(m_config, reply("2.1"), setupFile);
    { std::ofstream(setup, std::ios::app) << "changed"; }
    EXPECT_TRUE(ReusableDownloadedSetup(m_config, "2.0.1.9", "2.1", signer.PublicKey()).isEmpty());
    std::filesystem::remove(setup);
    EXPECT_TRUE(ReusableDownloadedSetup(m_config, "2.0.1.9", "2.1", signer.PublicKey()).isEmpty());
}

}  // namespace
