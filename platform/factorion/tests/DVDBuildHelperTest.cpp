// The DVD helper: the instructions it writes, dvdauthor's status lines as progress, the titles it
// refuses, the results of a build, dvdauthor's recorded output, a release during a build, and
// real dvdauthor runs on a converted DVD program stream and on an MP4 file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ConverterHarness.h"
#include "DvdauthorProgress.h"
#include "DvdauthorXml.h"
#include "base/com/Bstr.h"
#include "base/com/Guid.h"
#include "base/com/Unknown.h"
#include "factorion/DVDInterfaces.h"
#include "factorion/Factorion.h"
#include "testsupport/FakeProgram.h"
#include "testsupport/QueryAs.h"
#include "testsupport/ScratchFolder.h"

namespace {

using testsupport::QueryAs;
using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WidePath;
using testsupport::WriteFileBytes;

// The caller's callback, as the program's builder makes it: not reference-counted.
class Listener final : public IDVDBuildCallback {
public:
    // Follows the COM rule that a refused interface also clears `*out`, so a caller never keeps a
    // stale pointer beside E_NOINTERFACE. A null `out` is answered with E_POINTER before anything
    // is written.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = IsSameGuid(iid, IID_IUnknown) || IsSameGuid(iid, IID_IDVDBuildCallback) ? this
                                                                                       : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // Here and in Release the answer is a constant, since no count is kept. A Release therefore
    // never deletes the listener, which lives on a test's stack or inside ReadyHelper.
    ULONG AddRef() override { return static_cast<ULONG>(-1); }
    ULONG Release() override { return static_cast<ULONG>(-1); }
    // Runs on whichever thread reports the progress. The report is stored first, then waiters are
    // woken, then the test's hook runs, so both the hook and WaitForProgress find the report
    // already in the list. The answer goes back to the build, where E_ABORT asks it to stop.
    HRESULT Progress(INT kind, INT done, INT total, INT extra) override {
        {
            // The inner scope gives the lock up before the hook runs. The mutex is not recursive,
            // so a hook that led back into this listener while it was held would block for good.
            std::lock_guard guard(m_lock);
            m_progress.push_back({kind, done, total, extra});
        }
        m_changed.notify_all();
        // Calling an empty std::function throws, and most tests set no hook, hence the check.
        if (onProgress) onProgress();
        return progressAnswer;
    }
    // Wakes nobody, because WaitForProgress waits for progress only. The tests read the finishes
    // after Build has returned.
    HRESULT Finished(INT kind, INT value) override {
        std::lock_guard guard(m_lock);
        m_finished.push_back({kind, value});
        return S_OK;
    }

    // Hands out a copy made under the lock, so a test can go through the reports without holding
    // it while another thread may still be building.
    std::vector<std::array<INT, 4>> ProgressReports() {
        std::lock_guard guard(m_lock);
        return m_progress;
    }
    std::vector<std::array<INT, 2>> Finishes() {
        std::lock_guard guard(m_lock);
        return m_finished;
    }
    // Returns at once if a report has already come, since the condition is tested before the first
    // wait. After 60 seconds without one it answers false, so a build that never reports makes the
    // test fail instead of hang.
    bool WaitForProgress() {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(60),
                                  [&] { return !m_progress.empty(); });
    }

    // This and progressAnswer are read without the lock, so a test sets them before it starts the
    // build.
    std::function<void()> onProgress;
    HRESULT progressAnswer = S_OK;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::array<INT, 4>> m_progress;
    std::vector<std::array<INT, 2>> m_finished;
};

// Uses EXPECT because gtest's ASSERT macros return without a value and so fit only void functions.
// After a failed creation the caller gets whatever the factory left in the pointer, which starts
// out null.
ComPtr<IDVDBuildHelper> MakeHelper() {
    ComPtr<IDVDBuildHelper> helper;
    EXPECT_EQ(
        JQCreateInstance(&CLSID_DVDBuildHelper, nullptr, 0, &IID_IDVDBuildHelper, helper.PutVoid()),
        S_OK);
    return helper;
}

// Sets the helper up as the program's builder does, with the TV standard given.
void SetUpAsBuilder(IDVDBuildHelper* helper, Listener* listener, INT standard) {
    // A failed ASSERT leaves only this function and not the test that called it. The ASSERTs guard
    // the callback, the chapter interval and the two settings pointers, which are used right after
    // they are fetched.
    ASSERT_EQ(helper->SetCallback(listener), S_OK);
    ASSERT_EQ(helper->SetChapterInterval(DVD_CHAPTERS_NONE), S_OK);
    ComPtr<IDVDAudioSettings> audio;
    ASSERT_EQ(helper->GetAudioSettings(audio.Put()), S_OK);
    // Given in capitals on purpose of the check further on: the instructions written by a build
    // are expected to say "en", so the helper has to change the case.
    EXPECT_EQ(audio->SetLanguage(Bstr(u"EN").Get()), S_OK);
    EXPECT_EQ(audio->SetFormat(DVD_AUDIO_AC3), S_OK);
    EXPECT_EQ(audio->SetChannels(2), S_OK);
    EXPECT_EQ(audio->SetSampleRate(48000), S_OK);
    ComPtr<IDVDVideoSettings> video;
    ASSERT_EQ(helper->GetVideoSettings(video.Put()), S_OK);
    EXPECT_EQ(video->SetTvStandard(standard), S_OK);
    // Together with the format above, this is what the expected instructions show as aspect 16:9
    // with widescreen "nopanscan".
    EXPECT_EQ(video->SetVideoMode(DVD_VIDEO_WIDE_NO_PANSCAN), S_OK);
}

// Passes null for the title object, which the helper must accept as "not wanted": ReadyHelper
// expects S_OK from this very call.
HRESULT AddTitle(IDVDBuildHelper* helper, const std::filesystem::path& file) {
    return helper->AddTitle(Bstr(WidePath(file)).Get(), nullptr);
}

// Blocks until the build is over. The temporary Bstr lives to the end of the full expression, so
// the folder's text stays valid for the whole build.
HRESULT Build(IDVDBuildHelper* helper, const std::filesystem::path& folder) {
    return helper->Build(Bstr(WidePath(folder)).Get());
}

// A helper set up as the builder sets it up, with `title` added.
struct ReadyHelper {
    // Both members are initialised before this body runs, so the helper exists and the listener
    // can be registered. The checks are EXPECTs or sit in a called function, so a failure here is
    // recorded while the test goes on.
    explicit ReadyHelper(const std::filesystem::path& title, INT standard = DVD_TV_NTSC) {
        SetUpAsBuilder(helper.Get(), &listener, standard);
        EXPECT_EQ(AddTitle(helper.Get(), title), S_OK);
    }
    ComPtr<IDVDBuildHelper> helper = MakeHelper();
    Listener listener;
};

// dvdauthor's stand-in, found first on PATH while it lives; with an empty body there is no
// dvdauthor at all.
struct FakeDvdauthor : testsupport::FakeProgram {
    // `body` is the text of a shell script, so paths put into it need quotes of their own.
    FakeDvdauthor(const ScratchFolder& scratch, const std::string& body)
        : FakeProgram(scratch.Path(), "dvdauthor", body) {}
};

// Masks off the file type and keeps the permission bits with set-user-ID, set-group-ID and sticky.
// A file that cannot be looked up gives 0, which cannot pass for the 0600 the tests expect.
mode_t Permissions(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

// Takes away the right to read `file`; false where this process reads it anyway (root).
bool MakeUnreadable(const std::filesystem::path& file) {
    ::chmod(file.c_str(), 0);
    // The mode bits do not settle it, because a privileged process may open a file of mode 0. Only
    // a real attempt to open it tells whether the tests can count on a refusal.
    const int descriptor = ::open(file.c_str(), O_RDONLY);
    if (descriptor < 0) return true;
    ::close(descriptor);
    // The file keeps mode 0 here too. The caller has to leave out the check that depends on a
    // refusal.
    return false;
}

// Converts `seconds` of a moving pattern with a tone into `output` with the record given.
void Convert(const TEncParams& params, const std::filesystem::path& output, double seconds) {
    // The sources are declared before the conversion, so they are destroyed after it and outlive
    // its use of the raw pointers.
    auto video = convertertest::MovingPattern(160, 90, 25.0, seconds);
    auto audio = convertertest::Tone(44100, 2, seconds);
    convertertest::Conversion conversion;
    conversion.Configure(params, output, video.Get(), audio.Get());
    ASSERT_EQ(conversion.Converter()->SetRange(0.0, seconds), S_OK);
    ASSERT_EQ(conversion.Converter()->Start(), S_OK);
    // The output can be handed to dvdauthor only once the conversion has ended. As in
    // SetUpAsBuilder, a failed ASSERT ends this function alone, and the calling test goes on with
    // whatever file there is.
    ASSERT_TRUE(conversion.WaitForEnd());
    ASSERT_EQ(conversion.Finishes(), 1);
}

}  // namespace

TEST(DvdauthorXml, DescribesTheTitlesWithEscapedPathsAndTheVideoAndAudio) {
    // The first path holds all five characters that XML reserves, and the second holds a two-byte
    // UTF-8 letter that must pass through unchanged. The fields are the TV standard, channels,
    // sample rate, language and files.
    const DvdAuthoring authoring{
        DVD_TV_PAL, 2, 48000, "en", {"/tmp/a&b <\"c\">'d'.mpg", "/tmp/vid\xc3\xa9o.mpg"}};
    // The comparison covers the whole text, so spaces and line ends count too. The standard shows
    // up in the menus and in the titles, 48000 is written as "48khz", and each file gets a pgc of
    // its own inside the one titleset.
    EXPECT_EQ(DvdauthorXml(authoring),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<dvdauthor>\n"
              "  <vmgm>\n"
              "    <menus>\n"
              "      <video format=\"pal\"/>\n"
              "    </menus>\n"
              "  </vmgm>\n"
              "  <titleset>\n"
              "    <titles>\n"
              "      <video format=\"pal\" aspect=\"16:9\" widescreen=\"nopanscan\"/>\n"
              "      <audio format=\"ac3\" channels=\"2\" samplerate=\"48khz\" lang=\"en\"/>\n"
              "      <pgc>\n"
              "        <vob file=\"/tmp/a&amp;b &lt;&quot;c&quot;&gt;&apos;d&apos;.mpg\"/>\n"
              "      </pgc>\n"
              "      <pgc>\n"
              "        <vob file=\"/tmp/vid\xc3\xa9o.mpg\"/>\n"
              "      </pgc>\n"
              "    </titles>\n"
              "  </titleset>\n"
              "</dvdauthor>\n");
}

TEST(DvdauthorProgress, StatusLinesBecomeReportsAtMostEvery100Milliseconds) {
    // A line of dvdauthor's output, the time at which it is read, and the report it must give, or
    // nullopt for none. The steps share one reader, so their order and times matter.
    struct Step {
        const char* line;
        std::int64_t milliseconds;
        std::optional<DvdauthorProgress::Report> report;
    };
    // Titles of 2.5 MB: the first pass counts against 3 MB.
    const Step steps[] = {
        {"INFO: Video pts = 0.533 .. 3.536", 0, std::nullopt},
        {"STAT: VOBU 16 at 1MB, 1 PGCs", 0, DvdauthorProgress::Report{1, 3, DVD_PASS_READ}},
        {"STAT: VOBU 32 at 2MB, 1 PGCs", 99, std::nullopt},
        {"STAT: VOBU 48 at 7MB, 1 PGCs", 100, DvdauthorProgress::Report{3, 3, DVD_PASS_READ}},
        {"STAT: VOBU 48 at", 300, std::nullopt},
        {"STAT: fixing VOBU at 1MB (50/40, 125%)", 300, std::nullopt},
        {"STAT: fixing VOBU at 1MB (17/34, 47%)", 300, DvdauthorProgress::Report{17, 34, 2}},
        {"STAT: fixing VOBU at 2MB (33/34, 94%)", 350, std::nullopt},
        {"STAT: fixed 34 VOBUs", 400, DvdauthorProgress::Report{34, 34, DVD_PASS_FIX}},
        {"STAT: fixed 0 VOBUs", 600, std::nullopt},
        {"ERR:  Cannot open file", 700, std::nullopt},
    };
    // 5 * 1048576 / 2 is 2621440 bytes, which rounds up to the total of 3. The line at 7MB is
    // therefore held to 3 of 3 instead of running past the end.
    DvdauthorProgress progress(5 * (1 << 20) / 2);
    // The interval counts from the last report given, not the last line read: after the report at
    // 0 ms, 99 is too early and 100 is enough. The cut-off line and the impossible 50/40 at 300 ms
    // give nothing and use up no interval, so 17/34 at the same moment is still reported. 33/34 at
    // 350 is too early, and the closing line at 400 completes the pass.
    for (const Step& step : steps)
        EXPECT_EQ(progress.Read(step.line, step.milliseconds), step.report) << step.line;
}

TEST(DVDBuildHelper, TheFactoryMakesItWithItsSettingsAsPartsOfOneObject) {
    ComPtr<IDVDBuildHelper> helper = MakeHelper();
    ASSERT_TRUE(helper);
    ComPtr<IDVDVideoSettings> video;
    ComPtr<IDVDAudioSettings> audio;
    ASSERT_EQ(helper->GetVideoSettings(video.Put()), S_OK);
    ASSERT_EQ(helper->GetAudioSettings(audio.Put()), S_OK);
    // COM identity: the settings are interfaces of the helper itself, so the same object answers
    // for all three, and the query below gets back from the audio settings to the helper.
    EXPECT_TRUE(IsSameObject(helper.Get(), video.Get()));
    EXPECT_TRUE(IsSameObject(helper.Get(), audio.Get()));
    EXPECT_TRUE(QueryAs<IDVDBuildHelper>(audio.Get(), IID_IDVDBuildHelper));
    // A title is a separate object, so the helper must not claim its interface.
    EXPECT_FALSE(QueryAs<IDVDTitle>(helper.Get(), IID_IDVDTitle));
    EXPECT_EQ(helper->GetVideoSettings(nullptr), E_POINTER);

    struct Refusal {
        const char* name;
        HRESULT hr;
    };
    // The calls are made while this array is being filled, one after another on the same object.
    // The loop below only looks at the stored answers.
    const Refusal refusals[] = {
        {"NTSC or PAL only", video->SetTvStandard(3)},
        {"16:9 letterboxed only", video->SetVideoMode(1)},
        {"AC-3 only", audio->SetFormat(1)},
        {"no channels", audio->SetChannels(0)},
        {"nine channels", audio->SetChannels(9)},
        {"a CD's rate", audio->SetSampleRate(44100)},
        {"no language", audio->SetLanguage(nullptr)},
        {"one letter", audio->SetLanguage(Bstr(u"E").Get())},
        {"a digit", audio->SetLanguage(Bstr(u"e1").Get())},
        {"chapters every 5", helper->SetChapterInterval(5)},
        {"an unused slot", helper->Unused3()},
    };
    // Any negative HRESULT is a failure. The test asks for a refusal and leaves open which code is
    // given.
    for (const Refusal& refusal : refusals) EXPECT_LT(refusal.hr, 0) << refusal.name;
}

TEST(DVDBuildHelper, AddTitleRefusesWhatDvdauthorMustNotOpenAndAddsNothing) {
    ScratchFolder scratch;
    const std::filesystem::path good = scratch / "good.mpg";
    const std::filesystem::path piped = scratch / "good.mpg|";
    const std::filesystem::path unreadable = scratch / "locked.mpg";
    // The file whose name ends in a pipe really exists, so its refusal must come from the name and
    // not from a failed lookup.
    for (const auto& file : {good, piped, unreadable}) WriteFileBytes(file, "pack");
    const bool canLock = MakeUnreadable(unreadable);

    ComPtr<IDVDBuildHelper> helper = MakeHelper();
    Listener listener;
    helper->SetCallback(&listener);
    const char16_t loneSurrogate[] = {u'/', u't', 0xD800, u'x', 0};
    struct Case {
        const char* name;
        std::u16string path;
        HRESULT expected;
    };
    // The paths with control characters name no existing file, yet E_INVALIDARG is expected rather
    // than "not found", so the text has to be checked before the disk. A path that goes through a
    // regular file counts as not found.
    const Case cases[] = {
        {"empty", u"", E_INVALIDARG},
        {"ending in a pipe", WidePath(piped), E_INVALIDARG},
        {"a line break", WidePath(scratch / "a\nb.mpg"), E_INVALIDARG},
        {"an escape", WidePath(scratch / "a\x1b[2J.mpg"), E_INVALIDARG},
        {"a C1 control", WidePath(scratch.Path()) + u"/a\u0085.mpg", E_INVALIDARG},
        {"a lone surrogate", loneSurrogate, E_INVALIDARG},
        {"a folder", WidePath(scratch.Path()), E_INVALIDARG},
        {"missing", WidePath(scratch / "missing.mpg"), DVD_E_FILE_NOT_FOUND},
        {"under a file", WidePath(good / "x.mpg"), DVD_E_FILE_NOT_FOUND},
        {"unreadable", WidePath(unreadable), canLock ? DVD_E_ACCESS_DENIED : S_OK},
    };
    for (const Case& test : cases) {
        // Skipping matters for more than this check: the call would succeed and add a title, and
        // the build below would no longer be one without titles.
        if (test.expected == S_OK) continue;  // root reads the locked file anyway
        ComPtr<IDVDTitle> title;
        EXPECT_EQ(helper->AddTitle(Bstr(test.path).Get(), title.Put()), test.expected) << test.name;
        // A refusal must leave the caller's pointer empty, so no half-made title gets out.
        EXPECT_FALSE(title) << test.name;
    }
    EXPECT_EQ(helper->AddTitle(nullptr, nullptr), E_POINTER);
    // Nothing was added: a build has no titles.
    EXPECT_EQ(Build(helper.Get(), scratch / "DVD"), E_FAIL);
    // Exactly one finish is listed, so the refused titles above reported nothing through the
    // callback; only the build did.
    EXPECT_EQ(listener.Finishes(), (std::vector<std::array<INT, 2>>{{DVD_CALLBACK_BUILD, E_FAIL}}));

    // A relative path is taken as an absolute one.
    const std::filesystem::path current = std::filesystem::current_path();
    // The current folder belongs to the whole process. It is put back before the first ASSERT, so
    // a failure cannot leave later tests running inside the scratch folder.
    std::filesystem::current_path(scratch.Path());
    ComPtr<IDVDTitle> title;
    // No folder "sub" exists, so the system itself could not follow "sub/..". The helper has to
    // work the path out as text to arrive at the good file.
    const HRESULT added = helper->AddTitle(Bstr(u"./sub/../good.mpg").Get(), title.Put());
    std::filesystem::current_path(current);
    ASSERT_EQ(added, S_OK);
    Bstr file;
    ASSERT_EQ(title->GetFile(file.Put()), S_OK);
    EXPECT_EQ(file.Text(), WidePath(good));
}

TEST(DVDBuildHelper, BuildRecordsDvdauthorsOutputAndWritesPrivateInstructions) {
    ScratchFolder scratch;
    const std::filesystem::path title = scratch / "title one.mpg";
    WriteFileBytes(title, std::string(3000, 'p'));
    const std::filesystem::path arguments = scratch / "arguments.txt";
    FakeDvdauthor fake(scratch, "printf '%s\\n' \"$@\" > '" + arguments.string() +
                                    "'\n"
                                    "printf 'STAT: VOBU 16 at 1MB, 1 PGCs\\r' >&2\n"
                                    "printf 'INFO: reading\\n'\n"
                                    "printf 'ERR:  Cannot jump to chapter 2\\n' >&2\n"
                                    "exit 1\n");
    ReadyHelper ready(title, DVD_TV_PAL);
    IDVDBuildHelper* const helper = ready.helper.Get();
    Listener& listener = ready.listener;
    const std::filesystem::path folder = scratch / "DVD";

    // The slash at the end must be dropped. Otherwise the instructions and the log, named by
    // adding to the folder's path, would land inside the folder instead of beside it.
    EXPECT_EQ(Build(helper, scratch / "DVD/"), E_FAIL);

    const std::filesystem::path instructions = scratch / "DVD.dvdauthor.xml";
    const std::filesystem::path log = scratch / "DVD.dvdauthor.log";
    EXPECT_EQ(ReadFileBytes(arguments),
              "-o\n" + folder.string() + "\n-x\n" + instructions.string() + "\n");
    EXPECT_EQ(ReadFileBytes(instructions),
              DvdauthorXml({DVD_TV_PAL, 2, 48000, "en", {title.string()}}));
    // Both output streams end up in the one log in the order they were written, and the carriage
    // return that ends a status line is kept as it came.
    EXPECT_EQ(ReadFileBytes(log),
              "STAT: VOBU 16 at 1MB, 1 PGCs\rINFO: reading\nERR:  Cannot jump to chapter 2\n");
    EXPECT_EQ(Permissions(instructions), 0600u);
    EXPECT_EQ(Permissions(log), 0600u);
    // Of the three lines only the STAT line becomes a report: 1 MB read of a total of 1.
    EXPECT_EQ(listener.ProgressReports(),
              (std::vector<std::array<INT, 4>>{{DVD_CALLBACK_BUILD, 1, 1, DVD_PASS_READ}}));
    EXPECT_EQ(listener.Finishes(), (std::vector<std::array<INT, 2>>{{DVD_CALLBACK_BUILD, E_FAIL}}));

    // The titles were used up.
    EXPECT_EQ(Build(helper, folder), E_FAIL);
    // A build without titles still reports its end, so every one of the two calls has its finish.
    EXPECT_EQ(listener.Finishes().size(), 2u);
}

TEST(DVDBuildHelper, BuildAnswersAndReportsWhatWentWrong) {
    ScratchFolder scratch;
    struct Case {
        const char* name;
        // Changes the title after it was added; false when that cannot be arranged here.
        std::function<bool(const std::filesystem::path& title)> spoil;
        // An empty body means that no dvdauthor can be found at all.
        std::string fake;  // the body of dvdauthor's stand-in
        HRESULT expected;
    };
    // For the cases where the title stays as it is and dvdauthor is what goes wrong.
    const auto keep = [](const std::filesystem::path&) { return true; };
    const Case cases[] = {
        {"title deleted",
         [](const std::filesystem::path& title) { return std::filesystem::remove(title); },
         "exit 0\n", DVD_E_FILE_NOT_FOUND},
        {"title locked", &MakeUnreadable, "exit 0\n", DVD_E_ACCESS_DENIED},
        {"no dvdauthor", keep, "", DVD_E_FILE_NOT_FOUND},
        {"dvdauthor exits 0 without a DVD", keep, "exit 0\n", E_FAIL},
        {"dvdauthor killed", keep, "kill -9 $$\n", E_FAIL},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::filesystem::path title = scratch / "title.mpg";
        WriteFileBytes(title, "pack");
        // The title is added while it is still in order and spoiled afterwards, so the error has
        // to come from Build and not from AddTitle.
        ReadyHelper ready(title);
        IDVDBuildHelper* const helper = ready.helper.Get();
        Listener& listener = ready.listener;
        if (!test.spoil(title)) continue;  // root reads a locked file anyway
        FakeDvdauthor fake(scratch, test.fake);
        const HRESULT hr = Build(helper, scratch / "DVD");
        EXPECT_EQ(hr, test.expected);
        // The callback must get the same code that Build returns, and get it once.
        EXPECT_EQ(listener.Finishes(),
                  (std::vector<std::array<INT, 2>>{{DVD_CALLBACK_BUILD, test.expected}}));
        // The locked file keeps mode 0, and the next round could not write its title over it.
        // Removing it lets a new file be made with ordinary permissions.
        std::filesystem::remove(title);
    }
    // This helper has no titles, which alone would give E_FAIL. The codes expected below show that
    // the folder argument is checked first, and that such refusals are reported as finishes too.
    ComPtr<IDVDBuildHelper> helper = MakeHelper();
    Listener listener;
    helper->SetCallback(&listener);
    EXPECT_EQ(helper->Build(nullptr), E_POINTER);
    EXPECT_EQ(helper->Build(Bstr(u"DVD\u0007").Get()), E_INVALIDARG);
    EXPECT_EQ(listener.Finishes(),
              (std::vector<std::array<INT, 2>>{{DVD_CALLBACK_BUILD, E_POINTER},
                                               {DVD_CALLBACK_BUILD, E_INVALIDARG}}));
}

// Releasing the helper during a build, from the callback or from another thread, or answering
// its progress with E_ABORT stops the build: dvdauthor is killed and reaped and the build answers
// E_ABORT, which only a helper that was not released reports as the build's end. dvdauthor runs
// in a process group of its own, so a terminal's Ctrl-C or hang-up reaches only the caller.
TEST(DVDBuildHelper, ReleasingItOrAnsweringAbortDuringABuildKillsAndReapsDvdauthor) {
    enum class Stop { ReleasedByTheCallback, ReleasedByAnotherThread, AnsweredAbort };
    for (const Stop stop :
         {Stop::ReleasedByTheCallback, Stop::ReleasedByAnotherThread, Stop::AnsweredAbort}) {
        SCOPED_TRACE(static_cast<int>(stop));
        ScratchFolder scratch;
        const std::filesystem::path title = scratch / "title.mpg";
        WriteFileBytes(title, "pack");
        const std::filesystem::path pidFile = scratch / "pid";
        // Its process id and its process group's.
        FakeDvdauthor fake(scratch, "echo $$ $(cut -d' ' -f5 /proc/$$/stat) > '" +
                                        pidFile.string() +
                                        "'\n"
                                        "printf 'STAT: VOBU 1 at 0MB, 1 PGCs\\r' >&2\n"
                                        "exec sleep 600\n");
        ReadyHelper ready(title);
        IDVDBuildHelper* const helper = ready.helper.Get();
        Listener& listener = ready.listener;
        // Written by the building thread in one of the cases. It is read only after the join,
        // which orders the two accesses.
        HRESULT hr = S_OK;
        if (stop == Stop::ReleasedByAnotherThread) {
            std::thread building([&] { hr = Build(helper, scratch / "DVD"); });
            // Waiting for a report makes sure the build is running and dvdauthor has started. The
            // answer is checked after the join, because leaving early with the thread unjoined
            // would end the whole process.
            const bool reported = listener.WaitForProgress();
            // The second call is refused while the first goes on. It reports no finish either, as
            // the list is expected to be empty in this case.
            EXPECT_EQ(Build(helper, scratch / "second"), E_FAIL) << "one build at a time";
            // Gives up the test's reference while the other thread is still inside Build through
            // the raw pointer. The build must notice, stop dvdauthor and still return its answer
            // to that thread.
            ready.helper.Reset();
            building.join();
            EXPECT_TRUE(reported);
        } else {
            // Both ways act from inside Progress, on the thread that called Build, and are set
            // before the build starts.
            if (stop == Stop::ReleasedByTheCallback)
                listener.onProgress = [&] { ready.helper.Reset(); };
            else
                listener.progressAnswer = E_ABORT;
            hr = Build(helper, scratch / "DVD");
        }
        EXPECT_EQ(hr, E_ABORT);
        using Finishes = std::vector<std::array<INT, 2>>;
        const Finishes reported =
            stop == Stop::AnsweredAbort ? Finishes{{DVD_CALLBACK_BUILD, E_ABORT}} : Finishes{};
        EXPECT_EQ(listener.Finishes(), reported);
        const std::string ids = ReadFileBytes(pidFile);
        const pid_t child = static_cast<pid_t>(std::stol(ids));
        // A process group takes the id of its leader, so two equal numbers, such as "812 812",
        // show that dvdauthor leads a group of its own. The text from the space on is parsed as
        // the second number, since stol skips leading blanks.
        EXPECT_EQ(std::stol(ids.substr(ids.find(' '))), child) << ids;
        // Neither running nor left as a zombie.
        EXPECT_EQ(::kill(child, 0), -1);
        // Signal 0 delivers nothing and only asks whether the process exists. A killed child that
        // nobody had waited for would still be found, so ESRCH proves the reaping as well.
        EXPECT_EQ(errno, ESRCH);
    }
}

TEST(DVDBuildHelper, DvdauthorAuthorsAConvertedProgramStream) {
    ScratchFolder scratch;
    const std::filesystem::path mpeg = scratch / "movie.mpg";
    // The record's NTSC norm has to agree with the standard ReadyHelper sets by default.
    Convert(convertertest::DvdRecord(ENC_NORM_NTSC), mpeg, 2.0);
    ReadyHelper ready(mpeg);
    IDVDBuildHelper* const helper = ready.helper.Get();
    Listener& listener = ready.listener;
    const std::filesystem::path folder = scratch / "DVD";
    // The folder exists before the build, so an empty output folder must be accepted.
    std::filesystem::create_directories(folder);

    // On a failure dvdauthor's own output is printed with it; the log is read only in that case.
    ASSERT_EQ(Build(helper, folder), S_OK) << ReadFileBytes(scratch / "DVD.dvdauthor.log");

    for (const char* file : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / "VIDEO_TS" / file)) << file;
    // The instructions and dvdauthor's output went with the success: the output folder holds the
    // title and the DVD only.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"DVD", "movie.mpg"}));
    EXPECT_EQ(listener.Finishes(), (std::vector<std::array<INT, 2>>{{DVD_CALLBACK_BUILD, S_OK}}));
    const auto reports = listener.ProgressReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front()[3], DVD_PASS_READ);
    // The total may differ between the passes, so each report is held against its own total.
    for (const auto& report : reports) {
        EXPECT_EQ(report[0], DVD_CALLBACK_BUILD);
        EXPECT_GE(report[1], 0);
        EXPECT_LE(report[1], report[2]);
    }
}

TEST(DVDBuildHelper, DvdauthorRefusesAnMp4AndTheBuildFails) {
    ScratchFolder scratch;
    const std::filesystem::path mp4 = scratch / "movie.mp4";
    Convert(convertertest::Record("AVC ", "H264", "AAC ", 160, 90, 25.0, 44100, 2), mp4, 1.0);
    // ReadyHelper expects AddTitle to accept the MP4, since the helper does not judge the format.
    // The refusal comes from dvdauthor during the build.
    ReadyHelper ready(mp4);
    IDVDBuildHelper* const helper = ready.helper.Get();
    Listener& listener = ready.listener;

    EXPECT_EQ(Build(helper, scratch / "DVD"), E_FAIL);

    EXPECT_EQ(listener.Finishes(), (std::vector<std::array<INT, 2>>{{DVD_CALLBACK_BUILD, E_FAIL}}));
    // A failure keeps what tells why.
    EXPECT_NE(ReadFileBytes(scratch / "DVD.dvdauthor.log").find("ERR:"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "DVD.dvdauthor.xml"));
}
