/*
 * Checks TDVDBuilder in its three steps, building a DVD folder, writing its image and burning it,
 * first with a fake helper and the fake Discora, then with the real helper, dvdauthor and a pseudo
 * drive. The builder hands the build to the helper and the other two steps to the process-wide
 * burner, whose folder, label and image file the tests set directly. The burner's raw events come
 * back to the builder, which turns them into its own, and EventLog keeps those as text. Build
 * comes first, since CreateImage and Burn refuse without the folder. A burn runs on another
 * thread, so its events wait in a queue until the test delivers them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BurnTestSupport.h"
#include "FakeDVDHelper.h"
#include "FakeDiscora.h"
#include "output/Burner.h"
#include "output/DVDBuilder.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Dispatcher.h"
#include "vcltest/WidgetTest.h"

namespace {

using burntest::Receiver;
using burntest::RunUntil;
using burntest::VolumeMark;
using fakediscora::Disc;
using fakediscora::Fake;
using fakedvd::FakeHelper;
using Lines = std::vector<std::string>;

// The builder's events as text, each marked when it did not come on the main thread.
struct EventLog {
    Lines events;

    // The list has no lock because the builder is meant to raise its events on the main thread. An
    // event from elsewhere gets the mark and so fails the comparison with the expected text.
    void Add(std::string event) { events.push_back(event + (IsMainThread() ? "" : " (thread)")); }
    void BuildProgress(std::int32_t done, std::int32_t total, std::int32_t extra) {
        Add("build " + std::to_string(done) + "/" + std::to_string(total) + " pass " +
            std::to_string(extra));
    }
    void BuildFinished(std::int32_t value) { Add("built " + std::to_string(value)); }
    // For 150 of 300 the line is "image 50 44": 50 is the percentage, and 44 equals the low byte
    // of 300, that is 300 - 256.
    void ImageProgress(std::int32_t percent, std::int32_t low) {
        Add("image " + std::to_string(percent) + " " + std::to_string(low));
    }
    void Erasing() { Add("erasing"); }
    void BurnStart() { Add("start"); }
    void BurnProgress(std::int32_t percent) { Add("burn " + std::to_string(percent)); }
    void BurnFinished() { Add("finished"); }
    void BurnError(const QString& text) { Add("error " + text.toStdString()); }

    // Sets every handler, so calling it again also puts back one that a test had replaced.
    void Listen(TDVDBuilder& builder) {
        builder.OnBuildProgress = TDVDBuildProgressEvent(this, &EventLog::BuildProgress);
        builder.OnBuildFinished = TDVDBuildFinishedEvent(this, &EventLog::BuildFinished);
        builder.OnImageProgress = TDVDImageProgressEvent(this, &EventLog::ImageProgress);
        builder.OnErasing = TDVDStepEvent(this, &EventLog::Erasing);
        builder.OnBurnStart = TDVDStepEvent(this, &EventLog::BurnStart);
        builder.OnBurnProgress = TDVDBurnProgressEvent(this, &EventLog::BurnProgress);
        builder.OnBurnFinished = TDVDStepEvent(this, &EventLog::BurnFinished);
        builder.OnBurnError = TDVDBurnErrorEvent(this, &EventLog::BurnError);
    }
};

// Stops the build from its progress, as the export job does when its caller is interrupted.
struct Stopper {
    TDVDBuilder* builder = nullptr;
    // Runs inside Build's own call, so the stop request reaches the builder in mid-build without a
    // second thread.
    void Progress(std::int32_t, std::int32_t, std::int32_t) { builder->StopBuild(); }
};

// The names in a folder, sorted; none for a missing folder.
Lines SortedNames(const QString& path) {
    // Hidden entries are listed too, so a leftover whose name starts with a dot would not go
    // unnoticed, and sorting makes the result independent of the order on disk.
    Lines names;
    for (const QString& name :
         QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

// Frees the builder from its error event, as the progress window does when it closes.
struct Closer {
    // Points to the test's owning pointer and not to the builder, so the reset both frees the
    // builder and leaves null behind for the test to see.
    std::unique_ptr<TDVDBuilder>* builder = nullptr;
    Lines* events = nullptr;
    void BurnError(const QString& text) {
        // Taken down before the reset, so the handler reads nothing more once the builder that
        // called it is gone.
        events->push_back("error " + text.toStdString());
        builder->reset();
    }
    void Other() { events->push_back("other"); }
};

class DVDBuilderTest : public vcltest::WidgetTest {
protected:
    DVDBuilderTest() {
        fakediscora::Reset();
        SetJQBurnerDiscora(&fakediscora::Functions());
        // Has to point to this test's helper before any builder is made, since fakedvd::Create is
        // given no helper of its own to use.
        fakedvd::Current() = &helper;
        burner = JQBurner();
        burner->SetDevice("E:");
        // The folder "out" is not made here, so a build has to make it.
        burner->Folder = folder.filePath("out/dvd");
        burner->VolumeLabel = "Label";
        burner->ImageFile = folder.filePath("out/dvd.iso");
        mpeg = folder.filePath("movie.mpg");
        QFile file(mpeg);
        file.open(QIODevice::WriteOnly);
        // The content does not matter to the fake helper; the file just has to exist, because
        // Build turns away a missing title before it calls the helper.
        file.write("mpeg");
    }
    ~DVDBuilderTest() override {
        // The builder goes first, as its end unhooks it from the burner and lets go of the helper.
        // The burner follows while the fake Discora is still installed, and the two fakes are
        // withdrawn last.
        builder.reset();
        FreeJQBurner();
        SetJQBurnerDiscora(nullptr);
        fakedvd::Current() = nullptr;
    }

    TDVDBuilder& Make() {
        // The new builder is complete before the assignment frees an earlier one, so for a moment
        // two exist. The one that goes must not unhook the newer one from the burner.
        builder = std::make_unique<TDVDBuilder>(&fakedvd::Create);
        events.Listen(*builder);
        // Cleared after creation, so a test's log starts with its own calls and not with the
        // set-up of callback, chapters and audio.
        helper.log.clear();
        return *builder;
    }

    static void ClearDiscoraLog() {
        std::lock_guard lock(Fake().lock);
        Fake().script.log.clear();
    }

    // Waits for the burn thread without running the loop, so its posts stay queued.
    bool WaitForBurnEnd() {
        // Sixty thousand sleeps of one millisecond keep a hung thread from hanging the test; the
        // check after the loop tells the caller which way it ended.
        for (int i = 0; i < 60000 && burner->Burning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !burner->Burning();
    }

    QTemporaryDir folder;
    QString mpeg;
    FakeHelper helper;
    TJQBurner* burner = nullptr;
    std::unique_ptr<TDVDBuilder> builder;
    EventLog events;
};

TEST_F(DVDBuilderTest, CreationSetsUpTheHelperAndHooksTheBurner) {
    // Made here and not by Make, which would clear the very calls that are compared below.
    builder = std::make_unique<TDVDBuilder>(&fakedvd::Create);
    EXPECT_EQ(helper.log,
              (Lines{"create", "SetCallback", "SetChapterInterval -1", "GetAudioSettings",
                     "SetLanguage EN", "GetAudioSettings", "SetFormat 2", "GetAudioSettings",
                     "SetChannels 2", "GetAudioSettings", "SetSampleRate 48000"}));
    EXPECT_EQ(helper.refs, 1);
    // The settings object is fetched anew for each of the four audio values, and each fetch has to
    // be matched by a release.
    EXPECT_EQ(helper.audio.refs, 0);
    EXPECT_EQ(helper.callback, static_cast<IDVDBuildCallback*>(builder.get()));
    EXPECT_TRUE(burner->OnProgress());
    IDVDBuildCallback* callback = builder.get();
    // The builder does not count references: both calls return the same fixed value, and its life
    // is decided by its owner alone. A helper that still held the callback after the builder's end
    // would hold a dead pointer, which is why the reset below has to clear it.
    EXPECT_EQ(callback->AddRef(), static_cast<ULONG>(-1));
    EXPECT_EQ(callback->Release(), static_cast<ULONG>(-1));
    void* out = nullptr;
    EXPECT_EQ(callback->QueryInterface(IID_IDVDBuildCallback, &out), S_OK);
    EXPECT_EQ(out, callback);
    EXPECT_EQ(callback->QueryInterface(IID_IDVDBuildHelper, &out), E_NOINTERFACE);

    builder.reset();
    EXPECT_EQ(helper.refs, 0);
    EXPECT_EQ(helper.callback, nullptr);
    EXPECT_FALSE(burner->OnProgress());
}

TEST_F(DVDBuilderTest, AFailingHelperCallRaisesAndMakesNoBuilder) {
    for (const char* operation : {"create", "SetCallback", "SetChapterInterval", "GetAudioSettings",
                                  "SetLanguage", "SetFormat", "SetChannels", "SetSampleRate"}) {
        // Replaces the whole list, so in each round exactly one step fails and those before it
        // have succeeded.
        helper.failures = {{operation, E_INVALIDARG}};
        try {
            TDVDBuilder made(&fakedvd::Create);
            ADD_FAILURE() << operation << " did not raise";
        } catch (const EDVDBuilderError& error) {
            EXPECT_EQ(error.Code(), E_INVALIDARG) << operation;
            EXPECT_TRUE(error.Message().startsWith("The DVD helper failed (")) << error.what();
            EXPECT_FALSE(error.Message().contains("0x")) << "no bare code: " << error.what();
        }
        // A constructor that throws gets no destructor call, so the helper and the settings taken
        // up to the failing step have to be released some other way. The counts prove it for each
        // step, and the burner must not be left hooked to an object that was never finished.
        EXPECT_EQ(helper.refs, 0) << operation;
        EXPECT_EQ(helper.audio.refs, 0) << operation;
        EXPECT_FALSE(burner->OnProgress()) << operation;
    }
}

TEST_F(DVDBuilderTest, VideoSettersPassTheirValueAndRaiseOnFailure) {
    TDVDBuilder& made = Make();
    made.SetVideoStandard(DVD_TV_PAL);
    made.SetVideoMode(DVD_VIDEO_WIDE_NO_PANSCAN);
    EXPECT_EQ(helper.log,
              (Lines{"GetVideoSettings", "SetTvStandard 2", "GetVideoSettings", "SetVideoMode 3"}));
    // The video settings were fetched twice, once for each setter, and both must have been
    // released.
    EXPECT_EQ(helper.video.refs, 0);
    helper.failures = {{"SetTvStandard", E_INVALIDARG}};
    EXPECT_THROW(made.SetVideoStandard(7), EDVDBuilderError);
    // This list replaces the one before it, so now the fetching of the settings fails and not the
    // setting of a value; either failure raises.
    helper.failures = {{"GetVideoSettings", E_FAIL}};
    EXPECT_THROW(made.SetVideoMode(3), EDVDBuilderError);
}

// The helper builds a temporary folder beside the DVD folder, named after this process, which
// takes the folder's name only when built; a failed build leaves only the helper's records, under
// the folder's name, and a build stopped from its progress leaves nothing at all.
TEST_F(DVDBuilderTest, TheFolderTakesItsNameOnlyWhenBuilt) {
    TDVDBuilder& made = Make();
    // A missing title gives 1, before the helper is called and without a "built" event.
    EXPECT_EQ(made.Build(folder.filePath("missing.mpg")), 1);
    EXPECT_TRUE(helper.log.empty());
    EXPECT_TRUE(events.events.empty());

    const std::string target = burner->Folder.toStdString();
    // The start of the temporary name: for the folder "dvd" and process 4321 it is "dvd.~4321.",
    // to which the builder adds an ending of its own.
    const std::string temporary = target + ".~" + std::to_string(::getpid()) + ".";
    struct Case {
        const char* name;
        HRESULT helperResult;
        bool stop;
        HRESULT result;
        Lines left;
    } const cases[] = {
        {"built", S_OK, false, S_OK, {"dvd"}},
        {"title missing",
         DVD_E_FILE_NOT_FOUND,
         false,
         DVD_E_FILE_NOT_FOUND,
         {"dvd.dvdauthor.log", "dvd.dvdauthor.xml"}},
        {"failed", E_FAIL, false, E_FAIL, {"dvd.dvdauthor.log", "dvd.dvdauthor.xml"}},
        {"stopped", S_OK, true, E_ABORT, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts without the output folder, so the names found afterwards can come from
        // this build alone.
        QDir(folder.filePath("out")).removeRecursively();
        helper.buildResult = c.helperResult;
        helper.log.clear();
        events.events.clear();
        Stopper stopper{&made};
        // Takes the place of the log's handler, so a stopped build records no progress line; that
        // is why the events are not compared for that row.
        if (c.stop) made.OnBuildProgress = TDVDBuildProgressEvent(&stopper, &Stopper::Progress);
        EXPECT_EQ(made.Build(mpeg), c.result);
        // The stopper ends with this round of the loop, so its handler has to be replaced before
        // then.
        events.Listen(made);
        EXPECT_EQ(made.DVDFolder(), burner->Folder);
        ASSERT_EQ(helper.log.size(), 2u);
        EXPECT_EQ(helper.log[0], "AddTitle " + mpeg.toStdString());
        EXPECT_EQ(helper.log[1].rfind("Build " + temporary, 0), 0u) << helper.log[1];
        // Together with the check of the start, the length proves an ending of exactly six
        // characters, as in "dvd.~4321.AbC123".
        EXPECT_EQ(helper.log[1].size(), std::string("Build ").size() + temporary.size() + 6);
        EXPECT_EQ(SortedNames(folder.filePath("out")), c.left);
        // The DVD's main file appears under the final name after a success and in no other row, so
        // a reader of that folder cannot meet half a DVD.
        EXPECT_EQ(QFileInfo(burner->Folder + "/VIDEO_TS/VIDEO_TS.IFO").isFile(), c.result == S_OK);
        // Everything left beside the DVD itself has to be named by BuildRecords, with full paths
        // and in this order; for a built or stopped row that is an empty list.
        QStringList records;
        for (const std::string& name : c.left)
            if (name != "dvd") records << folder.filePath("out/" + QString::fromStdString(name));
        EXPECT_EQ(made.BuildRecords(), records);
        if (!c.stop) {
            EXPECT_EQ(events.events,
                      (Lines{"build 3/10 pass 1", "built " + std::to_string(c.result)}));
        }
    }
    // A refused title raises, unlike a failed build, whose code is returned. The title object must
    // be released on that way out too, and nothing may be left on disk.
    helper.failures = {{"AddTitle", DVD_E_ACCESS_DENIED}};
    EXPECT_THROW(made.Build(mpeg), EDVDBuilderError);
    EXPECT_EQ(helper.title.refs, 0);
    EXPECT_EQ(SortedNames(folder.filePath("out")), Lines{});
}

// What a build killed half way left beside the folder (the temporary folder and the helper's
// records beside it, named after a process that no longer runs) goes with the next build of that
// folder; the records of an earlier failed build go too, telling nothing of this one.
TEST_F(DVDBuilderTest, TheNextBuildRemovesWhatAKilledOneLeft) {
    const pid_t gone = testsupport::EndedProcessId();
    ASSERT_GT(gone, 0);
    const QString left = burner->Folder + ".~" + QString::number(gone) + ".AbC123";
    ASSERT_TRUE(QDir().mkpath(left + "/VIDEO_TS"));
    // Three things a killed build leaves, all bearing the ended process's id, and one record under
    // the plain folder name as an earlier failed build would leave it.
    for (const QString& file : {left + "/VIDEO_TS/VTS_01_1.VOB", left + ".dvdauthor.log",
                                left + ".dvdauthor.xml", burner->Folder + ".dvdauthor.log"}) {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write("left");
    }
    TDVDBuilder& made = Make();
    ASSERT_EQ(made.Build(mpeg), S_OK);
    // The name list shows both at once: the new DVD is in place and every one of the four
    // leftovers is gone.
    EXPECT_EQ(SortedNames(folder.filePath("out")), Lines{"dvd"});
}

// A folder the builder made carries its mark, so building it again replaces it whole; a folder
// holding anything else (a VIDEO_TS without the mark) is never built over and stays as it was.
TEST_F(DVDBuilderTest, AFolderItBuiltIsBuiltAgainAndNoOtherIs) {
    TDVDBuilder& made = Make();
    ASSERT_EQ(made.Build(mpeg), S_OK);
    const QString mark = burner->Folder + "/" + DiscoraBuildMark;
    EXPECT_TRUE(QFileInfo(mark).isFile());
    // The answer is an error number: 0 when the folder may be built into, otherwise the reason,
    // such as ENOTEMPTY below.
    EXPECT_EQ(TDVDBuilder::CanBuildInto(burner->Folder), 0);
    // A file the helper does not write in this test. If it is gone after the second build, the
    // folder was replaced and not merely written over.
    const QString earlier = burner->Folder + "/VIDEO_TS/VTS_09_1.VOB";
    QFile written(earlier);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.close();
    ASSERT_EQ(made.Build(mpeg), S_OK);
    EXPECT_FALSE(QFileInfo::exists(earlier));
    EXPECT_TRUE(QFileInfo(burner->Folder + "/VIDEO_TS/VIDEO_TS.IFO").isFile());
    EXPECT_TRUE(QFileInfo(mark).isFile());
    EXPECT_EQ(SortedNames(folder.filePath("out")), Lines{"dvd"});

    // Without its mark the same folder counts as somebody else's, whatever it contains.
    ASSERT_TRUE(QFile::remove(mark));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.close();
    EXPECT_EQ(TDVDBuilder::CanBuildInto(burner->Folder), ENOTEMPTY);
    // The refusal is returned as a code and not raised, the foreign file survives, and no
    // temporary folder or record is left beside it.
    EXPECT_EQ(made.Build(mpeg), E_FAIL);
    EXPECT_TRUE(QFileInfo::exists(earlier));
    EXPECT_EQ(SortedNames(folder.filePath("out")), Lines{"dvd"});
}

TEST_F(DVDBuilderTest, WithoutTheFolderImageAndBurnLeaveTheBurnerAlone) {
    TDVDBuilder& made = Make();
    // Choosing the drive in the fixture has already logged calls, which would hide whether the two
    // refusals below touched the burner.
    ClearDiscoraLog();
    EXPECT_FALSE(made.CreateImage());
    EXPECT_FALSE(made.Burn());
    EXPECT_TRUE(fakediscora::Log().empty());
}

TEST_F(DVDBuilderTest, TurnsBurnerEventsIntoItsOwn) {
    struct Case {
        std::int32_t event;
        std::uint32_t user;
        std::int64_t done;
        std::int64_t total;
        std::int32_t lastResult;
        Lines expected;
    };
    // User 0 belongs to an image, 1 to a burn, and 0x100 accompanies the erase, of which just the
    // start is passed on. Halves go to the even percentage: 1 of 8 is 12.5 and gives 12, 3 of 8 is
    // 37.5 and gives 38. A total of 0 gives 0 and no division. A non-zero last result adds an
    // error after the event's own report, but before "finished"; even event 9, which reports
    // nothing itself, carries it. A code without a text, such as 999, still gives an error, with
    // empty text.
    const Case cases[] = {
        {0, 0x100, 0, 0, 0, {"erasing"}},
        {0, 1, 0, 0, 0, {"erasing"}},
        {6, 1, 0, 0, 0, {"start"}},
        {6, 0, 0, 0, 0, {}},
        {7, 1, 0, 0, 0, {"finished"}},
        {7, 0x100, 0, 0, 0, {}},
        {10, 0, 150, 300, 0, {"image 50 44"}},
        {10, 1, 1, 8, 0, {"burn 12"}},
        {10, 1, 3, 8, 0, {"burn 38"}},
        {10, 1, 5, 0, 0, {"burn 0"}},
        {10, 0x100, 1, 2, 0, {}},
        {9, 1, 0, 0, 0, {}},
        {9, 1, 0, 0, 262, {"error BurnError: Starburn write trackatonce fail"}},
        {10, 1, 1, 2, 267, {"burn 50", "error BurnError: Sstarburn device notsupport lock"}},
        {6, 1, 0, 0, 999, {"start", "error "}},
        {7, 1, 0, 0, 262, {"error BurnError: Starburn write trackatonce fail", "finished"}},
    };
    for (const Case& c : cases) {
        // A new builder for each row, because one that has reported an error keeps quiet about the
        // next until a new run begins.
        TDVDBuilder& made = Make();
        events.events.clear();
        burner->LastResult.store(c.lastResult);
        std::int64_t done = c.done;
        std::int64_t total = c.total;
        // Called on the main thread, so the events are raised before it returns and can be
        // compared at once, without delivering a queue.
        made.OnBurnerEvent(c.event, c.user, &total, &done);
        EXPECT_EQ(events.events, c.expected) << "event " << c.event << " user " << c.user;
    }
}

TEST_F(DVDBuilderTest, EachRunReportsOneBurnErrorAtMost) {
    TDVDBuilder& made = Make();
    // CreateImage below needs the built folder; without it no new run would begin and the second
    // half would test nothing.
    ASSERT_EQ(made.Build(mpeg), S_OK);
    events.events.clear();
    std::int64_t total = 2, done = 1;
    burner->LastResult.store(DiscoraWriteFailed);
    made.OnBurnerEvent(DiscoraEventProgress, kBurnUserBurn, &total, &done);
    // The same failure is still in LastResult, but this time just the progress is passed on.
    made.OnBurnerEvent(DiscoraEventProgress, kBurnUserBurn, &total, &done);
    EXPECT_EQ(events.events,
              (Lines{"burn 50", "error BurnError: Starburn write trackatonce fail", "burn 50"}));
    // A new run clears LastResult before its call: its own events report nothing stale.
    events.events.clear();
    EXPECT_TRUE(made.CreateImage());
    EXPECT_EQ(events.events, (Lines{"image 50 44"}));
    // After the new run has begun, a failure may be reported again.
    made.OnBurnerEvent(DiscoraEventProgress, kBurnUserBurn, &total, &done);
    burner->LastResult.store(DiscoraWriteFailed);
    made.OnBurnerEvent(DiscoraEventProgress, kBurnUserBurn, &total, &done);
    EXPECT_EQ(events.events.back(), "error BurnError: Starburn write trackatonce fail");
}

TEST_F(DVDBuilderTest, BurnThreadEventsArePostedAndRaisedOnTheMainThread) {
    TDVDBuilder& made = Make();
    ASSERT_EQ(made.Build(mpeg), S_OK);
    {
        std::lock_guard lock(Fake().lock);
        Fake().script.discs = {Disc{0, true, false, DiscTypeDvdPlusRw}};
        Fake().script.eraseResult = DiscoraEraseFailed;
    }
    // Approves the erase in advance, so the disc with data passes the check unasked; this fixture
    // sets no Prompt.
    burner->EraseApproved = true;
    events.events.clear();
    ASSERT_TRUE(made.Burn());
    // Waiting without running the loop keeps the events queued, so the empty list that follows
    // proves that the thread raised none itself.
    ASSERT_TRUE(WaitForBurnEnd());
    EXPECT_TRUE(events.events.empty());  // nothing raised on the burn thread
    // Delivers the queue on the main thread, in the order in which the burn thread filled it.
    QCoreApplication::sendPostedEvents();
    // The erase's failure is not reported by the burn that follows it.
    EXPECT_EQ(events.events, (Lines{"erasing", "start", "burn 50", "finished"}));
}

TEST_F(DVDBuilderTest, FreeingTheBuilderWhileTheThreadBurnsDropsItsEvents) {
    TDVDBuilder& made = Make();
    ASSERT_EQ(made.Build(mpeg), S_OK);
    {
        std::lock_guard lock(Fake().lock);
        Fake().script.discs = {Disc{0, true, false, DiscTypeDvdPlusRw}};
        // Stops the thread inside the burn call, after the erase, so that the builder can be freed
        // between two of its events.
        Fake().script.blockBurn = true;
    }
    burner->EraseApproved = true;
    events.events.clear();
    ASSERT_TRUE(made.Burn());
    ASSERT_TRUE(fakediscora::WaitForBlockedBurn());  // the erase's event is queued by now
    // One event is queued and others are still to come. Neither kind may reach the freed builder,
    // so the queued one has to be dropped and the burner unhooked.
    builder.reset();
    EXPECT_FALSE(burner->OnProgress());
    // Lets the thread finish its burn with no builder listening; the queue is delivered after its
    // end to catch anything it still posted.
    fakediscora::ReleaseBurn();
    ASSERT_TRUE(WaitForBurnEnd());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.events.empty());
}

TEST_F(DVDBuilderTest, AHandlerMayFreeTheBuilderFromItsEvent) {
    Lines seen;
    Closer closer{&builder, &seen};
    TDVDBuilder& made = Make();
    made.OnBurnError = TDVDBurnErrorEvent(&closer, &Closer::BurnError);
    // Its "other" in the result shows that the start was raised first, while the builder was still
    // alive.
    made.OnBurnStart = TDVDStepEvent(&closer, &Closer::Other);
    burner->LastResult.store(DiscoraFailed);
    std::int64_t total = 1, done = 0;
    // Goes the whole way, from the static callback through the burner to the builder. The builder
    // is freed while its own event handling is still on the stack, so it must touch none of its
    // members once the handler returns, and `made` refers to nothing from here on.
    TJQBurner::BurnerCallback(DiscoraEventStart, kBurnUserBurn, &total, &done);
    EXPECT_EQ(seen, (Lines{"other", "error BurnError: Burn result failure"}));
    EXPECT_EQ(builder, nullptr);
    EXPECT_FALSE(burner->OnProgress());
    EXPECT_EQ(helper.refs, 0);
}

TEST_F(DVDBuilderTest, TheNewestBuilderReceivesTheBurnersEvents) {
    Make();
    // Declared before the second builder, so that it is destroyed after it and the handlers never
    // point to a dead log.
    EventLog secondEvents;
    auto second = std::make_unique<TDVDBuilder>(&fakedvd::Create);
    secondEvents.Listen(*second);
    builder.reset();  // the older one goes; the newer one stays hooked
    EXPECT_TRUE(burner->OnProgress());
    std::int64_t total = 1, done = 0;
    // The burner has a single receiver. The newer builder took it over when it was made, so the
    // event arrives there and the older log stays empty.
    TJQBurner::BurnerCallback(DiscoraEventStart, kBurnUserBurn, &total, &done);
    EXPECT_EQ(secondEvents.events, (Lines{"start"}));
    EXPECT_TRUE(events.events.empty());
}

// ---- the real helper, dvdauthor and the disc library's pseudo drive ----

using testsupport::ScratchFolder;

// Gives the full path from the first folder that has the program, /usr/bin before /usr/local/bin,
// or else the bare name, which leaves the search to whoever runs it.
std::filesystem::path Tool(const std::string& name) {
    for (const char* folder : {"/usr/bin", "/usr/local/bin"})
        if (std::filesystem::exists(std::filesystem::path(folder) / name))
            return std::filesystem::path(folder) / name;
    return name;
}

class DVDBuilderOnThePseudoDrive : public vcltest::WidgetTest {
protected:
    DVDBuilderOnThePseudoDrive() {
        // Set before the test asks for the burner, so the pseudo drive is known when "Z:" is
        // chosen.
        setenv("QUELLARY_PSEUDO_DRIVE", (scratch / "disc.img").c_str(), 1);
    }
    ~DVDBuilderOnThePseudoDrive() override {
        // Frees the burner while the variable still names its drive, then clears it so that later
        // tests do not see a pseudo drive.
        FreeJQBurner();
        unsetenv("QUELLARY_PSEUDO_DRIVE");
    }

    ScratchFolder scratch;
};

TEST_F(DVDBuilderOnThePseudoDrive, BuildsTheFolderWritesItsImageAndBurnsIt) {
    const std::filesystem::path mpeg = scratch / "title.mpg";
    // Makes one second of an NTSC DVD title with a test picture and silent sound. Its 720x480
    // pixels, 30000/1001 (about 29.97) frames a second and 16:9 shape agree with the standard and
    // mode set on the builder below.
    ASSERT_EQ(testsupport::RunProgram(
                  Tool("ffmpeg"),
                  {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-f",
                   "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "1", "-target", "ntsc-dvd",
                   "-aspect", "16:9", "-y", mpeg.string()},
                  "/dev/null"),
              0);
    TJQBurner* burner = JQBurner();
    burner->SetDevice("Z:");
    const std::filesystem::path dvd = scratch / "out" / "dvd";
    burner->Folder = QString::fromStdString(dvd.string());
    burner->VolumeLabel = "HOLIDAY";
    burner->ImageFile = QString::fromStdString(dvd.string() + ".iso");
    burner->RequiredSize = 1 << 20;

    // Made without a creation function, unlike the builders above, so this one works with the real
    // helper.
    TDVDBuilder builder;
    EventLog events;
    events.Listen(builder);
    builder.SetVideoStandard(DVD_TV_NTSC);
    builder.SetVideoMode(DVD_VIDEO_WIDE_NO_PANSCAN);
    // On failure dvdauthor's own log is added to the test's message, since the returned code alone
    // does not tell what went wrong.
    ASSERT_EQ(builder.Build(QString::fromStdString(mpeg.string())), S_OK)
        << testsupport::ReadFileBytes(dvd.string() + ".dvdauthor.log");
    EXPECT_TRUE(std::filesystem::is_regular_file(dvd / "VIDEO_TS" / "VIDEO_TS.IFO"));
    // Only the DVD is left in its output folder: dvdauthor's records went with the success.
    EXPECT_TRUE(builder.BuildRecords().isEmpty());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "out"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"dvd"});
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.back(), "built 0");

    events.events.clear();
    ASSERT_TRUE(builder.CreateImage());
    EXPECT_EQ(VolumeMark(QString::fromStdString(dvd.string() + ".iso")), "CD001");
    // Writing the image must raise nothing that looks like a burn, such as "start" or "finished".
    for (const std::string& event : events.events) EXPECT_EQ(event.rfind("image ", 0), 0u) << event;

    Receiver owner;
    burner->OwnerWindow = owner.window;
    events.events.clear();
    ASSERT_TRUE(builder.Burn());
    // The end of the thread is not enough: "finished" is posted and arrives through the loop,
    // perhaps after Burning has turned false.
    ASSERT_TRUE(RunUntil([&] {
        return !burner->Burning() && !events.events.empty() && events.events.back() == "finished";
    }));
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.front(), "start");
    EXPECT_EQ(events.events.back(), "finished");
    EXPECT_TRUE(owner.messages.empty());
    // The pseudo drive's file now starts its volume like the image did, which shows that the burn
    // really wrote the disc.
    EXPECT_EQ(VolumeMark(QString::fromStdString((scratch / "disc.img").string())), "CD001");
}

// A title dvdauthor cannot read: the build fails, and dvdauthor's output and instructions stay
// beside the folder, named by the builder for the error the user sees.
TEST_F(DVDBuilderOnThePseudoDrive, AFailedBuildKeepsAndNamesDvdauthorsRecords) {
    const std::filesystem::path title = scratch / "title.mpg";
    // 4096 letters are no MPEG stream, so the file passes the check for existence and fails in
    // dvdauthor.
    testsupport::WriteFileBytes(title, std::string(4096, 'x'));
    const std::filesystem::path dvd = scratch / "dvd";
    // The slash at the end is on purpose: the records must still be named "dvd.dvdauthor.log" and
    // "dvd.dvdauthor.xml" beside the folder, and not land inside it.
    JQBurner()->Folder = QString::fromStdString(dvd.string()) + u'/';

    TDVDBuilder builder;
    ASSERT_NE(builder.Build(QString::fromStdString(title.string())), S_OK);
    const QString base = QString::fromStdString(dvd.string());
    EXPECT_EQ(builder.BuildRecords(),
              (QStringList{base + ".dvdauthor.log", base + ".dvdauthor.xml"}));
    EXPECT_NE(testsupport::ReadFileBytes(dvd.string() + ".dvdauthor.log").find("ERR:"),
              std::string::npos);
}

}  // namespace
