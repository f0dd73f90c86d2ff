// The output page over a scratch application, the shipped profiles, a fake disc library and an
// uploader of the test's own: its text rules, file names, checks in order, the free-space and
// account checks, and the page in each mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <optional>

#include "AppFixture.h"
#include "FakeDiscora.h"
#include "FakeUploader.h"
#include "OutputProgram.h"
#include "ScratchApp.h"
#include "core/Global.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQEdit.h"
#include "kqcontrols/KQHintWindow.h"
#include "kqcontrols/KQMemo.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQPageControl.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQRadioButton.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinImage.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/ui/JQProfileEdit.h"
#include "output/ui/ProfilePaneEx.h"
#include "output/ui/fraOutput.h"
#include "upload/SendoraerEx.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

using namespace std::chrono_literals;

// ---- the rules without a window ----

TEST(OutputPageRulesTest, FileNamesLoseTheNineCharactersAndTheHintListsThemCentred) {
    // The input holds one forbidden character after each letter but the last, so the nine removals
    // leave ten letters.
    EXPECT_EQ(StripFileNameChars(QStringLiteral("a\\b/c:d*e?f\"g<h>i|j")), "abcdefghij");
    // The second line of the hint is 17 characters long: nine characters with eight blanks between
    // them. Under a message of 27 that leaves 10, half of which, 5 blanks, go in front.
    const QString hint = InvalidFileCharHint(QString(27, u'x'));
    const QStringList lines = hint.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("     \\ / : * ? \" < > |"));
    EXPECT_EQ(lines[1].trimmed().size(), 17);
    // A message shorter than the line puts no blanks before it.
    EXPECT_EQ(InvalidFileCharHint(QStringLiteral("x")).split(u'\n')[1].size(), 17);
}

// The video is named after the project's file until the user names it otherwise; the saved
// name stays the default for the project's own, so that the next project shows its own.
TEST(OutputPageRulesTest, TheVideoNameStandsForTheProjectUntilTheUserNamesIt) {
    const QString fallback = QStringLiteral("My Video");
    EXPECT_EQ(ProjectVideoName(QString(), fallback), fallback) << "no file yet";
    // Only the last extension is dropped, so a dot inside the project's name survives. Characters
    // not allowed in a file name are removed next, and when nothing is left the fallback is used.
    EXPECT_EQ(ProjectVideoName(QStringLiteral("/home/a/Lake.side.vxp"), fallback), "Lake.side");
    EXPECT_EQ(ProjectVideoName(QStringLiteral("/home/a/Why?.vxp"), fallback), "Why");
    EXPECT_EQ(ProjectVideoName(QStringLiteral("/home/a/?.vxp"), fallback), fallback);
    // A saved name that is the default, empty or blank does not count as the user's own, so the
    // project's name is shown. Any other saved name wins.
    const struct {
        const char* saved;
        const char* shown;
    } cases[] = {{"My Video", "Lakeside"}, {"", "Lakeside"}, {"  ", "Lakeside"}, {"Trip", "Trip"}};
    for (const auto& c : cases)
        EXPECT_EQ(ShownVideoName(QLatin1String(c.saved), "Lakeside", fallback),
                  QLatin1String(c.shown))
            << c.saved;
    // A name equal to the project's is saved as the default. Saved as "Lakeside" it would look
    // like the user's choice and stay on for the next project.
    EXPECT_EQ(SavedVideoName("Lakeside", "Lakeside", fallback), fallback);
    EXPECT_EQ(SavedVideoName("Trip", "Lakeside", fallback), "Trip");
    EXPECT_EQ(ShownVideoName(SavedVideoName("Lakeside", "Lakeside", fallback), "Winter", fallback),
              "Winter")
        << "the next project shows its own name";
}

TEST(OutputPageRulesTest, TextsAreCutBeforeALeadByte) {
    const QString euro(QChar(0x20AC));  // three bytes in UTF-8
    // 33 signs take 99 bytes and fit; 34 would take 102, so the last one goes as a whole and no
    // part of its bytes remains.
    EXPECT_EQ(CutToUtf8Bytes(euro.repeated(33), kTitleBytes), euro.repeated(33));
    EXPECT_EQ(CutToUtf8Bytes(euro.repeated(34), kTitleBytes), euro.repeated(33));
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // four bytes, a surrogate pair
    // 98 bytes and 4 more are over the limit, so both halves of the surrogate pair are dropped. 96
    // and 4 make exactly 100, which still fits.
    EXPECT_EQ(CutToUtf8Bytes(QString(98, u'a') + face, kTitleBytes), QString(98, u'a'));
    EXPECT_EQ(CutToUtf8Bytes(QString(96, u'a') + face, kTitleBytes), QString(96, u'a') + face);
    EXPECT_EQ(StripAngleBrackets(QStringLiteral("<b>x</b>")), "bx/b");
}

TEST(OutputPageRulesTest, DVDLabelKeys) {
    // The key, the number of characters already in the label, whether some of them are selected,
    // and the verdict expected for that state.
    struct Case {
        char16_t key;
        int length;
        bool selected;
        TDVDLabelKey rule;
    };
    // The fifteenth character is still taken, the sixteenth is not, unless a selection is there to
    // be replaced. Backspace and Enter pass at full length because they add nothing. A refused
    // character stays refused even with a selection, and the letters do not include ä.
    const Case cases[] = {
        {u'a', 14, false, TDVDLabelKey::Accept},  {u'Z', 0, false, TDVDLabelKey::Accept},
        {u'7', 3, false, TDVDLabelKey::Accept},   {u' ', 3, false, TDVDLabelKey::Accept},
        {u'a', 15, false, TDVDLabelKey::TooLong}, {u'a', 15, true, TDVDLabelKey::Accept},
        {u'\b', 15, false, TDVDLabelKey::Accept}, {u'\r', 15, false, TDVDLabelKey::Accept},
        {u'-', 3, false, TDVDLabelKey::Invalid},  {u'\u00E4', 3, false, TDVDLabelKey::Invalid},
        {u'-', 15, true, TDVDLabelKey::Invalid},
    };
    for (const Case& each : cases)
        EXPECT_EQ(DVDLabelKey(each.key, each.length, each.selected), each.rule)
            << int(each.key) << " at " << each.length;
}

// The name of a DVD output comes from its label made safe as a file name, numbered past the names
// in use; a label that leaves nothing gives the time stamp.
TEST(OutputPageRulesTest, DVDOutputNamesComeFromTheLabel) {
    // A fixed moment, so the time stamp used for an empty label can be spelled out:
    // 2026-03-04-050607.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair
    // The rows with kDVDNameLength - 1 letters test the cut. A surrogate pair that would be split
    // there is left out whole, and a blank that would become the last character is trimmed off.
    struct Case {
        QString label;
        QStringList taken;
        QString name;
    } const cases[] = {
        {"My DVD", {}, "My DVD"},
        {"My DVD", {"My DVD"}, "My DVD (2)"},
        {"My DVD", {"My DVD", "My DVD (2)", "My DVD (4)"}, "My DVD (3)"},
        {"../../etc/passwd", {}, "etcpasswd"},
        {"a/b\\c:d*e?f\"g<h>i|j", {}, "abcdefghij"},
        {"  .hidden.  ", {}, "hidden"},
        {QStringLiteral("Tab\tLine\nEnd\x7F\u0085"), {}, "TabLineEnd"},
        {"..", {}, "2026-03-04-050607"},
        {" ", {}, "2026-03-04-050607"},
        {"", {"2026-03-04-050607"}, "2026-03-04-050607 (2)"},
        {QString(40, u'x'), {}, QString(kDVDNameLength, u'x')},
        {QString(kDVDNameLength - 1, u'x') + face, {}, QString(kDVDNameLength - 1, u'x')},
        {QString(kDVDNameLength - 1, u'x') + QStringLiteral(" y"),
         {},
         QString(kDVDNameLength - 1, u'x')},
        {QStringLiteral("Fr\u00FChling"), {}, QStringLiteral("Fr\u00FChling")},
    };
    for (const Case& c : cases) {
        QStringList asked;
        // The callback stands for the question whether a name is in use, and notes what it was
        // asked. With "My DVD", (2) and (4) taken, the numbering stops at the first gap, (3).
        const QString name = DVDOutputName(c.label, now, [&](const QString& candidate) {
            asked << candidate;
            return c.taken.contains(candidate);
        });
        EXPECT_EQ(name, c.name) << c.label.toStdString();
        // The name returned must be the last one asked about, which shows that it was found free
        // and not changed afterwards.
        EXPECT_EQ(asked.last(), name) << c.label.toStdString();
    }
}

TEST(OutputPageRulesTest, UsageEventsOfModeAndLength) {
    EXPECT_EQ(ModeUsageEvent(0, {}), "local1");
    EXPECT_EQ(ModeUsageEvent(1, {}), "youtube_shere");
    EXPECT_EQ(ModeUsageEvent(2, {}), "burndvd1");
    // Mode 3 takes its event from the device's name, so the name is passed here; the calls for the
    // other modes pass an empty one.
    EXPECT_EQ(ModeUsageEvent(3, QStringLiteral("Samsung GALAXY S")), "device_samsung");
    EXPECT_EQ(ModeUsageEvent(3, QStringLiteral("htc One")), "device_htc");
    EXPECT_EQ(ModeUsageEvent(3, QStringLiteral("iPhone")), "device_ios");
    // The lower bound of each step belongs to the step: 59.9 seconds is still the first and 60 the
    // second. Further steps begin at 180, 300, 600 and 900 seconds.
    const std::pair<double, const char*> lengths[] = {
        {0, "exporttime1"},   {59.9, "exporttime1"}, {60, "exporttime2"},  {179, "exporttime2"},
        {180, "exporttime3"}, {300, "exporttime4"},  {599, "exporttime4"}, {600, "exporttime5"},
        {899, "exporttime5"}, {900, "exporttime6"},
    };
    for (const auto& [seconds, name] : lengths)
        EXPECT_EQ(LengthUsageEvent(seconds), name) << seconds;
}

TEST(OutputPageRulesTest, ReloadAtMostOncePer750Milliseconds) {
    TRepeatGuard guard(750ms);
    // The guard is given its time by the caller, so the test can move the clock without waiting.
    const auto start = std::chrono::steady_clock::time_point() + 10s;
    EXPECT_TRUE(guard.Pass(start));
    EXPECT_FALSE(guard.Pass(start + 749ms));
    // The 750 milliseconds run from the last call that passed. The refused call at 749 does not
    // start them anew, but the pass at 750 does, so the same moment is refused a second time.
    EXPECT_TRUE(guard.Pass(start + 750ms));
    EXPECT_FALSE(guard.Pass(start + 750ms));
}

// ---- the page ----

using fakeuploader::FakeUploader;

// What the page is told about free space, for whatever path it asks. It is global and keeps its
// value from one test to the next, so a test of the space check has to set it first.
std::int64_t g_freeBytes = 0;

// The page runs on real records and handlers, while its services are replaced: the connection, the
// uploader and the conversion answer from the fields below, so a test can steer them and count
// their use.
class OutputFrameTest : public vcltest::AppTest {
protected:
    void SetUp() override {
        const QString home = scratch.filePath(QStringLiteral("home/"));
        const QString program = scratch.filePath(QStringLiteral("program/"));
        app = shelltest::MakeScratchApp(home, program, QStringLiteral(LANGUAGE_FOLDER));
        // App has to be set before the records are made, as the path manager is reached through it
        // below.
        App = app.get();
        ASSERT_TRUE(outputtest::PrepareOutputProgram(program));
        // The fake exports find the uploader through this pointer, so a test that calls
        // uploader.Report speaks to the one the page is using.
        fakeuploader::Current() = &uploader;

        app->Output = std::make_unique<TOutput>(*App->PathMgr);
        TOutput& output = *app->Output;
        // An address on the machine itself, so asking for the categories does not go out to the
        // network.
        output.YouTube->CategoryUrl = QStringLiteral("http://127.0.0.1:9/categories");
        // The names and folders differ between the modes, so a mode that read another mode's
        // record would give a wrong path.
        output.Format->VideoFolder = Folder("videos");
        output.Format->VideoName = QStringLiteral("Holiday");
        output.Device->VideoFolder = Folder("device");
        output.Device->VideoName = QStringLiteral("Pocket");
        output.DVD->DVDFolder = Folder("dvd");
        host = std::make_unique<TForm>(nullptr);
        host->SetBounds(0, 0, 900, 600);
        frame = CreateSkinned<TfraOutput>(host.get());
        frame->SetParent(host.get());
        frame->SetBounds(0, 0, 900, 600);
        // The field is read at each call, so a test can go offline and online while the page
        // exists.
        frame->Services.Connected = [this](const TYouTube&) { return online; };
        // The uploader object is the real class over fake exports. The counter shows whether a
        // check got as far as making one.
        frame->Services.MakeUploader = [this](const TYouTube& site) {
            ++uploaders;
            return std::make_unique<TSendoraerEx>(
                TUploadService{site.DeveloperKey, site.LoginUrl, site.UploadUrl},
                fakeuploader::FakeUploaderExports());
        };
        // Counts the call and answers success through the comma operator; nothing is converted.
        frame->Services.RunConvert = [this](TExportJob*, TOutput*) { return ++converts, true; };
        frame->Params().DriveFreeSpace = [](const QString&) { return g_freeBytes; };
        // Run after the records and services are set, because this fills the page's boxes from the
        // records. Tests that change a record directly call it again.
        frame->SetProject(nullptr);
        host->Show();
    }
    void TearDown() override {
        // The page goes first, while its host, the burner and App still exist. After a test that
        // has deleted it, the guarded pointer is null and the delete does nothing.
        delete frame.data();
        host.reset();
        // The burner object is freed before the disc library setting it was made with is reset.
        FreeJQBurner();
        SetJQBurnerDiscora(nullptr);
        ClearMessageBoxAnswers();
        App = nullptr;
    }

    // Creates the folder when it is missing and returns its path with a slash at the end. It can
    // be called again for the same name, so the tests use it to spell out expected paths.
    QString Folder(const char* name) {
        const QString path = scratch.filePath(QLatin1String(name)) + u'/';
        QDir().mkpath(path);
        return path;
    }
    // Changes the mode through the button's click handler, so the page, the record and the tab
    // follow as they would for the user.
    void ShowMode(TKQSkinButton* button) { frame->btnFormatClick(button); }
    // The texts of the boxes answered since the last ClearMessageBoxAnswers, oldest first.
    QStringList Boxes() const {
        QStringList texts;
        for (const TAnsweredMessageBox& box : AnsweredMessageBoxes()) texts << box.Text;
        return texts;
    }
    // Fills the list directly in place of a site's answer. The first label is selected; an empty
    // list gets -1, the state in which the site check reports that there is no category.
    void Categories(const QStringList& labels) {
        frame->cbCategory->Items()->Clear();
        for (const QString& label : labels) frame->cbCategory->Items()->Add(label);
        frame->cbCategory->SetItemIndex(labels.isEmpty() ? -1 : 0);
    }

    QTemporaryDir scratch;
    std::unique_ptr<TApp> app;
    std::unique_ptr<TForm> host;
    // Owned by the host form. It is a QPointer because one test deletes the page during a call and
    // then has to see that it is gone.
    QPointer<TfraOutput> frame;
    // Lives until the fixture itself is destroyed, and so longer than the page, which TearDown
    // deletes.
    FakeUploader uploader;
    bool online = true;
    int uploaders = 0;
    int converts = 0;
};

TEST_F(OutputFrameTest, OutputFileNamesOfEachMode) {
    ShowMode(frame->btnFormat);
    // Without a selected profile there would be no extension to read, so the test stops here.
    ASSERT_NE(frame->peFormat->Pane()->SelectedItem(), nullptr);
    const QString format = frame->peFormat->Pane()->SelectedItem()->Format;
    // The record's folder and name, followed by the Format of the selected profile, which serves
    // as the ending. The device mode does the same with its own record and its own profile list.
    EXPECT_EQ(frame->GetOutputFileName(), Folder("videos") + "Holiday" + format);
    ShowMode(frame->btnDevice);
    ASSERT_NE(frame->ppDevice->SelectedItem(), nullptr);
    EXPECT_EQ(frame->GetOutputFileName(),
              Folder("device") + "Pocket" + frame->ppDevice->SelectedItem()->Format);
    ShowMode(frame->btnOnline);
    // An upload does not use the user's folder: the video goes to a temporary file of the site's
    // record.
    EXPECT_EQ(frame->GetOutputFileName(), App->Output->YouTube->GetTempOutputFile());
    EXPECT_TRUE(frame->GetOutputFileName().endsWith(QLatin1String("YouTube.mp4")));
    ShowMode(frame->btnDVD);
    // The DVD mode has a fixed file name in its folder, whatever the label says.
    EXPECT_EQ(frame->GetOutputFileName(), Folder("dvd") + "Slide.mpg");
}

TEST_F(OutputFrameTest, SiteChecksInOrderFocusingTheNamedBox) {
    ShowMode(frame->btnOnline);
    // One character once the blanks are trimmed, which is too short, but this must come up after
    // the category check.
    frame->edtTags->SetText(QStringLiteral(" x "));
    // Offline from the start, so the connection check is seen to come last: its message appears
    // once the other faults are gone.
    online = false;
    struct Step {
        std::function<void()> change;
        const char* key;
    };
    // The steps build on each other: each removes the cause of the message before it. Empty tags
    // are allowed, a single character is not, and two are enough, so the last two steps both reach
    // the connection check.
    const Step steps[] = {
        {[] {}, "INF_NotGetCategory"},
        {[this] { Categories({QStringLiteral("Travel")}); }, "INF_YouTubeTagsTooShort"},
        {[this] { frame->edtTags->SetText(QString()); }, "INF_NetworkNotConnected"},
        {[this] { frame->edtTags->SetText(QStringLiteral("ab")); }, "INF_NetworkNotConnected"},
    };
    for (const Step& step : steps) {
        step.change();
        // Clearing also drops the box of the step before, so the comparison below sees the message
        // of this step alone.
        ClearMessageBoxAnswers();
        QueueMessageBoxAnswer(IDOK);
        EXPECT_FALSE(frame->CheckOutput()) << step.key;
        EXPECT_EQ(Boxes(), QStringList{GetLangText(QString::fromLatin1(step.key))});
    }
    // The boxes keep the values of the last step; the connection is the one thing that changes.
    online = true;
    ClearMessageBoxAnswers();
    EXPECT_TRUE(frame->CheckOutput());
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(OutputFrameTest, FileChecksFolderThenReplacingTheOutput) {
    ShowMode(frame->btnFormat);
    // The folder check comes before the question about replacing, so the one box shown is about
    // the folder.
    frame->beFormatOutput->SetText(scratch.filePath(QStringLiteral("missing/")));
    QueueMessageBoxAnswer(IDOK);
    EXPECT_FALSE(frame->CheckOutput());
    EXPECT_EQ(Boxes(), QStringList{GetLangText(QStringLiteral("INF_FolderNoExists"))});
    frame->beFormatOutput->SetText(Folder("videos"));
    // An empty file is enough, as its existence alone brings up the question. The name is taken
    // from the page after the folder is put right.
    QFile existing(frame->GetOutputFileName());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ClearMessageBoxAnswers();
    // No refuses the output, Yes below lets the same check pass with the file still in place.
    QueueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(frame->CheckOutput());
    ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
    EXPECT_EQ(AnsweredMessageBoxes()[0].Flags, UINT(MB_YESNO | MB_ICONQUESTION));
    ClearMessageBoxAnswers();
    QueueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(frame->CheckOutput());
}

TEST_F(OutputFrameTest, FreeSpaceCountsTheReplacedFileAndRefusesARelativePath) {
    ShowMode(frame->btnFormat);
    // The parameters have to be filled first, because the needed space is worked out from them and
    // the duration.
    ASSERT_TRUE(frame->Params().FillEncParams());
    const double duration = 600.0;
    const std::int64_t need = frame->Params().NeededSpace(duration);
    const std::int64_t replaced = 200LL * 1024 * 1024;
    // Free space is set 100 MiB below the need. With the 200 MiB of the old file counted as free,
    // there are 100 MiB to spare, so the two calls below must differ by that file alone.
    g_freeBytes = need - replaced / 2;
    const QString output = Folder("videos") + "Holiday.mp4";
    QueueMessageBoxAnswer(IDOK);
    EXPECT_FALSE(frame->CheckFreeSpace(output, duration));
    // Only the beginning is compared, as the message goes on after this text.
    EXPECT_TRUE(
        Boxes().value(0).startsWith(GetLangText(QStringLiteral("INF_FolderSpaceNotEnough"))));
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // resize gives the file its length without writing any data, and the length is what the check
    // counts.
    ASSERT_TRUE(file.resize(replaced));
    file.close();
    EXPECT_TRUE(frame->CheckFreeSpace(output, duration));
    // 2 to the power of 50 bytes is more than any video needs, so the refusal that follows can
    // only be due to the relative path.
    g_freeBytes = std::int64_t(1) << 50;
    ClearMessageBoxAnswers();
    QueueMessageBoxAnswer(IDOK);
    EXPECT_FALSE(frame->CheckFreeSpace(QStringLiteral("share/videos/Holiday.mp4"), duration));
    EXPECT_EQ(AnsweredMessageBoxes().size(), 1);
}

TEST_F(OutputFrameTest, UploadLengthIsCheckedBeforeAnySignIn) {
    ShowMode(frame->btnOnline);
    QueueMessageBoxAnswer(IDOK);
    // The limit is 900 seconds, fifteen minutes, and belongs to the allowed side: 900.1 is refused
    // and 900.0 passes below. The refusal must come before an uploader is made.
    EXPECT_FALSE(frame->CheckUpload(900.1));
    EXPECT_EQ(Boxes(), QStringList{GetLangText(QStringLiteral("INF_UploadToLong"))});
    EXPECT_EQ(uploaders, 0);
    // Queued first, because CheckUpload does not return until the sign-in has reported an end.
    Later([this] { uploader.Report(STAGE_LOGIN, STATE_DONE); });
    EXPECT_TRUE(frame->CheckUpload(900.0));
    EXPECT_EQ(uploader.calls.count(QStringLiteral("StartLogin")), 1);
}

// The account check's wait ends at the sign-in, a failure, the end of the run, or the page's end.
TEST_F(OutputFrameTest, AccountCheckEndsAtEachOfItsEnds) {
    ShowMode(frame->btnOnline);
    frame->cbAccount->SetText(QStringLiteral("maker"));
    frame->edtPassword->SetText(QStringLiteral("secret"));
    // The typed account has to be in the record before the check, as the sign-in works from the
    // record.
    frame->SaveSettings();
    struct End {
        std::int32_t state;
        bool passes;
    };
    // The successful end comes first, since it is what stores the account. The two failures after
    // it must leave that stored account alone.
    for (const End end :
         {End{STATE_DONE, true}, End{STATE_FAILED, false}, End{STATE_CANCELED, false}}) {
        SCOPED_TRACE(end.state);
        ClearMessageBoxAnswers();
        QueueMessageBoxAnswer(IDOK);
        // Runs while CheckUpload is waiting. The page must show the sign-in and lock its tab
        // during that time, and the report then ends the wait.
        Later([this, end] {
            EXPECT_TRUE(frame->CheckingAccount());
            EXPECT_TRUE(frame->lblLogin->Visible());
            EXPECT_FALSE(frame->tsYouTube->Enabled());
            uploader.Report(STAGE_LOGIN, end.state);
        });
        EXPECT_EQ(frame->CheckUpload(10.0), end.passes);
        // Whatever the end, the page has to be usable again: no check running, the label hidden
        // and the tab enabled.
        EXPECT_FALSE(frame->CheckingAccount());
        EXPECT_FALSE(frame->lblLogin->Visible());
        EXPECT_TRUE(frame->tsYouTube->Enabled());
        // A cancelled sign-in gives the same message as a failed one; a successful one gives none.
        const QStringList expected =
            end.passes ? QStringList()
                       : QStringList{GetLangText(QStringLiteral("INF_LoginFailed"))};
        EXPECT_EQ(Boxes(), expected);
    }
    // The verified account was saved first, with its password.
    EXPECT_EQ(App->Output->YouTube->AccountNames.Get(0), "maker");
    EXPECT_EQ(App->Output->YouTube->AccountPasswords.Get(0), "secret");
    EXPECT_EQ(frame->cbAccount->Items()->Get(0), "maker");
    // A failure left the record without account and password.
    EXPECT_TRUE(App->Output->YouTube->Account.isEmpty());

    ClearMessageBoxAnswers();
    // The page is destroyed while its own CheckUpload is still on the stack. The call has to
    // notice this on waking, answer false and show no box.
    Later([this] { delete frame.data(); });
    EXPECT_FALSE(frame->CheckUpload(10.0));
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
}

// The create button's Tag blocks a second click while one is handled, and is released however
// the click ends.
TEST_F(OutputFrameTest, CreateClickIsBlockedWhileOneIsHandled) {
    ShowMode(frame->btnFormat);
    // A missing folder makes a click that is really handled visible by its message box, and stops
    // it before any conversion.
    frame->beFormatOutput->SetText(scratch.filePath(QStringLiteral("missing/")));
    // The Tag is set by hand to the state it has while a click is being handled; the call that
    // follows must return without a message.
    frame->btnCreate->SetTag(1);
    frame->btnCreateClick(frame->btnCreate);
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
    frame->btnCreate->SetTag(0);
    QueueMessageBoxAnswer(IDOK);
    frame->btnCreateClick(frame->btnCreate);
    EXPECT_EQ(Boxes(), QStringList{GetLangText(QStringLiteral("INF_FolderNoExists"))});
    // The check failed and the handler returned early, yet the Tag is 0 again, or the button would
    // stay dead.
    EXPECT_EQ(frame->btnCreate->Tag(), 0);
    EXPECT_EQ(converts, 0);
}

TEST_F(OutputFrameTest, StoredAccountsKeepTheNewestTen) {
    TYouTube& site = *App->Output->YouTube;
    // Twelve accounts go into a list that holds ten, newest first. So a11 is at place 0, a2 at
    // place 9, and a0 and a1 have dropped out.
    for (int n = 0; n < 12; ++n)
        EXPECT_TRUE(
            StoreVerifiedAccount(site, QStringLiteral("a%1").arg(n), QStringLiteral("p%1").arg(n)));
    ASSERT_EQ(site.AccountNames.Count(), kSavedAccounts);
    EXPECT_EQ(site.AccountNames.Get(0), "a11");
    EXPECT_EQ(site.AccountNames.Get(9), "a2");
    // False means that no new account was added. The password of the known account is replaced all
    // the same, as the next line shows.
    EXPECT_FALSE(StoreVerifiedAccount(site, QStringLiteral("a5"), QStringLiteral("new")));
    EXPECT_EQ(site.AccountPasswords.Get(site.AccountNames.IndexOf(QStringLiteral("a5"))), "new");
    // A name of blanks alone is refused and takes no place in the list.
    EXPECT_FALSE(StoreVerifiedAccount(site, QStringLiteral("  "), QStringLiteral("x")));
    EXPECT_EQ(site.AccountNames.Count(), kSavedAccounts);
}

TEST_F(OutputFrameTest, TextRulesOfTheBoxes) {
    ShowMode(frame->btnOnline);
    const QString euro(QChar(0x20AC));
    // SetText passes by the key handlers, so the rule has to hold for the text as a whole: 34
    // signs are 102 bytes and get cut to 33.
    frame->edtTitle->SetText(euro.repeated(34));
    EXPECT_EQ(frame->edtTitle->Text(), euro.repeated(33));
    frame->edtTags->SetText(QStringLiteral("a<b>"));
    EXPECT_EQ(frame->edtTags->Text(), "ab");
    // The key goes in by reference, and a handler refuses it by setting it to 0. The hint then
    // names the character.
    char16_t key = u'<';
    frame->SiteTextKeyPress(frame->edtTitle, key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(frame->HintText(), FormatLangText(QStringLiteral("INF_InvalidY2BChar"), {"<"}));

    ShowMode(frame->btnFormat);
    frame->edtFormatName->SetText(QStringLiteral("My:Video?"));
    EXPECT_EQ(frame->edtFormatName->Text(), "MyVideo");
    key = u'|';
    frame->NameKeyPress(frame->edtFormatName, key);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(frame->HintText().startsWith(GetLangText(QStringLiteral("INF_InvalidFileChar"))));
    // An accepted key is left unchanged and takes the previous hint away.
    key = u'a';
    frame->NameKeyPress(frame->edtFormatName, key);
    EXPECT_EQ(key, u'a');
    EXPECT_TRUE(frame->HintText().isEmpty());
    // Leaving the box with nothing but blanks puts the default name in, so the output has a name
    // to be written under.
    frame->edtFormatName->SetText(QStringLiteral("  "));
    frame->NameExit(frame->edtFormatName);
    EXPECT_EQ(frame->edtFormatName->Text(), GetLangText(QStringLiteral("INF_VideoName")));

    ShowMode(frame->btnDVD);
    // The label is full at 15 characters, so a further letter is refused with the hint about the
    // length.
    frame->edtDVDLabel->SetText(QString(15, u'A'));
    key = u'b';
    frame->edtDVDLabelKeyPress(frame->edtDVDLabel, key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(frame->HintText(), GetLangText(QStringLiteral("INF_MaxDVDLabel")));
    // With the whole text selected the same letter replaces it, so the length rule must let it
    // through.
    frame->edtDVDLabel->SelectAll();
    key = u'b';
    frame->edtDVDLabelKeyPress(frame->edtDVDLabel, key);
    EXPECT_EQ(key, u'b');
    // Pasting is refused one step earlier, at key-down, where the key code is set to 0.
    WORD paste = 'V';
    frame->edtDVDLabelKeyDown(frame->edtDVDLabel, paste, ssCtrl);
    EXPECT_EQ(paste, 0);
    // An empty label is turned into a single blank when the box is left.
    frame->edtDVDLabel->SetText(QString());
    frame->edtDVDLabelExit(frame->edtDVDLabel);
    EXPECT_EQ(frame->edtDVDLabel->Text(), " ");
}

// The keys of the label box as the X server gives them: a Ctrl chord carries its letter's
// control character, which the label's key rule must not take for a typed character.
TEST_F(OutputFrameTest, TheDvdLabelTakesEditingChordsButRefusesPasting) {
    ShowMode(frame->btnDVD);
    // The events are sent to the inner line editor, where real typing arrives, so the whole path
    // through the box to the page's handlers is used.
    QLineEdit* editor = frame->edtDVDLabel->Editor();
    const auto chord = [editor](int key) {
        // The control character of the letter: A gives 1, C gives 3, V gives 22 and Z gives 26.
        // The chord's text holds this, not the letter.
        const QString text(QChar(key - Qt::Key_A + 1));
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, text);
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier, text);
        QApplication::sendEvent(editor, &release);
    };
    frame->edtDVDLabel->SetText(QStringLiteral("Summer"));
    chord(Qt::Key_A);
    EXPECT_EQ(editor->selectedText(), "Summer");
    EXPECT_TRUE(frame->HintText().isEmpty()) << frame->HintText().toStdString();
    chord(Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), "Summer");
    // Cutting empties the box, and undoing brings the text back, so the label must still be the
    // editor's last step when Ctrl+Z arrives.
    chord(Qt::Key_X);
    EXPECT_EQ(frame->edtDVDLabel->Text(), QString());
    chord(Qt::Key_Z);
    EXPECT_EQ(frame->edtDVDLabel->Text(), "Summer");
    // Pasting would pass by the label's rules: it stays refused.
    QApplication::clipboard()->setText(QStringLiteral("<bad>"));
    // Compared with the unchanged label below: neither the clipboard's text nor a stripped form of
    // it may appear, and the refusal shows no hint.
    chord(Qt::Key_V);
    EXPECT_EQ(frame->edtDVDLabel->Text(), "Summer");
    EXPECT_TRUE(frame->HintText().isEmpty()) << frame->HintText().toStdString();
}

// A key that types a character the label refuses names it in the hint: a character that prints
// as itself, one that does not (where it would show as an empty box or break the hint's line)
// in words.
TEST_F(OutputFrameTest, TheDvdLabelsHintNamesACharacterThatDoesNotPrintInWords) {
    ShowMode(frame->btnDVD);
    QLineEdit* editor = frame->edtDVDLabel->Editor();
    // Builds the hint with the translated name of a kind of character where the character itself
    // would stand.
    const auto words = [](const char* name) {
        return FormatLangText(QStringLiteral("INF_InvalidDVDKey"),
                              {GetLangText(QLatin1String(name))});
    };
    // The key code is not enough to go by: two rows have code 0 and one Key_unknown, as the text
    // may come from an input method. The verdict has to follow from the text.
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString hint;
    } cases[] = {
        {"a hyphen", Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"),
         FormatLangText(QStringLiteral("INF_InvalidDVDChar"), {QStringLiteral("-")})},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"),
         words("INF_CharControl")},
        {"Ctrl+Escape", Qt::Key_Escape, Qt::ControlModifier, QStringLiteral("\x1b"),
         words("INF_CharControl")},
        {"the line feed key", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\n"),
         words("INF_CharLineBreak")},
        {"a tab typed by an input method", 0, Qt::NoModifier, QStringLiteral("\t"),
         words("INF_CharTab")},
        {"a zero-width space", 0, Qt::NoModifier, QString(QChar(0x200B)),
         words("INF_CharUnprintable")},
    };
    for (const auto& c : cases) {
        frame->edtDVDLabel->SetText(QStringLiteral("Summer"));
        // The hint of the row before is taken away, so a row whose key shows nothing cannot pass
        // on an old text.
        frame->HideHint();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, c.text);
        QApplication::sendEvent(editor, &release);
        EXPECT_EQ(frame->edtDVDLabel->Text(), "Summer") << c.what;
        // Compared after the key has been released too, so the hint has to outlast the release.
        // Standard strings are used so that a failure prints readable text.
        EXPECT_EQ(frame->HintText().toStdString(), c.hint.toStdString()) << c.what;
        // Were the language texts missing, both sides could be empty and equal; this makes sure
        // there was something to compare.
        EXPECT_FALSE(c.hint.isEmpty()) << c.what;
    }
}

TEST_F(OutputFrameTest, DeletingAnAccountSelectsTheNextSavedOne) {
    TYouTube& site = *App->Output->YouTube;
    // The newest account goes to the front, so storing "second" before "first" gives the order
    // first, second.
    StoreVerifiedAccount(site, QStringLiteral("second"), QStringLiteral("p2"));
    StoreVerifiedAccount(site, QStringLiteral("first"), QStringLiteral("p1"));
    // The page's list was filled before these accounts were stored, so it is copied again; then
    // the first one is selected and its change handled.
    frame->cbAccount->Items()->Assign(&site.AccountNames);
    frame->cbAccount->SetItemIndex(0);
    frame->cbAccountChange(frame->cbAccount);
    EXPECT_EQ(frame->edtPassword->Text(), "p1");
    EXPECT_TRUE(frame->btnDeleteAccount->Enabled());
    // The deleted account was at place 0, so the next one moves up and is shown with its own
    // password. The record's current account stays empty, as nobody has signed in with the new
    // one.
    frame->btnDeleteAccountClick(frame->btnDeleteAccount);
    EXPECT_EQ(site.AccountNames.Count(), 1);
    EXPECT_EQ(frame->cbAccount->Text(), "second");
    EXPECT_EQ(frame->edtPassword->Text(), "p2");
    EXPECT_TRUE(site.Account.isEmpty());
    // With the last account gone the list and the box are empty, and the button is disabled
    // because nothing is left to delete.
    frame->btnDeleteAccountClick(frame->btnDeleteAccount);
    EXPECT_EQ(frame->cbAccount->Items()->Count(), 0);
    EXPECT_TRUE(frame->cbAccount->Text().isEmpty());
    EXPECT_FALSE(frame->btnDeleteAccount->Enabled());
}

// The balloon comes 21 pixels below the caret and goes at the next key.
TEST_F(OutputFrameTest, TheBalloonShowsBelowTheCaretUntilTheNextKey) {
    ShowMode(frame->btnFormat);
    frame->edtFormatName->SetText(QStringLiteral("Holiday"));
    // A caret inside the text, after "Hol", shows that the balloon follows the caret and not the
    // edge of the box.
    frame->edtFormatName->SetSelStart(3);
    char16_t key = u'*';
    frame->NameKeyPress(frame->edtFormatName, key);
    TKQHintWindow* hint = frame->Hint();
    ASSERT_NE(hint, nullptr);
    QLineEdit* editor = frame->edtFormatName->Editor();
    // The caret's rectangle is in the editor's own coordinates, so its corner is turned into a
    // screen position before it is compared with the balloon's.
    const QRect caret = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_EQ(hint->pos(), editor->mapToGlobal(caret.topLeft()) + QPoint(0, 21));
    // Any accepted key will do. The balloon itself goes away, not just its text, so Hint gives
    // null.
    key = u'x';
    frame->NameKeyPress(frame->edtFormatName, key);
    EXPECT_EQ(frame->Hint(), nullptr);
}

// Every folder field shows a long path's end, the folder's own name, whenever the field is not
// being edited: once browsed to, and again when it is left after a click that put the caret at
// the path's start. The whole path is the field's hint.
TEST_F(OutputFrameTest, FolderFieldsShowThePathsEndAndTheWholePathAsHint) {
    const QString deep = Folder(
        "a-rather-long-folder-name/with-several-levels-below-it/"
        "and-more-levels-still/Holiday-Videos-2026");
    // Answers as if the user had picked the long path; true means that a folder was chosen.
    frame->Services.SelectFolder = [&deep](TWinControl*, QString& folder) {
        folder = deep;
        return true;
    };
    // The focus checks below need an active window, so the test waits until the host has become
    // one.
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    const struct {
        TKQSkinButton* mode;
        TKQButtonEdit* box;
    } cases[] = {{frame->btnFormat, frame->beFormatOutput},
                 {frame->btnDVD, frame->beDVDFolder},
                 {frame->btnDevice, frame->beDeviceOutput}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box->Name().toStdString());
        ShowMode(c.mode);
        // One handler serves the three fields and finds the field to fill by its sender, whose
        // name speaks of the format field.
        frame->beFormatOutputButtonClick(c.box);
        QLineEdit* editor = c.box->Editor();
        ASSERT_EQ(c.box->Text(), deep);
        // A line editor scrolls to keep its caret in view, so a caret at the end is what shows the
        // end of a long path.
        EXPECT_EQ(editor->cursorPosition(), deep.size());
        EXPECT_EQ(c.box->Hint(), deep);
        EXPECT_TRUE(c.box->ShowHint());
        // Two pixels from the left edge lies before the first character, so the click scrolls the
        // path back to its start.
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(2, editor->height() / 2));
        ASSERT_TRUE(editor->hasFocus());
        // Makes sure the caret has really left the end, or the last check of the loop would pass
        // without the field doing anything.
        ASSERT_EQ(editor->cursorPosition(), 0);
        // Losing the focus is what must bring the caret back to the end.
        editor->clearFocus();
        EXPECT_FALSE(editor->hasFocus());
        EXPECT_EQ(editor->cursorPosition(), deep.size());
    }
}

TEST_F(OutputFrameTest, ALoopbackSiteCountsAsReachable) {
    TYouTube& site = *App->Output->YouTube;
    // A site on the machine itself is reachable without any connection, by its IPv4 address as
    // well as the bracketed IPv6 one.
    site.LoginUrl = QStringLiteral("http://127.0.0.1:8123/login");
    EXPECT_TRUE(IsSiteReachable(site));
    site.LoginUrl = QStringLiteral("https://[::1]/login");
    EXPECT_TRUE(IsSiteReachable(site));
    // For another host the answer must be that of the general connection test. Comparing the two
    // keeps the test valid on a machine that is offline.
    site.LoginUrl = QStringLiteral("https://video.example/login");
    EXPECT_EQ(IsSiteReachable(site), IsInternetConnected());
}

TEST_F(OutputFrameTest, TVStandardHelpChecksTheAnsweredStandard) {
    ShowMode(frame->btnDVD);
    // Three states are needed: a value is the standard the user chose, true for NTSC, and an empty
    // optional is a cancelled dialog.
    std::optional<bool> answer = false;
    frame->Services.ChooseTVStandard = [&answer](TWinControl*, bool& ntsc) {
        if (answer) ntsc = *answer;
        return answer.has_value();
    };
    frame->btnTVSHelpClick(frame->btnTVSHelp);
    EXPECT_TRUE(frame->rbPal->Checked());
    // Cancelling must leave PAL checked; the choice made before is kept, not reset.
    answer.reset();
    frame->btnTVSHelpClick(frame->btnTVSHelp);
    EXPECT_TRUE(frame->rbPal->Checked());
    answer = true;
    frame->btnTVSHelpClick(frame->btnTVSHelp);
    EXPECT_TRUE(frame->rbNtsc->Checked());
}

// Each mode shows its own tab beside its pressed button with the marker centred on it; the
// pictures are written when OUTPUT_FRAME_SHOTS names a folder.
TEST_F(OutputFrameTest, EachModeShowsItsTab) {
    frame->SkinFrameResize(frame);
    EXPECT_EQ(frame->pnlShare->Left(), 0);
    // The sum is 35, half of it 17.5, and rounding makes 18.
    EXPECT_EQ(frame->pnlShare->Top(), int(Round((600 - 62 - 539 + 36) / 2.0)));
    // The drives are loaded before the page is filled again, so that the one burner of the fake
    // library appears in the list checked at the end.
    JQBurner()->LoadDevices();
    frame->SetProject(nullptr);
    // The order matters: a button's place here is the mode number expected as the page index and
    // as the record's OutputType.
    TKQSkinButton* const buttons[] = {frame->btnFormat, frame->btnOnline, frame->btnDVD,
                                      frame->btnDevice};
    const char* const names[] = {"file", "youtube", "dvd", "device"};
    const char* shots = std::getenv("OUTPUT_FRAME_SHOTS");
    for (int mode = 0; mode < 4; ++mode) {
        ShowMode(buttons[mode]);
        EXPECT_EQ(frame->pcOutput->ActivePageIndex(), mode);
        EXPECT_EQ(App->Output->OutputType, mode);
        EXPECT_TRUE(buttons[mode]->Down());
        // The marker stands 21 pixels right of the pressed button and is centred on its height;
        // the integer division drops a half pixel.
        EXPECT_EQ(frame->imgSign->Left(), buttons[mode]->Left() + buttons[mode]->Width() + 21);
        EXPECT_EQ(frame->imgSign->Top(),
                  buttons[mode]->Top() + (buttons[mode]->Height() - frame->imgSign->Height()) / 2);
        EXPECT_TRUE(frame->btnCreate->Enabled());
        if (shots)
            frame->grab().save(QString::fromLocal8Bit(shots) + "/output-" + names[mode] + ".png");
    }
    // Checked after the loop, as the device mode was the last one shown.
    EXPECT_EQ(frame->ppDevice->Height(), 361);
    // The translated quality list keeps the record's choice.
    EXPECT_EQ(frame->cbDVDQuality->ItemIndex(), App->Output->DVD->VideoQuality);
    EXPECT_TRUE(frame->HasBurner());
    EXPECT_EQ(frame->cbDVDBurner->Items()->Count(), 1);
}

// The Mobile Device tab lists its profiles without a category column, so without the column's
// buttons; no chooser of the page shows a custom button that does nothing.
TEST_F(OutputFrameTest, TheChoosersShowNoButtonWithoutAnAction) {
    ShowMode(frame->btnDevice);
    TProfilePaneEx& device = *frame->ppDevice;
    // The three buttons below belong to the category column, so they must be hidden together with
    // it.
    EXPECT_FALSE(device.ShowCategory());
    for (const TAssociateSkinButton* button :
         {device.CustomButton(), device.CateUpButton(), device.CateDownButton()})
        EXPECT_FALSE(button->Visible()) << button->Name().toStdString();
    // The cast is needed because the elements of the braced list must have one common type.
    for (TProfilePane* chooser : {frame->peFormat->Pane(), static_cast<TProfilePane*>(&device)}) {
        const TAssociateSkinButton* custom = chooser->CustomButton();
        // A hidden button passes in any case; a visible one must have a handler.
        EXPECT_TRUE(!custom->Visible() || bool(custom->OnClick)) << chooser->Name().toStdString();
    }
}

TEST_F(OutputFrameTest, TheFilledInTextsFollowTheLanguageButTypedOnesStay) {
    // At least two languages have to be loaded, or the switch to German below would have nothing
    // to switch to.
    ASSERT_GE(LoadLanguages(scratch.filePath(QStringLiteral("program/Languages/*.xml"))), 2);
    ASSERT_TRUE(SelectLanguage(QStringLiteral("ENG")));
    // These are the English default texts, which the page takes as its own. "Pocket" in the device
    // name is not one of them and so counts as typed by the user.
    App->Output->Format->VideoName = QStringLiteral("My Video");
    App->Output->YouTube->Title = QStringLiteral("My Video");
    App->Output->DVD->DVDLabel = QStringLiteral("My DVD");
    frame->SetProject(nullptr);
    ASSERT_EQ(frame->edtFormatName->Text(), "My Video");
    ASSERT_EQ(frame->edtDeviceName->Text(), "Pocket");
    // Without a burner the drive list holds its stand-in text.
    fakediscora::Fake().script.drives.clear();
    // The drive list is read again after the fake library has lost its drives, which puts the text
    // about a missing burner into the box.
    frame->btnReflashDriverClick(frame->btnReflashDriver);
    ASSERT_FALSE(frame->HasBurner());
    ShowMode(frame->btnDVD);
    // Each stage of a language change sends the notice; the page must not act twice.
    const auto switchTo = [this](const char* language) {
        ASSERT_TRUE(SelectLanguage(QLatin1String(language)));
        // The three stages arrive one after another, as in a real change of language. A page that
        // handled each of them as a new change could lose track of which texts are its own.
        for (WPARAM stage : {0, 1, 2}) SendMessage(frame->Handle(), WM_LANGUAGECHANGED, stage, 0);
    };
    switchTo("DEU");
    // The default texts are replaced by those of the new language, while the device name below
    // stays as the user gave it.
    EXPECT_EQ(frame->edtFormatName->Text(), "Mein Video");
    EXPECT_EQ(frame->edtTitle->Text(), "Mein Video");
    EXPECT_EQ(frame->edtDVDLabel->Text(), "Meine DVD");
    EXPECT_EQ(frame->edtDeviceName->Text(), "Pocket");
    // The records too: a page shown again shows them in the language.
    EXPECT_EQ(App->Output->YouTube->Title, "Mein Video");
    EXPECT_EQ(App->Output->DVD->DVDLabel, "Meine DVD");
    // What the page made of language texts is made again.
    EXPECT_EQ(frame->cbDVDBurner->Text(), "Kein DVD-Brenner gefunden");
    EXPECT_TRUE(frame->lblFolderSpace->Caption().startsWith(QStringLiteral("Verfügbar: ")))
        << frame->lblFolderSpace->Caption().toStdString();
    // The profile names come from the language texts as well, so the list and the label that
    // repeats the selected name must agree after the switch.
    ASSERT_NE(frame->ppDevice->SelectedItem(), nullptr);
    EXPECT_TRUE(frame->ppDevice->SelectedItem()->name.startsWith(QStringLiteral("Telefon")));
    EXPECT_EQ(frame->lblDeviceValue->Caption(), frame->ppDevice->SelectedItem()->name);
    // From now on these two boxes hold the user's words, so the next switch must leave them alone.
    // The title is still a default text and has to follow back to English.
    frame->edtFormatName->SetText(QStringLiteral("Urlaub"));
    frame->edtDVDLabel->SetText(QStringLiteral("Sommer"));
    switchTo("ENG");
    EXPECT_EQ(frame->edtFormatName->Text(), "Urlaub");
    EXPECT_EQ(frame->edtTitle->Text(), "My Video");
    EXPECT_EQ(frame->edtDVDLabel->Text(), "Sommer");
    EXPECT_EQ(frame->edtDeviceName->Text(), "Pocket");
    EXPECT_EQ(frame->cbDVDBurner->Text(), "No DVD burner found");
    EXPECT_EQ(frame->lblDeviceValue->Caption(), frame->ppDevice->SelectedItem()->name);
    // The page hands its boxes to the records here, so the typed names must arrive there
    // unchanged.
    frame->SaveSettings();
    EXPECT_EQ(App->Output->Format->VideoName, "Urlaub");
    EXPECT_EQ(App->Output->DVD->DVDLabel, "Sommer");
}

// The profile choosers of the local-files mode (its drop-down pane) and of the device mode:
// each category and profile row shows its icon, each profile its whole bold name beside it, in
// every category and in English and German.
TEST_F(OutputFrameTest, TheProfileChoosersShowTheirIconsAndWholeNames) {
    ASSERT_GE(LoadLanguages(scratch.filePath(QStringLiteral("program/Languages/*.xml"))), 2);
    ShowMode(frame->btnDevice);
    TProfilePaneEx& pane = *frame->ppDevice;
    // Faults are collected and compared once at the end, so a single run names each row that fails
    // and not just the first.
    QStringList faults;
    QStringList names;
    for (TProfilePane* chooser : {frame->peFormat->Pane(), static_cast<TProfilePane*>(&pane)}) {
        SCOPED_TRACE(chooser->Name().toStdString());
        ASSERT_NE(chooser->ItemImages(), nullptr);
        ASSERT_NE(chooser->CateImages(), nullptr);
        // The bitmap is there for its canvas, on which the names are measured. Its font is the
        // chooser's in bold, as the rows draw their names bold and bold text is wider.
        TBitmap measure;
        measure.SetSize(1, 1);
        measure.Canvas()->Font().Assign(chooser->Font());
        measure.Canvas()->Font().SetStyle(TFontStyles{fsBold});
        for (const char* language : {"ENG", "DEU"}) {
            ASSERT_TRUE(SelectLanguage(QLatin1String(language)));
            // Selecting a language does not rebuild the page's lists; the notice makes the page
            // take the new texts.
            SendMessage(frame->Handle(), WM_LANGUAGECHANGED, 0, 0);
            for (int category = 0; category < chooser->CategoryList()->Count(); ++category) {
                const TProfileCategory& shown = *chooser->CategoryList()->Items(category);
                if (!chooser->CateImages()->GetSlice(shown.icon))
                    faults << "no icon: " + shown.title;
                // The row rectangles belong to the active category, so the category is made active
                // before its rows are measured.
                chooser->SetCateIndex(category);
                const TProfileCategory* active = chooser->ActiveCategory();
                ASSERT_NE(active, nullptr);
                for (int index = 0; index < active->Items.Count(); ++index) {
                    const TProfileItem& item = *active->Items.Items(index);
                    if (!chooser->ItemImages()->GetSlice(item.icon))
                        faults << "no icon: " + item.name;
                    const TRect row = chooser->ItemRect(index);
                    // What is left of the row for the name: a row 200 wide with an icon of 32 and
                    // a spacing of 4 leaves 162 pixels.
                    const int room = row.right - row.left -
                                     (chooser->ItemIconWidth() + chooser->IconSpacing() + 2);
                    const int width = measure.Canvas()->TextExtent(item.name).cx;
                    names << item.name;
                    if (width > room)
                        faults << QStringLiteral("%1: %2 px in %3")
                                      .arg(item.name)
                                      .arg(width)
                                      .arg(room);
                }
            }
        }
    }
    // A name from the German list proves that the second round measured translated texts and did
    // not repeat the English ones.
    EXPECT_TRUE(names.contains(QStringLiteral("Telefon MP4 (H.264/AAC)")));
    ASSERT_TRUE(SelectLanguage(QStringLiteral("ENG")));
    EXPECT_EQ(faults.join(u'\n').toStdString(), "");
    // The selected row's name is drawn light on its dark fill.
    pane.SetCateIndex(0);
    const TProfileCategory* phones = pane.ActiveCategory();
    // The selection is found by its id, since the row index of the selected profile is not known
    // here. -1 means that the category does not hold it, and the test stops.
    int selected = -1;
    for (int index = 0; index < phones->Items.Count(); ++index)
        if (phones->Items.Items(index)->EffectiveId() == pane.SelectedId()) selected = index;
    ASSERT_GE(selected, 0);
    const TRect row = pane.ItemRect(selected);
    const QImage picture = pane.grab().toImage();
    // Counting starts right of the icon, so that light pixels in the picture are not taken for
    // text.
    const int textLeft = row.left + pane.ItemIconWidth() + pane.IconSpacing() + 2;
    // The first 16 lines of the row are searched for nearly white pixels. More than 20 of them
    // mean a name drawn light; dark text on the dark fill would give hardly any.
    int light = 0;
    for (int y = row.top; y < row.top + 16; ++y)
        for (int x = textLeft; x < row.right; ++x)
            if (qGray(picture.pixel(x, y)) > 230) ++light;
    EXPECT_GT(light, 20);
}

}  // namespace
