// The project model over the project service, on a shipped theme with generated photos: its
// flags and messages, adding (progress names, failures, cancel), saving and loading (failures,
// missing media), the listener's removal, and a load on a worker thread.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSize>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "ProjectFixture.h"
#include "core/Global.h"
#include "core/KQProj.h"
#include "core/MoxResourceLib.h"
#include "core/ProjectMgr.h"
#include "kqcontrols/LanguageMgr.h"
#include "vcl/SysUtils.h"

namespace {

using coretest::ProjectFixture;

// The tests build on one habit of the base fixture: reading Posts() gives the messages since the
// last reading and starts the count again. A bare Posts() call therefore drops what the setup
// caused, and the next reading belongs to the steps in between. ThemeProject() hands over a
// project with nothing left to count.
class KQProjTest : public ProjectFixture {
protected:
    // Adds the files before the closing items; the list as the service left it.
    ComPtr<TAddClipsParams> Add(TKQProj& project, const QStringList& files, bool* added = nullptr) {
        // The counted list is returned to the caller, so its failed files and their reasons can
        // still be read after the add has ended.
        ComPtr<TAddClipsParams> list(new TAddClipsParams(files));
        // The place is asked of the project at the call and not kept by the tests, since clips
        // added earlier push the closing items back.
        const bool done = project.AddMediaFiles(list.Get(), project.GetClosingIndex());
        // The result of the add goes out separately, because the returned list is there whether
        // the add succeeded or not.
        if (added) *added = done;
        return list;
    }
};

TEST_F(KQProjTest, ANewProjectIsUntitledUnmodifiedAndWithoutATheme) {
    TKQProj project;
    EXPECT_TRUE(project.Untitled());
    EXPECT_FALSE(project.IsModified());
    EXPECT_FALSE(project.HasTemplate());
    EXPECT_TRUE(project.IsEmpty());
    EXPECT_TRUE(project.Path().isEmpty());
    EXPECT_EQ(project.BkAudio(), nullptr);
    EXPECT_TRUE(project.GetTemplateGuid().isEmpty());
    // The service is reachable as soon as a project object exists, before a theme is opened.
    EXPECT_NE(ProjectBridge(), nullptr);
}

TEST_F(KQProjTest, OpeningAThemeMarksTheProjectAndPostsOnce) {
    TKQProj project;
    project.SetOwnerWindow(Owner());
    // Set by hand so that the false expected below can only come from OpenTemplate clearing it.
    project.SetStreamsAttached(true);
    const auto theme = ThemeNamed("Simple");
    ASSERT_TRUE(theme);
    ASSERT_TRUE(project.OpenTemplate(theme.get()));
    EXPECT_TRUE(project.HasTemplate());
    EXPECT_TRUE(project.IsModified());
    EXPECT_FALSE(project.StreamsAttached());
    // Opening a theme is a change but not a save: the project is modified and has content, yet
    // still has no file of its own.
    EXPECT_TRUE(project.Untitled());
    EXPECT_FALSE(project.IsEmpty());
    ASSERT_NE(project.BkAudio(), nullptr);
    EXPECT_EQ(project.GetTemplateGuid(), theme->GetId());
    EXPECT_EQ(project.GetTemplateName(), theme->GetName());
    // Theme, music and both streams change in one call, and the window still hears of it once.
    EXPECT_EQ(Posts(), 1);
    EXPECT_TRUE(project.GetVideoStream());
    EXPECT_TRUE(project.GetAudioStream());
}

TEST_F(KQProjTest, ARefusedThemeChangesNothing) {
    TKQProj project;
    project.SetOwnerWindow(Owner());
    EXPECT_FALSE(project.OpenTemplate(nullptr));
    // AddTemplateFolder answers with a resource object even for a folder that holds no theme, so
    // the refusal has to come from OpenTemplate and ChangeTemplate themselves, not from a null
    // pointer.
    const auto refused = ResourceLib->TemplateMgr()->AddTemplateFolder(Scratch("nothing"));
    EXPECT_FALSE(project.OpenTemplate(refused.get()));
    EXPECT_FALSE(project.ChangeTemplate(refused.get()));
    EXPECT_FALSE(project.HasTemplate());
    EXPECT_FALSE(project.IsModified());
    // Covers the three refused calls together: none of them may post.
    EXPECT_EQ(Posts(), 0);
}

TEST_F(KQProjTest, ProgressNamesTheFileJustHandledFromTheEndOfTheList) {
    const auto project = ThemeProject();
    const QStringList files = {Photo("a.png"), Photo("b.png"), Scratch("broken.png"),
                               Photo("c.png")};
    WriteText(files[2], "no picture");
    // The list is built here and not through Add, because the handler must be in place before
    // AddMediaFiles runs.
    ComPtr<TAddClipsParams> list(new TAddClipsParams(files));
    std::vector<std::tuple<int, int, QString>> progress;
    list->OnProgressEvent = [&](int index, int count, const QString& name) {
        progress.emplace_back(index, count, name);
    };
    ASSERT_TRUE(project->AddMediaFiles(list.Get(), project->GetClosingIndex()));
    // The index counts up while the names run backwards, so index i goes with files[3 - i]. Index
    // 1 names files[2], the broken picture: a refused file is reported as handled like the others,
    // and the count stays 4.
    const std::vector<std::tuple<int, int, QString>> expected = {
        {0, 4, files[3]}, {1, 4, files[2]}, {2, 4, files[1]}, {3, 4, files[0]}};
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(list->FailedFiles(), QStringList{files[2]});
    EXPECT_EQ(PictureFiles(*project), QStringList({files[0], files[1], files[3]}))
        << "the photos keep the list's order";
    EXPECT_TRUE(Storyboard(*project).last().startsWith("2 ")) << "before the closing item";
    EXPECT_TRUE(project->IsModified());
    // Four files handled and three photos added still make a single message.
    EXPECT_EQ(Posts(), 1);
}

// A mono 16-bit WAVE file of a second of silence: a sound with no picture.
QByteArray SilentWave() {
    // Writes a number lowest byte first, as RIFF fields need it. For example 8000 is 0x1F40, so
    // four bytes come out as 40 1F 00 00.
    const auto le = [](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xFF));
        return out;
    };
    // One second at 8000 samples of two bytes each gives 16000 data bytes.
    const quint32 rate = 8000, dataBytes = rate * 2;
    // The RIFF size leaves out its own tag and size field, so it is 36 header bytes plus the data:
    // 36 + 16000 = 16036. The format block is 16 bytes long and holds PCM (1), one channel, the
    // rate, 16000 bytes a second, 2 bytes a sample and 16 bits.
    return "RIFF" + le(36 + dataBytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(dataBytes, 4) +
           QByteArray(int(dataBytes), '\0');
}

// The window lists each file it could not add with why, in the user's language: the media
// library's reason or the service's own.
TEST_F(KQProjTest, RefusedFilesAreToldWithTheirReason) {
    const auto project = ThemeProject();
    QFile photo(Photo("whole.png"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    // Each row spoils a file in a different way. The cut picture is the first 60 bytes of a real
    // PNG, enough to be recognised by its signature but not to be decoded, which sets it apart
    // from the text under a .png name.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* key;
    } cases[] = {
        {"text.png", "no picture", "INF_AddRefusedNotAPicture"},
        {"cut.png", photo.read(60), "INF_AddRefusedCutShort"},
        {"notes.txt", "no media", "INF_AddRefusedNotMedia"},
        {"sound.wav", SilentWave(), "INF_AddRefusedSoundOnly"},
        {"missing.png", {}, "INF_AddRefusedMissing"},
    };
    QStringList files, expected;
    for (const auto& c : cases) {
        files << Scratch(c.name);
        // Only missing.png has a null byte array, so it alone is never written. The test is for
        // null and not for empty, which would also skip a file meant to exist with no content.
        if (!c.bytes.isNull()) WriteText(files.last(), c.bytes);
        expected << files.last() + QStringLiteral(": ") + Translate(QLatin1String(c.key));
    }
    const ComPtr<TAddClipsParams> list = Add(*project, files);
    QStringList told = list->RefusedFileTexts();
    // Both sides are sorted because the files are handled from the end of the list; only the
    // pairing of file and reason matters here.
    told.sort();
    expected.sort();
    EXPECT_EQ(told, expected);
    EXPECT_EQ(list->FailedFiles().size(), files.size());
}

// Only a change of the project marks it: a call the service answers with S_FALSE (nothing
// changed) succeeds without a mark, a refused one fails without a mark.
TEST_F(KQProjTest, OnlyAChangeOfTheProjectMarksIt) {
    // The result and the mark are kept apart because they are independent: a call may succeed and
    // leave the project unmarked.
    struct Case {
        const char* name;
        std::function<bool(TKQProj&)> call;
        bool succeeds;
        bool marks;
    };
    // Makes an add of three photos that cancels itself. With 0 the list is cancelled before the
    // add starts and nothing goes in; with 1 it is cancelled while the first file is reported, so
    // that photo stays and the project is marked. The count is captured by value, since the
    // returned function runs after this call has ended.
    const auto cancelledAdd = [this](int cancelAfter) {
        return [this, cancelAfter](TKQProj& project) {
            ComPtr<TAddClipsParams> list(
                new TAddClipsParams({Photo("a.png"), Photo("b.png"), Photo("c.png")}));
            int handled = 0;
            if (cancelAfter == 0) list->Cancel();
            // Captures by reference are enough, as both variables outlive the add. A copy of the
            // list's pointer inside the list's own handler would keep the list alive for good.
            list->OnProgressEvent = [&](int, int, const QString&) {
                // The counter is raised before the comparison, so it is at least 1 here and a
                // cancelAfter of 0 never matches.
                if (++handled == cancelAfter) list->Cancel();
            };
            return project.AddMediaFiles(list.Get(), project.GetClosingIndex());
        };
    };
    const std::vector<Case> cases = {
        {"an add cancelled after the first file", cancelledAdd(1), true, true},
        {"an add cancelled before the first file", cancelledAdd(0), true, false},
        {"an add whose files are all refused",
         [this](TKQProj& project) {
             // The add returns true even when no file was taken; what went wrong is told by the
             // list alone.
             bool added = false;
             Add(project, {Scratch("missing1.png"), Scratch("missing2.png")}, &added);
             return added;
         },
         true, false},
        {"a move onto the first place", [](TKQProj& project) { return project.MoveMarked(0); },
         true, false},
        {"the current theme again",
         [this](TKQProj& project) { return project.ChangeTemplate(ThemeNamed("Simple").get()); },
         true, false},
        {"a caption before the first item",
         [](TKQProj& project) { return project.InsertTextClip(0, 0); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own project, so a mark or a clip left by one cannot decide the next.
        const auto project = ThemeProject();
        project->SetStreamsAttached(true);
        // Opening the theme marked the project. Saving clears that mark, so one seen after the
        // call was set by the call.
        ASSERT_TRUE(project->SaveToFile(Scratch("saved.vxp")));
        Posts();
        EXPECT_EQ(c.call(*project), c.succeeds);
        EXPECT_EQ(project->IsModified(), c.marks);
        EXPECT_EQ(Posts(), c.marks ? 1 : 0);
        EXPECT_TRUE(project->StreamsAttached()) << "none of these replaces the timeline";
    }
}

TEST_F(KQProjTest, SavingClearsTheFlagWithoutAMessageAndAFailedSaveChangesNothing) {
    const auto project = ThemeProject();
    Add(*project, {Photo("a.png")});
    // This reading also empties the count, so the zero expected at the end covers the failed save
    // and the good one.
    ASSERT_EQ(Posts(), 1);
    // The folder in this path is never made, so the file cannot be created. The project must then
    // keep its mark and must not take over the path.
    const QString refused = Scratch("no-such-folder/project.vxp");
    EXPECT_FALSE(project->SaveToFile(refused));
    EXPECT_TRUE(project->IsModified());
    EXPECT_TRUE(project->Untitled());
    EXPECT_TRUE(project->Path().isEmpty());
    const QString path = Scratch("one.vxp");
    ASSERT_TRUE(project->SaveToFile(path));
    EXPECT_FALSE(project->IsModified());
    EXPECT_FALSE(project->Untitled());
    EXPECT_EQ(project->Path(), path);
    EXPECT_EQ(Posts(), 0) << "saving posts nothing";
    EXPECT_TRUE(QFileInfo::exists(path));
}

// The saved projects' board shows the picture beside each project file: the project's first
// photo; a project without one leaves no earlier picture behind.
TEST_F(KQProjTest, SavingWritesTheFirstPhotoAsTheProjectsThumbnail) {
    const QString first = Photo("first.png", 160, 90);
    // The colour is read back from the generated file, so the test needs no knowledge of how Photo
    // picks it.
    const QRgb colour = QImage(first).pixel(0, 0);
    const auto project = ThemeProject();
    Add(*project, {first, Photo("second.png", 160, 90)});
    const QString path = Scratch("pictured.vxp");
    ASSERT_TRUE(project->SaveToFile(path));
    // The format is named outright, so the check holds that the picture is a BMP whatever its file
    // is called.
    const QImage thumbnail(ProjectThumbnailPath(path), "BMP");
    ASSERT_FALSE(thumbnail.isNull());
    // The centre lies well away from the edges, where scaling could mix in a border.
    const QColor centre = thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2);
    // A difference of 8 in each channel is let through for rounding in scaling and storing: a red
    // of 200 passes from 192 to 208.
    EXPECT_LE(std::abs(centre.red() - qRed(colour)), 8) << centre.name().toStdString();
    EXPECT_LE(std::abs(centre.green() - qGreen(colour)), 8) << centre.name().toStdString();
    EXPECT_LE(std::abs(centre.blue() - qBlue(colour)), 8) << centre.name().toStdString();

    const QString bare = Scratch("bare.vxp");
    // Puts an old picture beside the project that is about to be saved. Without it the last check
    // would pass even if saving never removed anything.
    ASSERT_TRUE(QFile::copy(ProjectThumbnailPath(path), ProjectThumbnailPath(bare)));
    ASSERT_TRUE(ThemeProject()->SaveToFile(bare));
    EXPECT_FALSE(QFileInfo::exists(ProjectThumbnailPath(bare)));
}

TEST_F(KQProjTest, AReloadedProjectHasTheSameStoryboardAndIsUnmodified) {
    const auto project = ThemeProject();
    Add(*project, {Photo("a.png"), Photo("b.jpg")});
    const QString path = Scratch("round.vxp");
    ASSERT_TRUE(project->SaveToFile(path));
    Posts();

    TKQProj reopened;
    reopened.SetOwnerWindow(Owner());
    // Set beforehand to show that loading clears it, as the loaded timeline replaces the one the
    // streams belonged to.
    reopened.SetStreamsAttached(true);
    ASSERT_TRUE(reopened.LoadFromFile(path));
    // Both projects are alive at this point, so the comparison also shows that opening the second
    // leaves the first one's storyboard readable.
    EXPECT_EQ(Storyboard(reopened), Storyboard(*project));
    EXPECT_EQ(reopened.Path(), path);
    EXPECT_FALSE(reopened.Untitled());
    EXPECT_TRUE(reopened.HasTemplate());
    EXPECT_FALSE(reopened.StreamsAttached());
    EXPECT_FALSE(reopened.IsModified());
    EXPECT_TRUE(reopened.MissingItems().isEmpty());
    EXPECT_NE(reopened.BkAudio(), nullptr);
    // A load that finds all its media is no change: no mark and no message.
    EXPECT_EQ(Posts(), 0);
}

TEST_F(KQProjTest, MovedAwayMediaAreListedOnceAndLeaveTheProjectModified) {
    const auto project = ThemeProject();
    const QString photo = Photo("gone.png");
    // The same photo is placed twice with another between them, so listing it once needs a real
    // check for duplicates, not just a look at the neighbour.
    Add(*project, {photo, Photo("kept.png"), photo});
    const QString path = Scratch("missing.vxp");
    ASSERT_TRUE(project->SaveToFile(path));
    // Removed only after the save, so the project file still names it.
    ASSERT_TRUE(QFile::remove(photo));
    Posts();

    TKQProj reopened;
    reopened.SetOwnerWindow(Owner());
    ASSERT_TRUE(reopened.LoadFromFile(path));
    EXPECT_EQ(reopened.MissingItems(), QStringList{photo});
    // With media missing, the loaded project no longer equals its file. The load succeeds and
    // takes the path, but it marks the project and posts once.
    EXPECT_TRUE(reopened.IsModified());
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(reopened.Path(), path);
}

TEST_F(KQProjTest, AFailedLoadLeavesPathUntitledAndThemeAsTheyWere) {
    const QString garbage = Scratch("garbage.vxp");
    WriteText(garbage, "<not a project");
    // Two different failures must end alike: a file that exists but cannot be parsed, and one that
    // does not exist.
    for (const QString& path : {garbage, Scratch("absent.vxp")}) {
        TKQProj project;
        project.SetOwnerWindow(Owner());
        EXPECT_FALSE(project.LoadFromFile(path));
        EXPECT_TRUE(project.Untitled());
        EXPECT_TRUE(project.Path().isEmpty());
        EXPECT_FALSE(project.HasTemplate());
        EXPECT_FALSE(project.IsModified());
    }
    // A project that was saved keeps its own path after a failed load into it.
    const auto saved = ThemeProject();
    const QString path = Scratch("kept.vxp");
    ASSERT_TRUE(saved->SaveToFile(path));
    // The path and theme set before must survive, so the load may not clear them before it knows
    // the file is good.
    EXPECT_FALSE(saved->LoadFromFile(garbage));
    EXPECT_EQ(saved->Path(), path);
    EXPECT_TRUE(saved->HasTemplate());
    EXPECT_EQ(Posts(), 0);
}

// The refusal the user reads names the cause the project service found, and claims none where
// the service named none (here: no file named at all). A caption text too long to show is told
// with the time of its clip and the limit.
TEST_F(KQProjTest, ARefusedLoadIsToldByItsCauseAndOnlyByIt) {
    // The real language files are loaded so that the expected texts below are the ones a user
    // reads.
    LanguageMgr()->LoadLanguages(QStringLiteral(QUELLARY_PROGRAM_FOLDER "/Languages/*.xml"));
    ASSERT_TRUE(LanguageMgr()->SelectLanguage(QStringLiteral("ENG")));
    const QString text = Scratch("text.vxp");
    WriteText(text, "a shopping list");
    const QString wordy = Scratch("wordy.vxp");
    {
        // The block ends this project before its file is loaded again below.
        const auto project = ThemeProject();
        Add(*project, {Photo("a.png")});
        TCaptionTitle* title = nullptr;
        // Looks for the first clip with a caption title and stops there. After the loop the
        // pointer only tells whether one was found; it is not followed again.
        for (int index = 0; index < project->GetClipCount() && !title; ++index) {
            const std::unique_ptr<TKQClip> clip = project->GetClip(index);
            if (clip->CaptionPart() && clip->CaptionPart()->GetTitleCount() > 0)
                (title = clip->CaptionPart()->GetTitle(0))->PutText(QString(1 << 20, u'w'));
        }
        ASSERT_TRUE(title) << "the theme has a caption";
        // The long text of 1 << 20 = 1048576 characters can be saved; only loading holds it
        // against the limit of 65536.
        ASSERT_TRUE(project->SaveToFile(wordy));
    }
    const struct {
        QString path;
        const char* key;
        QStringList more;  // what the text names after the project
    } cases[] = {
        {text, "INF_ProjectNotXml", {}},
        {QString(), "INF_ProjectNotOpened", {}},
        {wordy, "INF_ProjectCaptionTooLong", {QStringLiteral("65536"), QStringLiteral("0:00")}},
    };
    for (const auto& c : cases) {
        TKQProj project;
        EXPECT_FALSE(project.LoadFromFile(c.path));
        const QString format = Translate(QLatin1String(c.key));
        // The format takes the project's path first, then the limit, then the clip's time. The
        // extra values may be indexed only when the row has them, hence the choice.
        const QString expected = c.more.isEmpty() ? Format(format, {c.path})
                                                  : Format(format, {c.path, c.more[0], c.more[1]});
        // Guards against a missing text, since two empty strings would compare as equal.
        EXPECT_FALSE(expected.isEmpty()) << c.key;
        EXPECT_EQ(project.LoadRefusal().toStdString(), expected.toStdString()) << c.key;
    }
}

TEST_F(KQProjTest, ALoadOnAWorkerThreadReachesTheOwnerOnlyThroughPosts) {
    const auto project = ThemeProject();
    const QString photo = Photo("gone.png");
    Add(*project, {photo});
    const QString path = Scratch("worker.vxp");
    ASSERT_TRUE(project->SaveToFile(path));
    ASSERT_TRUE(QFile::remove(photo));
    Posts();

    TKQProj reopened;
    reopened.SetOwnerWindow(Owner());
    bool loaded = false;
    std::thread worker([&] { loaded = reopened.LoadFromFile(path); });
    // The join must come before the result is read and before any ASSERT can leave the test: it
    // makes the worker's writes visible here, and destroying a thread that was not joined would
    // end the program.
    worker.join();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(reopened.MissingItems(), QStringList{photo});
    // The message for the missing photo is posted from the worker and counted here, on the test's
    // own thread.
    EXPECT_EQ(Posts(), 1);
}

TEST_F(KQProjTest, EditsMarkTheProjectOnlyWhenTheServiceTakesThem) {
    const auto project = ThemeProject();
    ASSERT_TRUE(project->SaveToFile(Scratch("edits.vxp")));
    // A caption goes only after an existing item.
    EXPECT_FALSE(project->InsertTextClip(0, 0));
    EXPECT_FALSE(project->IsModified());
    EXPECT_EQ(Posts(), 0);
    Add(*project, {Photo("a.png"), Photo("b.png")});
    const int count = project->GetClipCount();
    // Place 1 is after the first item and is accepted, while place 0 was refused above.
    EXPECT_TRUE(project->InsertTextClip(0, 1));
    EXPECT_EQ(project->GetClipCount(), count + 1);
    // Marks are cleared first, so the move and the delete act on the one clip marked next and not
    // on clips that were marked already.
    for (int index = 0; index < project->GetClipCount(); ++index)
        project->GetClip(index)->SetMarked(false);
    project->GetClip(2)->SetMarked(true);
    EXPECT_TRUE(project->MoveMarked(1));
    EXPECT_TRUE(project->DeleteMarked());
    // One message each for the add, the caption, the move and the delete. Setting marks on clips
    // posts nothing, and the refused caption was counted before.
    EXPECT_EQ(Posts(), 4);
    EXPECT_TRUE(project->IsModified());
}

TEST_F(KQProjTest, ChangingTheThemeKeepsThePhotosAndRenewsTheMusic) {
    const auto project = ThemeProject("Simple");
    const QString photo = Photo("a.png");
    Add(*project, {photo});
    Posts();
    project->SetStreamsAttached(true);
    const auto wedding = ThemeNamed("Wedding");
    ASSERT_TRUE(wedding);
    ASSERT_TRUE(project->ChangeTemplate(wedding.get()));
    EXPECT_EQ(project->GetTemplateGuid(), wedding->GetId());
    EXPECT_FALSE(project->StreamsAttached());
    ASSERT_NE(project->BkAudio(), nullptr);
    // The music must come from the new theme's folder, which shows that the old theme's track was
    // not kept.
    EXPECT_TRUE(project->BkAudio()->GetMusicFile().contains("/Wedding/"))
        << project->BkAudio()->GetMusicFile().toStdString();
    EXPECT_EQ(PictureFiles(*project), QStringList{photo});
    EXPECT_EQ(Posts(), 1);
}

TEST_F(KQProjTest, TheOutputFormatGoesToTheTimeline) {
    const auto project = ThemeProject();
    // Asks for a new stream at each call, so the size reflects the settings in force at that
    // moment. Without a stream or sample it answers an invalid size, which fails the comparison
    // instead of following a null pointer.
    const auto frameSize = [&] {
        const ComPtr<IMediaStream> stream = project->GetVideoStream();
        const MediaSample* sample = stream ? stream->GetSample() : nullptr;
        return sample ? QSize(sample->planar.width, sample->planar.height) : QSize();
    };
    project->SetVideoSettings(1, 320, 180);
    EXPECT_EQ(frameSize(), QSize(320, 180));
    project->SetDefaultVideoSettings();
    // The default must replace the 320 by 180 set before, not just fill in when nothing was set.
    EXPECT_EQ(frameSize(), QSize(640, 360));
}

TEST(AddClipsParams, AnswersItsListAndRefusesWhatItDoesNotHold) {
    ComPtr<TAddClipsParams> list(new TAddClipsParams({"/p/one.jpg", "/p/two.jpg"}));
    INT count = 0;
    EXPECT_EQ(list->GetFileCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    LPCWSTR name = nullptr;
    EXPECT_EQ(list->GetFileName(1, &name), S_OK);
    EXPECT_EQ(std::u16string(name), u"/p/two.jpg");
    // The nearest indexes outside a list of two. The name still points at the second file from the
    // call above, so the null check shows that a refusal clears it.
    for (INT index : {-1, 2}) {
        EXPECT_EQ(list->GetFileName(index, &name), E_INVALIDARG);
        EXPECT_EQ(name, nullptr);
    }
    EXPECT_EQ(list->GetFileCount(nullptr), E_POINTER);
    EXPECT_EQ(list->OnProgress(0), S_OK) << "no handler set";
    // A failure without a name is accepted and still counted, as one null string in the list.
    EXPECT_EQ(list->AddFailed(nullptr), S_OK);
    EXPECT_EQ(list->FailedFiles(), QStringList{QString()});
    // Starts at -1 so that the 0 below must have been written by the call.
    INT cancelled = -1;
    list->GetCancelled(&cancelled);
    EXPECT_EQ(cancelled, 0);
    ComPtr<IAddClipsParams> asInterface;
    EXPECT_EQ(list.As(IID_IAddClipsParams, asInterface), S_OK);
    // An interface the list does not offer must be refused, not answered with some pointer.
    ComPtr<IEventListener> other;
    EXPECT_EQ(list.As(IID_IEventListener, other), E_NOINTERFACE);
}

}  // namespace
