// The make page over a real project of the Simple theme and the fake player engine: adding media
// (at the insertion index, with failures, cancelled, with a raising bridge), the project's answers
// while media are added, the selection following playback, the bounded wait for a seek report,
// muting, a refused music file, next without clips and the editor hooks.
#include "MakePageFixture.h"

#include "ErrorListAnswer.h"

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "TestMedia.h"
#include "core/Global.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQProcessForm.h"
#include "kqcontrols/KQSkinButton.h"
#include "vcl/Dialogs.h"
#include "vcl/Dispatcher.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/Thread.h"

namespace maketest {
namespace {

using shelltest::AnswerErrorList;

TEST_F(MakePageTest, AddedPhotosGoAfterTheFirstCellWhenItIsSelected) {
    OpenProject({Photo(QStringLiteral("old.png"))});
    const QStringList before = CellFiles();
    SelectOnly(0);
    const QStringList photos{Photo(QStringLiteral("a.png")), Photo(QStringLiteral("b.jpg"))};
    page->AddMediaFiles(photos);

    QStringList expected = before;
    expected.insert(1, photos[1]);
    expected.insert(1, photos[0]);
    EXPECT_EQ(CellFiles(), expected);
    EXPECT_TRUE(host->Enabled());
    EXPECT_EQ(ProcessWindow(), nullptr);
}

TEST_F(MakePageTest, FilesTheProjectRefusesAreListedAndTheOthersAdded) {
    OpenProject({});
    const int cells = Board()->Count();
    const QString bad = Scratch(QStringLiteral("bad.png"));
    WriteText(bad, "not a picture");
    QStringList listed;
    AnswerErrorList(listed);
    page->AddMediaFiles({Photo(QStringLiteral("good.png")), bad});

    EXPECT_EQ(Board()->Count(), cells + 1);
    EXPECT_EQ(listed, QStringList{bad + QStringLiteral(": ") +
                                  Translate(QStringLiteral("INF_AddRefusedNotAPicture"))})
        << "each refused file is listed with why";
    EXPECT_TRUE(host->Enabled());
}

// Add Media takes every name its dialog answers, also the typed ones its list did not pick: the
// files it can take are added, and the others are listed with why, in the person's language.
TEST_F(MakePageTest, AddMediaAddsEveryNameAnsweredAndListsThoseItCannotTakeWithWhy) {
    OpenProject({});
    const QString gone = Scratch(QStringLiteral("gone.jpg"));
    const QString folder = Scratch(QStringLiteral("holiday"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* language : {"ENG", "DEU"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(SelectLanguage(QLatin1String(language)));
        const int cells = Board()->Count();
        const QString photo = Photo(QStringLiteral("%1.png").arg(QLatin1String(language)));
        SetFileDialogRunner([&](const TFileDialogRequest&) {
            return TFileDialogAnswer{true, {gone, photo, folder}, 0};
        });
        QStringList listed;
        AnswerErrorList(listed);
        page->actAddMediaExecute(nullptr);
        SetFileDialogRunner({});

        EXPECT_EQ(Board()->Count(), cells + 1);
        EXPECT_TRUE(CellFiles().contains(photo));
        listed.sort();  // the service walks the files from the last
        EXPECT_EQ(listed, QStringList({gone + QStringLiteral(": ") +
                                           Translate(QStringLiteral("INF_AddRefusedMissing")),
                                       folder + QStringLiteral(": ") +
                                           Translate(QStringLiteral("INF_AddRefusedFolder"))}));
    }
    ASSERT_TRUE(SelectLanguage(QStringLiteral("ENG")));
}

TEST_F(MakePageTest, ClosingTheProgressWindowCancelsTheAdd) {
    OpenProject({});
    const QStringList before = CellFiles();
    page->MediaAdder = [](TKQProj& target, IAddClipsParams* files, int index) {
        TThread::Synchronize(nullptr, [] { ProcessWindow()->btnCancel->Click(); });
        INT cancelled = 0;
        for (int i = 0; i < 2000 && !cancelled; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            files->GetCancelled(&cancelled);
        }
        return target.AddMediaFiles(files, index);
    };
    page->AddMediaFiles({Photo(QStringLiteral("a.png")), Photo(QStringLiteral("b.png"))});

    EXPECT_EQ(CellFiles(), before);
    EXPECT_TRUE(host->Enabled());
    EXPECT_EQ(ProcessWindow(), nullptr);
}

TEST_F(MakePageTest, ARaisingBridgeLeavesTheWindowEnabled) {
    OpenProject({});
    page->MediaAdder = [](TKQProj&, IAddClipsParams*, int) -> bool {
        throw std::runtime_error("bridge failed");
    };
    EXPECT_THROW(page->AddMediaFiles({Photo(QStringLiteral("a.png"))}), std::runtime_error);
    EXPECT_TRUE(host->Enabled());
    EXPECT_EQ(ProcessWindow(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(MakePageTest, TheProjectAnswersTheItemsAddedSoFarDuringProgress) {
    project = ThemeProject();
    const int index = project->GetClosingIndex();
    const int before = project->GetClipCount();
    const QStringList photos{Photo(QStringLiteral("1.png")), Photo(QStringLiteral("2.png")),
                             Photo(QStringLiteral("3.png"))};
    ComPtr<TAddClipsParams> files(new TAddClipsParams(photos));
    QStringList seen;
    files->OnProgressEvent = [&](int, int, const QString&) {
        QStringList added;
        const int count = project->GetClipCount();
        for (int i = index; i < index + count - before; ++i)
            added << project->GetClip(i)->GetSourceFile();
        seen << added.join(u',');
    };
    ASSERT_TRUE(project->AddMediaFiles(files.Get(), index));
    // The list is walked from its end, each file inserted at the index.
    EXPECT_EQ(seen, QStringList({photos[2], photos[1] + u',' + photos[2], photos.join(u',')}));
}

TEST_F(MakePageTest, PlaybackSelectsTheCellItShowsWithoutSeekingBack) {
    OpenProject({Photo(QStringLiteral("a.png")), Photo(QStringLiteral("b.png"))});
    ASSERT_GE(Board()->Count(), 3);
    const LONGLONG target = Board()->Clips(2)->Clip->GetPreviewTime();
    ASSERT_GT(target, Board()->Clips(1)->Clip->GetPreviewTime());
    const std::size_t seeks = engine->seeks.size();

    // 30 ms before the cell's time: the page looks 40 ms ahead.
    page->SyncSelectionToPosition(nullptr, double(target) / 1000.0 - 0.03, 0.0);
    Deliver();

    EXPECT_EQ(Board()->SelectedIndex(), 2);
    EXPECT_EQ(engine->seeks.size(), seeks);
    EXPECT_TRUE(Board()->Clips(2)->Clip->IsMarked());
}

// The page's own seeks (the project shown, the media editor closed, the music changed) hand the
// frame to the engine's thread instead of waiting for it.
TEST_F(MakePageTest, ShowingAProjectSeeksWithoutWaitingForTheFrame) {
    OpenProject({Photo(QStringLiteral("a.png"))});
    ASSERT_FALSE(engine->seekFlags.empty());
    EXPECT_EQ(engine->seekFlags.back(), PLAYER_SEEK_SCRUB);
    engine->seekFlags.clear();
    page->SetProject(project.get());
    EXPECT_EQ(engine->seekFlags, std::vector<INT>{PLAYER_SEEK_SCRUB}) << "the page shown again";
}

TEST_F(MakePageTest, ASelectionChangeStopsWaitingForAPlayerThatNeverReports) {
    OpenProject({Photo(QStringLiteral("a.png"))});
    engine->failing = true;
    const std::size_t seeks = engine->seeks.size();
    SelectOnly(1);
    // The seek was asked for; the page came back although no report followed.
    EXPECT_EQ(engine->seeks.size(), seeks + 1);
    EXPECT_EQ(Board()->SelectedIndex(), 1);
}

TEST_F(MakePageTest, MuteSwitchesAVideoBetweenSilentAndFullVolume) {
    testmedia::VideoSpec spec;
    spec.withSound = true;
    spec.frames = 25;
    const QString video = Scratch(QStringLiteral("clip.mp4"));
    ASSERT_EQ(testmedia::WriteVideo(video.toStdString(), spec), "");
    OpenProject({video});
    const int cell = int(CellFiles().indexOf(video));
    ASSERT_GT(cell, 0);
    SelectOnly(cell);
    TAudioClip* audio = Board()->Clips(cell)->Clip->AudioPart();
    ASSERT_NE(audio, nullptr);
    audio->SetVolume(0);

    page->actMute->Execute();
    EXPECT_EQ(audio->GetVolume(), 100);
    page->actMute->Execute();
    EXPECT_EQ(audio->GetVolume(), 0);
    EXPECT_TRUE(project->IsModified());
}

TEST_F(MakePageTest, ARefusedMusicFileLeavesTheMusicAsItWas) {
    OpenProject({});
    ASSERT_NE(project->BkAudio(), nullptr);
    const QString music = project->BkAudio()->GetMusicFile();
    const QString bad = Scratch(QStringLiteral("noise.mp3"));
    WriteText(bad, "not a sound");
    SetFileDialogRunner([bad](const TFileDialogRequest&) {
        TFileDialogAnswer answer;
        answer.accepted = true;
        answer.files = {bad};
        return answer;
    });
    QueueMessageBoxAnswer(IDOK);
    page->btnLocalMusicClick(nullptr);
    SetFileDialogRunner({});

    ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
    EXPECT_EQ(AnsweredMessageBoxes().front().Text, Translate(QStringLiteral("INF_InvalidAudio")));
    EXPECT_EQ(project->BkAudio()->GetMusicFile(), music);
}

// The make page's file dialogs say what they are for, in the language.
TEST_F(MakePageTest, TheMediaAndMusicDialogsAreTitledByTheirPurposeInEachLanguage) {
    OpenProject({});
    QStringList titles;
    SetFileDialogRunner([&titles](const TFileDialogRequest& request) {
        titles << request.title;
        return TFileDialogAnswer{};
    });
    for (const char* language : {"ENG", "DEU"}) {
        ASSERT_TRUE(SelectLanguage(QLatin1String(language)));
        page->actAddMediaExecute(nullptr);
        page->btnLocalMusicClick(nullptr);
    }
    SetFileDialogRunner({});
    ASSERT_TRUE(SelectLanguage(QStringLiteral("ENG")));
    EXPECT_EQ(titles, QStringList({QStringLiteral("Add Media"), QStringLiteral("Choose Music"),
                                   QStringLiteral("Medien hinzuf\u00fcgen"),
                                   QStringLiteral("Musik ausw\u00e4hlen")}));
}

// Add Media and Choose Music open in the person's pictures and music folders, or in the folder
// last chosen from, when they exist, else in the home folder; opening them makes no folder.
TEST_F(MakePageTest, TheMediaAndMusicDialogsOpenInFoldersThatExistAndMakeNone) {
    OpenProject({});
    QStringList folders;
    SetFileDialogRunner([&folders](const TFileDialogRequest& request) {
        folders << request.initialDir;
        return TFileDialogAnswer{};
    });
    const auto openBoth = [this, &folders] {
        folders.clear();
        page->actAddMediaExecute(nullptr);
        page->btnLocalMusicClick(nullptr);
        return folders;
    };
    const QString home = QDir::homePath() + u'/';
    ASSERT_TRUE(home.startsWith(Scratch(QString()))) << "the test's own home";
    EXPECT_EQ(openBoth(), QStringList({home, home}));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("Pictures")));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("Music")));

    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Pictures")));
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Music")));
    EXPECT_EQ(openBoth(),
              QStringList({home + QStringLiteral("Pictures/"), home + QStringLiteral("Music/")}));

    const QString chosen = home + QStringLiteral("chosen/");
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("chosen")));
    App->PathMgr->SetMediaPath(chosen);
    App->PathMgr->SetMusicPath(chosen);
    EXPECT_EQ(openBoth(), QStringList({chosen, chosen}));
    ASSERT_TRUE(QDir(chosen).removeRecursively());
    ASSERT_TRUE(QDir(home + QStringLiteral("Pictures")).removeRecursively());
    EXPECT_EQ(openBoth(), QStringList({home, home + QStringLiteral("Music/")}));
    EXPECT_FALSE(QFileInfo::exists(chosen));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("Pictures")));
    SetFileDialogRunner({});
}

// The music pop-up in both languages: each button's caption keeps clear of the button's edges,
// and the volume label reads against the pop-up's face.
TEST_F(MakePageTest, TheMusicPopupsTextsFitTheirButtonsAndTheVolumeLabelReads) {
    constexpr int kPadding = 8;
    // The pop-up shows on the window, whose own text is light for its dark bands.
    host->Font()->SetColor(clWhite);
    OpenProject({});
    for (const char* language : {"ENG", "DEU"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(SelectLanguage(QLatin1String(language)));
        TranslateForm(page.data());
        page->ShowMusicPanel();
        Deliver();
        ASSERT_TRUE(page->pnlEditMusic->Visible());
        // Painted as a person sees it; the buttons keep where their captions went.
        const QImage face = page->pnlEditMusic->grab().toImage();
        for (TKQSkinButton* button : {page->btnDefaultMusic, page->btnLocalMusic}) {
            const TRect caption = button->LastCaptionRect();
            EXPECT_GT(caption.right, caption.left);
            EXPECT_GE(caption.left, kPadding) << button->Caption().toStdString();
            EXPECT_LE(caption.right, button->Width() - kPadding) << button->Caption().toStdString();
        }
        // The face beside the label, where no text is drawn.
        TKQLabel* label = page->lblVolume;
        const QColor back = face.pixelColor(label->Left() - 3, label->Top() + label->Height() / 2);
        const TColor faceColour = TColor(RGB(back.red(), back.green(), back.blue()));
        EXPECT_TRUE(label->Enabled());
        EXPECT_GE(ContrastRatio(label->Font()->Color(), faceColour), 4.5)
            << "face " << back.name().toStdString();
    }
}

// A caption cell shows its caption's text at the program's text size: light letters at least
// 7 pixels high on a dark band across the bottom of its picture, left of the caption flag.
TEST_F(MakePageTest, ACaptionCellShowsItsTextAtTheProgramsTextSize) {
    OpenProject({});
    ASSERT_GT(Board()->Count(), 0);
    TQuelClip* cell = Board()->Clips(0);
    ASSERT_TRUE(cell->Clip && cell->Clip->CaptionPart());
    ASSERT_FALSE(cell->Clip->CaptionPart()->AllTextsEmpty());
    const QImage board = Board()->grab().toImage();
    const TRect thumb = TQuelClip::ThumbRect();
    const QRect band(cell->Left() + thumb.left, cell->Top() + thumb.bottom - 16,
                     thumb.right - thumb.left - 16, 16);
    QRect ink;
    int dark = 0;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            const int grey = qGray(board.pixel(x, y));
            if (grey > 200) ink |= QRect(x, y, 1, 1);
            dark += grey < 60;
        }
    }
    EXPECT_GT(dark, band.width() * band.height() / 2);
    EXPECT_GE(ink.height(), 7);
    EXPECT_GE(ink.width(), 30);
}

TEST_F(MakePageTest, NextWithoutClipsAsksForMedia) {
    project = std::make_unique<TKQProj>();
    page->SetProject(project.get());
    ASSERT_EQ(Board()->Count(), 0);
    QueueMessageBoxAnswer(IDOK);
    page->btnNextClick(nullptr);
    ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
    EXPECT_EQ(AnsweredMessageBoxes().front().Text, Translate(QStringLiteral("INF_ProjIsEmpty")));
}

TEST_F(MakePageTest, EditingWaitsForTheEditorsAndShowsTheVideoAgainWhenOneRaises) {
    const QString photo = Photo(QStringLiteral("a.png"));
    OpenProject({photo});
    const int cell = int(CellFiles().indexOf(photo));
    ASSERT_GT(cell, 0);
    SelectOnly(cell);
    page->actEdit->Update();
    page->actAddText->Update();
    EXPECT_FALSE(page->actEdit->Enabled());
    EXPECT_FALSE(page->actAddText->Enabled());

    QList<TKQClip*> edited;
    page->Editors.ShowTextEditor = [](TfraPlayer*, TKQClip*, TQuelBoard*, int, int, int) {};
    page->actEdit->Update();
    page->actAddText->Update();
    EXPECT_FALSE(page->actEdit->Enabled()) << "until both editors are there";
    EXPECT_FALSE(page->actAddText->Enabled());
    bool changes = false;
    page->Editors.ShowMediaEditor = [&](TQuelBoard*, TKQClip* clip) {
        edited << clip;
        return changes;
    };
    page->actEdit->Update();
    page->actAddText->Update();
    EXPECT_TRUE(page->actEdit->Enabled());
    EXPECT_TRUE(page->actAddText->Enabled());
    // The project is marked only when the editor changed a clip.
    ASSERT_TRUE(project->SaveToFile(Scratch(QStringLiteral("edited.vxp"))));
    page->actEdit->Execute();
    EXPECT_EQ(edited, QList<TKQClip*>{Board()->Clips(cell)->Clip});
    EXPECT_FALSE(project->IsModified()) << "an editor closed without an edit";
    changes = true;
    page->actEdit->Execute();
    EXPECT_TRUE(project->IsModified());

    page->Editors.ShowMediaEditor = [](TQuelBoard*, TKQClip*) -> bool {
        throw std::runtime_error("editor failed");
    };
    EXPECT_THROW(page->actEdit->Execute(), std::runtime_error);
    EXPECT_TRUE(page->Player()->pnlPlayView->Visible());
    EXPECT_FALSE(page->Player()->imgFrame->Visible());
}

}  // namespace
}  // namespace maketest
