// The media editor over a project of the Simple theme on the make page's storyboard, its player
// on the fake engine: the strip's thumbnail sizes, committing a trimmed video (the group
// re-applied, usage events only on change), effects, reset, the rotation gate, a dialog that
// raises and a video whose duration reads 0. Over the player engine itself: what the preview
// and the strip show after rows of edits in any order.

// Ahead of the toolkit's headers, whose FrameRect function would hide the record of that name.
#include "overlet/OverletInterfaces.h"

#include "MakePageFixture.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestMedia.h"
#include "core/KQClip.h"
#include "core/KQResource.h"
#include "core/Notifications.h"
#include "core/ResourceItem.h"
#include "enginor/EngineInterfaces.h"
#include "factorion/FactorionLoader.h"
#include "fxomat/EffectInterfaces.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQPhotoView.h"
#include "kqcontrols/KQRadioButton.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinEngine.h"
#include "make/ClipThumbs.h"
#include "make/EditMedia.h"
#include "pixara/Pixara.h"
#include "player/MediaPlayer.h"
#include "vcl/SysUtils.h"
#include "vcl/VideoWindow.h"
#include "vcl/VideoWindowHost.h"
#include "views/ResView.h"

namespace maketest {
namespace {

class EditMediaTest : public MakePageTest {
protected:
    void SetUp() override {
        MakePageTest::SetUp();
        editorEngine = ComPtr<FakeEngine>(new FakeEngine());
    }
    void TearDown() override {
        SetMediaEditorRunner({});
        editorEngine.Reset();
        MakePageTest::TearDown();
    }

    // A 20-second video (64 x 48, 5 frames a second) in the scratch folder.
    QString Video(bool withSound = false) {
        testmedia::VideoSpec spec;
        spec.withSound = withSound;
        spec.width = 64;
        spec.height = 48;
        spec.framesPerSecond = 5;
        spec.frames = 100;
        spec.keyFrameInterval = 5;
        const QString video = Scratch(QStringLiteral("clip.mp4"));
        EXPECT_EQ(testmedia::WriteVideo(video.toStdString(), spec), "");
        return video;
    }
    // The project with these files, and the clip of `file` (null when it has none).
    TKQClip* OpenWith(const QStringList& files, const QString& file) {
        OpenProject(files);
        return CellClip(file);
    }
    TKQClip* CellClip(const QString& file) {
        const int cell = int(CellFiles().indexOf(file));
        return cell > 0 ? Board()->Clips(cell)->Clip : nullptr;
    }
    // Runs the editor on `clip` with `act` as its modal part; the fake engine reports the
    // duration (seconds) given. Usage events go to `events`.
    bool RunEditor(TKQClip* clip, double duration, const std::function<int(TfrmEditMedia&)>& act) {
        editorEngine->duration = duration;
        SetMediaEditorRunner([&](TfrmEditMedia& dialog) {
            dialog.ReportUsage = [this](const QString& name) { events << name; };
            return act(dialog);
        });
        FakeEngine::Next() = editorEngine.Get();
        struct TNoMoreFake {
            ~TNoMoreFake() { FakeEngine::Next() = nullptr; }
        } noMoreFake;
        return ShowMediaEditor(Board(), clip);
    }
    // The clip's caption given a text, as the caption editor leaves it, and its thumbnail rebuilt.
    static void GiveCaption(TKQClip* clip, const QString& text) {
        TCaptionClip* caption = clip->CaptionPart();
        ASSERT_TRUE(caption && caption->GetTitleCount() > 0);
        caption->GetTitle(0)->PutText(text);
        clip->RefreshThumbnail();
    }
    static QString CaptionText(TKQClip* clip) {
        TCaptionClip* caption = clip->CaptionPart();
        return caption && caption->GetTitleCount() > 0 ? caption->GetTitle(0)->GetText()
                                                       : QString();
    }
    static std::pair<LONGLONG, LONGLONG> Trims(TKQClip* clip) {
        LONGLONG in = -1;
        LONGLONG out = -1;
        clip->EngineClip()->GetTrimIn(&in);
        clip->EngineClip()->GetTrimOut(&out);
        return {in, out};
    }
    static ComPtr<IVideoClipProcessor> ProcessorOf(TKQClip* clip) {
        ComPtr<IVideoClipProcessor> processor;
        clip->EngineClip()->QueryInterface(IID_IVideoClipProcessor, processor.PutVoid());
        return processor;
    }
    static TCropRect CropOf(TKQClip* clip) {
        TCropRect rect;
        ProcessorOf(clip)->GetCropRect(&rect.Left, &rect.Top, &rect.Right, &rect.Bottom);
        return rect;
    }
    static QString EffectName(TKQClip* clip) {
        ComPtr<IClipCaption> caption;
        ComPtr<IEffectResource> effect;
        clip->EngineClip()->QueryInterface(IID_IClipCaption, caption.PutVoid());
        if (!caption || FAILED(caption->GetEffect(effect.Put())) || !effect) return {};
        return TResourceBase(effect.Get()).GetName();
    }

    ComPtr<FakeEngine> editorEngine;
    QStringList events;
};

TEST_F(EditMediaTest, TheStripsThumbnailsShrinkWithTheNumberOfClipsAndStayInOneRow) {
    struct Case {
        int clips;
        int width;
        int height;
    };
    for (const Case c : {Case{4, 166, 98}, Case{5, 137, 82}, Case{6, 135, 81}, Case{9, 135, 81}}) {
        OpenProject({});
        int media = 0;
        for (int i = 0; i < Board()->Count(); ++i) {
            const INT type = Board()->Clips(i)->Clip->GetMediaType();
            media += type == CLIP_VIDEO || type == CLIP_PICTURE;
        }
        ASSERT_LE(media, c.clips);
        QStringList photos;
        for (int i = media; i < c.clips; ++i) photos << Photo(QStringLiteral("p%1.png").arg(i));
        OpenProject(photos);
        TKQClip* clip = CellClip(photos.value(0));
        ASSERT_NE(clip, nullptr);
        RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
            EXPECT_EQ(dialog.pvMedia->Items()->Count(), c.clips);
            EXPECT_EQ(dialog.pvMedia->ThumbWidth(), c.width) << c.clips;
            EXPECT_EQ(dialog.pvMedia->ThumbHeight(), c.height) << c.clips;
            EXPECT_TRUE(dialog.pvMedia->Selected()) << "the edited clip is selected";
            // One row, whole, that scrolls sideways: no row below it is cut by the strip's edge.
            const int client = dialog.pvMedia->ClientHeight();
            for (int i = 0; i < c.clips; ++i) {
                const TRect item = dialog.pvMedia->ItemRect(i, drBounds);
                EXPECT_EQ(item.top, dialog.pvMedia->ItemRect(0, drBounds).top) << i;
                EXPECT_LE(item.bottom, client) << i << " of " << c.clips;
            }
            return mrCancel;
        });
    }
}

// The editor reports a change exactly when it left a clip edited, whether it closed with OK or
// with Esc (edits go straight into the clips): opening a clip and closing is no change, nor is
// a crop cancelled or left open, whatever crop the clip had from an earlier editor. Every clip's
// caption, which the editor puts aside while it is open, is back however it closes.
TEST_F(EditMediaTest, OnlyAnEditIsReportedAsAChangeHoweverTheEditorCloses) {
    const QString photo = Photo(QStringLiteral("a.png"), 96, 64);
    const QString video = Video(true);
    const auto cropDragged = [](TfrmEditMedia& dialog) {
        dialog.btnCrop->Click();
        TMPVCroper* croper = dialog.Player()->Croper();
        croper->BeginDrag();
        croper->ResizeBy(7, -20, -10);
        croper->EndDrag();
    };
    const auto cropCancelled = [cropDragged](TfrmEditMedia& dialog) {
        cropDragged(dialog);
        dialog.btnCancelCrop->Click();
    };
    const auto cropDone = [cropDragged](TfrmEditMedia& dialog) {
        cropDragged(dialog);
        dialog.btnApplyCrop->Click();
    };
    struct Case {
        const char* name;
        bool onVideo;
        std::function<void(TfrmEditMedia&)> edit;
        int closing;
        bool changed;
        // Made in an editor closed with OK before the one looked at.
        std::function<void(TfrmEditMedia&)> earlier = {};
    };
    const std::vector<Case> cases = {
        {"a photo closed with Esc", false, {}, mrCancel, false},
        {"a photo closed with OK", false, {}, mrOk, false},
        {"a video closed with Esc", true, {}, mrCancel, false},
        {"a video closed with OK", true, {}, mrOk, false},
        {"a turned photo closed with Esc", false,
         [](TfrmEditMedia& dialog) { dialog.btnRotationR->Click(); }, mrCancel, true},
        {"an effect closed with Esc", false,
         [](TfrmEditMedia& dialog) { dialog.rvEffect->Items(1)->SetSelected(true); }, mrCancel,
         true},
        {"a moved cut closed with Esc", true,
         [](TfrmEditMedia& dialog) {
             dialog.vtbProgress->SetCutStartPos(dialog.vtbProgress->Max() / 4);
         },
         mrCancel, true},
        {"a crop closed with Esc", false, cropDone, mrCancel, true},
        {"a cancelled crop closed with Esc", false, cropCancelled, mrCancel, false},
        {"a crop left open closed with Esc", false, cropDragged, mrCancel, false},
        {"a cancelled crop of a video closed with OK", true, cropCancelled, mrOk, false},
        {"a cropped photo's cancelled crop closed with Esc", false, cropCancelled, mrCancel, false,
         cropDone},
        {"a cropped photo's cancelled crop closed with OK", false, cropCancelled, mrOk, false,
         cropDone},
        {"a cropped photo's crop left open closed with Esc", false, cropDragged, mrCancel, false,
         cropDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKQClip* clip = OpenWith({photo, video}, c.onVideo ? video : photo);
        TKQClip* other = CellClip(c.onVideo ? photo : video);
        ASSERT_NE(clip, nullptr);
        ASSERT_NE(other, nullptr);
        GiveCaption(clip, QStringLiteral("Summer at the lake"));
        GiveCaption(other, QStringLiteral("The jetty"));
        const double duration = double(clip->GetDuration()) / 1000.0;
        if (c.earlier) {
            RunEditor(clip, duration, [&](TfrmEditMedia& dialog) {
                c.earlier(dialog);
                dialog.btnOk->Click();
                return dialog.ModalResult();
            });
        }
        const TClipEdits before = EditsOf(clip);
        const bool changed = RunEditor(clip, duration, [&](TfrmEditMedia& dialog) {
            if (c.edit) c.edit(dialog);
            if (c.closing == mrOk) dialog.btnOk->Click();
            return c.closing;
        });
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(EditsOf(clip) != before, c.changed);
        EXPECT_EQ(CaptionText(clip), QStringLiteral("Summer at the lake"));
        EXPECT_EQ(CaptionText(other), QStringLiteral("The jetty"));
    }
}

// Enter closes the editor as its OK and Esc as Cancel wherever the focus is (where the editor
// puts it when it shows, the effect grid, the strip); the keys reach the focused control as the
// keyboard gives them.
TEST_F(EditMediaTest, EnterAndEscCloseTheEditorAsOkAndCancelWhereverTheFocusIs) {
    const QString photo = Photo(QStringLiteral("a.png"), 96, 64);
    const std::pair<const char*, std::function<TWinControl*(TfrmEditMedia&)>> places[] = {
        {"as shown", [](TfrmEditMedia&) -> TWinControl* { return nullptr; }},
        {"the effects", [](TfrmEditMedia& d) -> TWinControl* { return d.rvEffect; }},
        {"the strip", [](TfrmEditMedia& d) -> TWinControl* { return d.pvMedia; }},
    };
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_Return, mrOk}, {Qt::Key_Escape, mrCancel}};
    for (const auto& [where, place] : places) {
        for (const auto& [key, expected] : keys) {
            SCOPED_TRACE(std::string(where) + (key == Qt::Key_Return ? " Enter" : " Esc"));
            TKQClip* clip = OpenWith({photo}, photo);
            ASSERT_NE(clip, nullptr);
            int result = mrNone;
            RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
                QTimer::singleShot(0, [&] {
                    QApplication::setActiveWindow(&dialog);
                    if (TWinControl* control = place(dialog)) control->SetFocus();
                    QWidget* focused = QApplication::focusWidget();
                    QTest::keyClick(focused && focused->window() == &dialog ? focused : &dialog,
                                    key);
                    if (dialog.ModalResult() == mrNone) dialog.SetModalResult(mrAbort);
                });
                result = dialog.ShowModal();
                return result;
            });
            EXPECT_EQ(result, expected);
        }
    }
}

TEST_F(EditMediaTest, OkTrimsTheVideoFromTheCutAndTheGroupKeepsTheSlotLength) {
    const QString video = Video();
    TKQClip* clip = OpenWith({video}, video);
    ASSERT_NE(clip, nullptr);
    const LONGLONG slot = clip->GetSlotLength();
    const LONGLONG length = clip->GetDuration();
    ASSERT_GT(length, slot + 4000);
    const double duration = double(length) / 1000.0;
    int cutStart = 0;
    int max = 0;
    const bool ok = RunEditor(clip, duration, [&](TfrmEditMedia& dialog) {
        EXPECT_EQ(Trims(clip), std::make_pair(LONGLONG(0), length)) << "the whole source";
        TKQVideoTrackBar* bar = dialog.vtbProgress;
        max = bar->Max();
        EXPECT_EQ(bar->CutStartPos(), 0);
        EXPECT_NEAR(bar->CutEndPos(), double(slot) / double(length) * max, 1.0);
        // The start dragged a quarter along: the end follows at the slot's length.
        bar->SetCutStartPos(max / 4);
        cutStart = bar->CutStartPos();
        EXPECT_EQ(cutStart, max / 4);
        EXPECT_NEAR(bar->CutEndPos() - cutStart, double(slot) / double(length) * max, 1.0);
        // The start cannot pass the slot's length before the end (the bar moves the start no
        // further than the end at each step).
        for (int step = 0; step < 8; ++step) bar->SetCutStartPos(max);
        EXPECT_NEAR(bar->CutStartPos(), double(length - slot) / double(length) * max, 1.0);
        bar->SetCutStartPos(cutStart);
        dialog.btnOk->Click();
        return dialog.ModalResult();
    });
    EXPECT_TRUE(ok);
    const auto [in, out] = Trims(clip);
    ASSERT_GT(max, 0);
    EXPECT_NEAR(double(in), double(cutStart) / max * double(length), 1.0);
    EXPECT_EQ(out - in, slot);
    EXPECT_EQ(events, QStringList{QStringLiteral("trim1")});

    events.clear();
    RunEditor(clip, duration, [](TfrmEditMedia&) { return mrCancel; });
    EXPECT_EQ(Trims(clip), std::make_pair(in, out)) << "an unchanged cut keeps the trims";
    EXPECT_TRUE(events.isEmpty());
}

// A cut mark dragged by the mouse takes the bar's position along: the time shows the mark's
// and the preview seeks to its frame, for either mark. Play plays the cut: from its start when
// the position lies outside it, and it stops at its end, back at its start.
TEST_F(EditMediaTest, TheTrimBarShowsTheDraggedMarkAndPlayPlaysTheCut) {
    const QString video = Video();
    TKQClip* clip = OpenWith({video}, video);
    ASSERT_NE(clip, nullptr);
    const double duration = double(clip->GetDuration()) / 1000.0;
    const auto check = [&](TfrmEditMedia& dialog) {
        dialog.Show();
        Deliver();
        TKQVideoTrackBar* bar = dialog.vtbProgress;
        const auto secondsAt = [&](int position) { return position * duration / bar->Max(); };
        // The mark gripped in its middle and dragged until its middle is at `share` of the bar.
        // The bar has no window of its own: its mouse comes from its parent, where it sits at its
        // Left and Top.
        QWidget* parent = bar->Parent();
        const QPoint offset(bar->Left(), bar->Top());
        const auto drag = [&](TCutPointer mark, double share) {
            const TRect rect = mark == cpCutStart ? bar->GetCutStartRect() : bar->GetCutEndRect();
            const QPoint from((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
            const QPoint to(int(share * bar->Width()), from.y());
            QTest::mousePress(parent, Qt::LeftButton, {}, offset + from);
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(parent, offset + from + (to - from) * step / 4);
            QTest::mouseRelease(parent, Qt::LeftButton, {}, offset + to);
            Deliver();
        };
        for (const auto& [mark, share] :
             {std::pair{cpCutEnd, 0.6}, {cpCutStart, 0.5}, {cpCutEnd, 0.7}}) {
            SCOPED_TRACE(std::string(mark == cpCutStart ? "start " : "end ") +
                         std::to_string(share));
            drag(mark, share);
            const int at = mark == cpCutStart ? bar->CutStartPos() : bar->CutEndPos();
            EXPECT_NEAR(at, share * bar->Max(), 0.05 * bar->Max()) << "the mark follows";
            EXPECT_EQ(bar->Position(), at);
            EXPECT_EQ(
                dialog.lblDisplay->Caption().toStdString(),
                (FormatSeconds(secondsAt(at)) + QStringLiteral(" / ") + FormatSeconds(duration))
                    .toStdString());
            ASSERT_FALSE(editorEngine->seeks.empty());
            EXPECT_NEAR(editorEngine->seeks.back(), secondsAt(at), 0.01) << "the mark's frame";
        }
        const int cutStart = bar->CutStartPos();
        const int cutEnd = bar->CutEndPos();
        ASSERT_LT(cutStart, cutEnd);
        ASSERT_LT(cutEnd, bar->Max());

        // The position at the cut's end: Play starts at its start.
        editorEngine->calls.clear();
        dialog.btnPlay->Click();
        ASSERT_TRUE(dialog.Player()->IsPlaying());
        ASSERT_GE(editorEngine->calls.size(), 2u);
        EXPECT_EQ(editorEngine->calls.back(), "Play");
        EXPECT_NEAR(editorEngine->seeks.back(), secondsAt(cutStart), 0.01);
        EXPECT_EQ(bar->Position(), cutStart);
        // Inside the cut it plays on; at the cut's end it stops, back at the cut's start.
        dialog.Player()->OnPosition(nullptr, secondsAt(cutEnd) - 0.5, duration);
        EXPECT_TRUE(dialog.Player()->IsPlaying());
        dialog.Player()->OnPosition(nullptr, secondsAt(cutEnd) + 0.05, duration);
        EXPECT_FALSE(dialog.Player()->IsPlaying());
        EXPECT_EQ(bar->Position(), cutStart);
        EXPECT_NEAR(editorEngine->seeks.back(), secondsAt(cutStart), 0.01);
        EXPECT_EQ(
            dialog.lblDisplay->Caption().toStdString(),
            (FormatSeconds(secondsAt(cutStart)) + QStringLiteral(" / ") + FormatSeconds(duration))
                .toStdString());
    };
    RunEditor(clip, duration, [&](TfrmEditMedia& dialog) {
        check(dialog);
        return int(mrCancel);
    });
}

TEST_F(EditMediaTest, ADialogThatRaisesLeavesTheVideoAtItsSlotWithItsCaption) {
    const QString video = Video();
    TKQClip* clip = OpenWith({video}, video);
    ASSERT_NE(clip, nullptr);
    GiveCaption(clip, QStringLiteral("The jetty"));
    const auto before = Trims(clip);
    EXPECT_THROW(RunEditor(clip, double(clip->GetDuration()) / 1000.0,
                           [&](TfrmEditMedia&) -> int {
                               EXPECT_EQ(Trims(clip).second, clip->GetDuration());
                               EXPECT_EQ(CaptionText(clip), QString()) << "put aside";
                               throw std::runtime_error("lost");
                           }),
                 std::runtime_error);
    EXPECT_EQ(Trims(clip), before);
    EXPECT_EQ(CaptionText(clip), QStringLiteral("The jetty"));
}

TEST_F(EditMediaTest, AVideoWhoseDurationReadsZeroKeepsTheWholeBar) {
    const QString video = Video();
    TKQClip* clip = OpenWith({video}, video);
    ASSERT_NE(clip, nullptr);
    const auto before = Trims(clip);
    RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
        TKQVideoTrackBar* bar = dialog.vtbProgress;
        EXPECT_EQ(bar->CutStartPos(), 0);
        EXPECT_EQ(bar->CutEndPos(), bar->Max());
        bar->SetCutEndPos(bar->Max() / 2);
        EXPECT_EQ(bar->CutStartPos(), 0) << "the trim rule does nothing";
        dialog.Player()->OnPosition(nullptr, 3.0, 0.0);
        return mrCancel;
    });
    EXPECT_EQ(Trims(clip).second - Trims(clip).first, before.second - before.first);
}

TEST_F(EditMediaTest, TheBarSeeksWithoutWaitingForTheFrame) {
    const QString video = Video();
    TKQClip* clip = OpenWith({video}, video);
    ASSERT_NE(clip, nullptr);
    RunEditor(clip, double(clip->GetDuration()) / 1000.0, [&](TfrmEditMedia& dialog) {
        EXPECT_EQ(editorEngine->seekFlags, std::vector<INT>{PLAYER_SEEK_SCRUB})
            << "loading the clip shows its first frame";
        // The bar moved by the user, as its change handler hears it.
        dialog.vtbProgress->SetPosition(dialog.vtbProgress->Max() / 2);
        dialog.vtbProgressChange(dialog.vtbProgress);
        EXPECT_EQ(editorEngine->seekFlags.size(), 2u);
        EXPECT_EQ(editorEngine->seekFlags.back(), PLAYER_SEEK_SCRUB);
        EXPECT_NEAR(editorEngine->seeks.back(), dialog.Duration() / 2, 0.2);
        dialog.btnStop->Click();
        EXPECT_EQ(editorEngine->seekFlags.back(), 0) << "Stop seeks back to 0 and waits";
        return mrCancel;
    });
}

// The effect grid names each effect in the program's language, after "None".
TEST_F(EditMediaTest, TheEffectsAreNamedInTheLanguage) {
    const QString photo = Photo(QStringLiteral("a.png"));
    TKQClip* clip = OpenWith({photo}, photo);
    ASSERT_NE(clip, nullptr);
    const QStringList german{"Graustufen", "Sepia",    "Weichzeichnen", "Schärfen",
                             "Aufhellen",  "Vignette", "Alter Film",    "Blendlicht"};
    const QStringList english{"Greyscale", "Sepia",    "Soften",   "Sharpen",
                              "Brighten",  "Vignette", "Old film", "Glare"};
    for (const auto& [language, names] : {std::pair{"DEU", german}, {"ENG", english}}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(SelectLanguage(QLatin1String(language)));
        RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
            QStringList shown;
            for (int i = 1; i < dialog.rvEffect->Count(); ++i)
                shown << dialog.rvEffect->Items(i)->Caption();
            EXPECT_EQ(shown.join(u'|').toStdString(), names.join(u'|').toStdString());
            return mrCancel;
        });
    }
}

TEST_F(EditMediaTest, EffectsApplyByNameAndNoneRemovesThem) {
    const QString photo = Photo(QStringLiteral("a.png"));
    TKQClip* clip = OpenWith({photo}, photo);
    ASSERT_NE(clip, nullptr);
    QString applied;
    RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
        EXPECT_GT(dialog.rvEffect->Count(), 2);
        EXPECT_EQ(dialog.NoneItem()->Caption(), Translate(QStringLiteral("INF_None")));
        EXPECT_TRUE(dialog.NoneItem()->Selected());
        dialog.rvEffect->Items(2)->SetSelected(true);
        applied = EffectName(clip);
        EXPECT_FALSE(applied.isEmpty());
        dialog.ApplyEffectItem(dialog.rvEffect->Items(2));
        EXPECT_EQ(EffectName(clip), applied) << "the same name changes nothing";
        return mrOk;
    });
    EXPECT_EQ(EffectName(clip), applied);
    EXPECT_EQ(events, QStringList{QStringLiteral("effect1")});

    events.clear();
    RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
        EXPECT_TRUE(dialog.rvEffect->Items(2)->Selected()) << "the clip's effect is selected";
        dialog.NoneItem()->SetSelected(true);
        EXPECT_EQ(EffectName(clip), QString());
        return mrOk;
    });
    EXPECT_EQ(events, QStringList{QStringLiteral("effect1")});
}

// The selected effect's caption reads as chosen, not as greyed out: it stands out from the
// grid's white as clearly as text must, in a colour of its own.
TEST_F(EditMediaTest, TheSelectedEffectsCaptionReadsAsSelected) {
    const QString photo = Photo(QStringLiteral("a.png"));
    TKQClip* clip = OpenWith({photo}, photo);
    ASSERT_NE(clip, nullptr);
    RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
        const TItemParams* params = dialog.rvEffect->ItemParams();
        EXPECT_GE(ContrastRatio(params->ActiveColor(), dialog.pnlEffect->Color()), 4.5);
        EXPECT_NE(ColorToRGB(params->ActiveColor()), ColorToRGB(params->Font()->Color()));
        return mrCancel;
    });
}

TEST_F(EditMediaTest, ResetAsksThenClearsTheOrientationCropAndEffect) {
    const QString photo = Photo(QStringLiteral("a.png"), 96, 64);
    TKQClip* clip = OpenWith({photo}, photo);
    ASSERT_NE(clip, nullptr);
    SetConfirmResetEffect(true);
    RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
        dialog.ChangeOrientation(ocRotateAnticlockwise);
        dialog.ChangeOrientation(ocFlipHorizontal);
        dialog.rvEffect->Items(1)->SetSelected(true);
        const ClipOrientation turned = dialog.Orientation();
        EXPECT_NE(turned, ClipOrientation{});

        QueueMessageBoxAnswer(IDNO);
        dialog.btnReset->Click();
        EXPECT_EQ(dialog.Orientation(), turned) << "No keeps everything";

        QueueMessageBoxAnswer(IDYES);
        dialog.btnReset->Click();
        EXPECT_EQ(AnsweredMessageBoxes().size(), 2);
        EXPECT_EQ(AnsweredMessageBoxes().back().Text,
                  Translate(QStringLiteral("INF_ResetAllOperation")));
        EXPECT_EQ(dialog.Orientation(), ClipOrientation{});
        EXPECT_EQ(dialog.CropChoice(), TfrmEditMedia::cc4x3);
        EXPECT_TRUE(dialog.DisplayCrop().IsEmpty());
        EXPECT_EQ(EffectName(clip), QString());
        EXPECT_TRUE(dialog.NoneItem()->Selected());
        return mrOk;
    });
    EXPECT_TRUE(GetConfirmResetEffect()) << "Yes with the box left unticked asks again";
}

TEST_F(EditMediaTest, ARotationWithinHalfASecondOfThePreviousIsIgnored) {
    const QString photo = Photo(QStringLiteral("a.png"), 96, 64);
    TKQClip* clip = OpenWith({photo}, photo);
    ASSERT_NE(clip, nullptr);
    RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
        TfrmEditMedia::Clock::time_point now{};
        dialog.Now = [&now] { return now; };
        IClip* engine = clip->EngineClip();
        engine->SetIntAttribute(u"CropRatio", TfrmEditMedia::cc4x3);
        engine->SetIntAttribute(u"left", 10);
        engine->SetIntAttribute(u"top", 20);
        engine->SetIntAttribute(u"right", 50);
        engine->SetIntAttribute(u"bottom", 40);
        dialog.btnRotationL->Click();
        EXPECT_EQ(dialog.Orientation(), (ClipOrientation{90, 0}));
        // The 96 x 64 picture turned shows 64 x 96; the crop turns with it.
        EXPECT_EQ(dialog.DisplayCrop(), (TCropRect{20, 46, 40, 86}));
        EXPECT_EQ(dialog.CropChoice(), TfrmEditMedia::ccCustomize);
        now += std::chrono::milliseconds(499);
        dialog.btnRotationL->Click();
        EXPECT_EQ(dialog.Orientation(), (ClipOrientation{90, 0})) << "too soon";
        dialog.btnHorzFlip->Click();
        EXPECT_EQ(dialog.Orientation(), (ClipOrientation{270, 2})) << "flips are not gated";
        now += std::chrono::milliseconds(1);
        dialog.btnRotationR->Click();
        EXPECT_EQ(dialog.Orientation(), (ClipOrientation{270, 2}.Changed(ocRotateClockwise)));
        return mrCancel;
    });
}

TEST_F(EditMediaTest, SixteenByNineHoldsWhileEachHandleDragsAndDoneCropsTheSource) {
    const QString photo = Photo(QStringLiteral("a.png"), 320, 200);
    TKQClip* clip = OpenWith({photo}, photo);
    ASSERT_NE(clip, nullptr);
    const bool ok = RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
        dialog.btnCrop->Click();
        TMPVCroper* croper = dialog.Player()->Croper();
        EXPECT_TRUE(croper->Visible());
        EXPECT_TRUE(dialog.StateOf(clip)->CropEditing);
        EXPECT_FALSE(dialog.btnRotationL->Enabled()) << "the tools wait while cropping";
        EXPECT_TRUE(dialog.btnApplyCrop->Visible());
        dialog.rb16x9->Click();
        EXPECT_EQ(dialog.CropChoice(), TfrmEditMedia::cc16x9);
        for (int handle = 0; handle < 8; ++handle) {
            croper->BeginDrag();
            croper->ResizeBy(handle, handle % 2 ? -9 : 7, handle < 4 ? 11 : -6);
            croper->EndDrag();
            const TMPVCropRect crop = croper->GetCropRect();
            EXPECT_NEAR(double(crop.Width) / crop.Height, 16.0 / 9.0, 0.05) << handle;
            const TCropRect display = dialog.DisplayCrop();
            EXPECT_EQ(display.Width(), crop.Width) << "the display rectangle follows";
        }
        const TCropRect display = dialog.DisplayCrop();
        dialog.btnApplyCrop->Click();
        EXPECT_FALSE(dialog.StateOf(clip)->CropEditing);
        EXPECT_TRUE(dialog.StateOf(clip)->Cropped);
        EXPECT_TRUE(dialog.btnRotationL->Enabled());
        EXPECT_FALSE(dialog.pnlCrop->Visible());
        EXPECT_EQ(CropOf(clip), display) << "unturned, the display is the source";
        return mrOk;
    });
    EXPECT_TRUE(ok);
    const TCropRect kept = CropOf(clip);
    EXPECT_NEAR(double(kept.Width()) / kept.Height(), 16.0 / 9.0, 0.05);
}

TEST_F(EditMediaTest, CancelAndNoCropLeaveTheWholePictureAndTheEffectComesBack) {
    const QString photo = Photo(QStringLiteral("a.png"), 320, 200);
    TKQClip* clip = OpenWith({photo}, photo);
    ASSERT_NE(clip, nullptr);
    RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
        dialog.rvEffect->Items(1)->SetSelected(true);
        const QString effect = EffectName(clip);
        EXPECT_FALSE(effect.isEmpty());
        dialog.btnCrop->Click();
        EXPECT_EQ(EffectName(clip), QString()) << "cropping shows the picture without effect";
        dialog.btnCancelCrop->Click();
        EXPECT_FALSE(dialog.StateOf(clip)->CropEditing);
        EXPECT_FALSE(dialog.Player()->Croper()->Visible());
        EXPECT_FALSE(dialog.btnCancelCrop->Visible());
        EXPECT_EQ(EffectName(clip), effect) << "cancelling the crop brings the effect back";

        dialog.btnCrop->Click();
        dialog.rbNoCrop->Click();
        EXPECT_FALSE(dialog.StateOf(clip)->CropEditing);
        EXPECT_FALSE(dialog.Player()->Croper()->Visible());
        EXPECT_EQ(EffectName(clip), effect) << "leaving the crop brings the effect back";
        EXPECT_EQ(CropOf(clip), (TCropRect{0, 0, 320, 200}));
        return mrOk;
    });
}

TEST_F(EditMediaTest, AnotherClipOfTheStripIsLoadedAfterTheCurrentOneIsCommitted) {
    const QString first = Photo(QStringLiteral("a.png"), 320, 200);
    const QString second = Photo(QStringLiteral("b.png"), 200, 320);
    OpenProject({first, second});
    TKQClip* one = CellClip(first);
    TKQClip* two = CellClip(second);
    ASSERT_TRUE(one && two);
    RunEditor(one, 0.0, [&](TfrmEditMedia& dialog) {
        dialog.rvEffect->Items(1)->SetSelected(true);
        dialog.btnCrop->Click();
        EXPECT_TRUE(events.isEmpty());
        TKQPhotoItem* other = nullptr;
        for (int i = 0; i < dialog.pvMedia->Items()->Count(); ++i) {
            auto* item = static_cast<TKQPhotoItem*>(dialog.pvMedia->Items()->GetItem(i));
            if (Board()->Clips(int(item->UserData()))->Clip == two) other = item;
        }
        EXPECT_NE(other, nullptr);
        if (!other) return int(mrCancel);
        other->SetSelected(true);
        EXPECT_EQ(dialog.CurrentClip(), two);
        EXPECT_TRUE(dialog.StateOf(two)->CropEditing) << "crop mode carries over";
        EXPECT_EQ(events, QStringList{QStringLiteral("effect1")})
            << "the first clip's effect was committed";
        return mrCancel;
    });
}

TEST_F(EditMediaTest, OkWritesTheCropOfAClipStillCroppingAndCancelGivesTheSavedCropBack) {
    const QString photo = Photo(QStringLiteral("a.png"), 320, 200);
    TKQClip* clip = OpenWith({photo}, photo);
    ASSERT_NE(clip, nullptr);
    const auto crop = [&] { return CropOf(clip); };
    const auto dragCorner = [](TfrmEditMedia& dialog) {
        TMPVCroper* croper = dialog.Player()->Croper();
        croper->BeginDrag();
        croper->ResizeBy(7, -40, -30);
        croper->EndDrag();
    };
    RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
        dialog.btnCrop->Click();
        dragCorner(dialog);
        dialog.btnApplyCrop->Click();
        return mrOk;
    });
    const TCropRect saved = crop();
    ASSERT_LT(saved.Width(), 320);

    RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
        dialog.btnCrop->Click();
        EXPECT_EQ(crop(), (TCropRect{0, 0, 320, 200})) << "cropping shows the whole picture";
        dragCorner(dialog);
        return mrCancel;
    });
    EXPECT_EQ(crop(), saved);

    TCropRect display;
    RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
        dialog.btnCrop->Click();
        dragCorner(dialog);
        display = dialog.DisplayCrop();
        dialog.btnOk->Click();
        return dialog.ModalResult();
    });
    EXPECT_EQ(crop(), display);
    EXPECT_NE(crop(), saved);
}

TEST_F(EditMediaTest, TheVolumeBarSetsTheSoundOfAVideoThatHasOne) {
    const QString video = Video(true);
    TKQClip* clip = OpenWith({video}, video);
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->AudioPart(), nullptr);
    clip->AudioPart()->SetVolume(80);
    RunEditor(clip, double(clip->GetDuration()) / 1000.0, [&](TfrmEditMedia& dialog) {
        EXPECT_TRUE(dialog.vtbVolume->Enabled());
        EXPECT_EQ(dialog.vtbVolume->Position(), 80);
        dialog.vtbVolume->SetPosition(30);
        EXPECT_EQ(clip->AudioPart()->GetVolume(), 30);
        EXPECT_EQ(dialog.vtbVolume->Hint(),
                  Format(Translate(QStringLiteral("INF_Volume")), {30}) + u'%');
        return mrOk;
    });
    EXPECT_EQ(clip->AudioPart()->GetVolume(), 30);
}

// The editor over the player engine itself (the null sound output), its view a window of the
// program's window host: what it shows is looked at as a person sees it, in the window's picture
// as the last paint left it.
class EditMediaShownTest : public EditMediaTest {
protected:
    void SetUp() override {
        EditMediaTest::SetUp();
        setenv("QUELLARY_AUDIO", "null", 1);
        SetFactorionWindowHost(&windowHost);
        // The page's own player keeps its fake engine; the editor's is made by the factory.
        TMediaPlayer::SetObjectFactory(nullptr);
    }
    void TearDown() override {
        EditMediaTest::TearDown();
        SetFactorionWindowHost(nullptr);
        unsetenv("QUELLARY_AUDIO");
    }

    // A 240 x 160 photo whose quarters differ in colour, with a white mark in the top-left
    // one: every turn, flip, crop and effect shows in it.
    QString QuarteredPhoto() const {
        QImage image(240, 160, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(0, 0, 120, 80, QColor(220, 40, 40));
        painter.fillRect(120, 0, 120, 80, QColor(40, 200, 60));
        painter.fillRect(0, 80, 120, 80, QColor(40, 70, 220));
        painter.fillRect(120, 80, 120, 80, QColor(230, 210, 40));
        painter.fillRect(12, 12, 48, 24, Qt::white);
        painter.end();
        const QString path = Scratch(QStringLiteral("quarters.png"));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Waits for what the last edit started: the frame the player's engine draws (a command that
    // waits is answered after every one before it), the thumbnails being rebuilt (bounded) and
    // the paints of both.
    void Settle(TfrmEditMedia& dialog) {
        dialog.Player()->GetDuration();
        SettleThumbnails();
    }
    void SettleThumbnails() {
        for (int i = 0; i < 2000 && !page->Thumbs()->Idle(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Deliver();
        Deliver();
    }
    // The thumbnail the storyboard shows for the clip.
    static QImage StoryboardThumbnail(TKQClip* clip) {
        TBitmap* thumbnail = clip->Thumbnail();
        if (!thumbnail || thumbnail->Empty()) return {};
        QImage image(thumbnail->Width(), thumbnail->Height(), QImage::Format_ARGB32);
        for (int row = 0; row < image.height(); ++row)
            std::memcpy(image.scanLine(row), thumbnail->ScanLine(row),
                        std::size_t(image.width()) * 4);
        return image.convertToFormat(QImage::Format_RGB32);
    }
    // The place in the dialog's picture of a rectangle in a control's client area.
    static QRect PlaceIn(TfrmEditMedia& dialog, TControl* control, const QRect& rect) {
        return QRect(control->ClientToScreen(rect.topLeft()) - dialog.mapToGlobal(QPoint()),
                     rect.size());
    }
    // The preview as shown: the view window's client area.
    QImage Preview(TfrmEditMedia& dialog, const QImage& shown) {
        TVideoWindow* view = windowHost.FrameWindow(dialog.Player()->ViewHandle());
        if (!view) return {};
        return shown.copy(PlaceIn(dialog, view, QRect(0, 0, view->Width(), view->Height())));
    }
    // The clip's picture in the strip as shown: its item's icon inside the selection frame.
    static QImage StripPicture(TfrmEditMedia& dialog, TKQClip* clip, const QImage& shown) {
        for (int i = 0; i < dialog.pvMedia->Items()->Count(); ++i) {
            auto* item = static_cast<TKQPhotoItem*>(dialog.pvMedia->Items()->GetItem(i));
            if (dialog.Board->Clips(int(item->UserData()))->Clip != clip) continue;
            const TRect icon = item->DisplayRect(drIcon);
            const QRect picture(icon.left + 3, icon.top + 3, icon.right - icon.left - 6,
                                icon.bottom - icon.top - 5);
            return shown.copy(PlaceIn(dialog, dialog.pvMedia, picture));
        }
        return {};
    }
    // The committed clip's first frame as its own stream renders it: the picture the export
    // draws, cropped, turned, flipped and with its effect.
    static QImage RenderedFrame(TKQClip* clip) {
        ComPtr<IMediaStream> stream;
        clip->EngineClip()->QueryInterface(IID_IMediaStream, stream.PutVoid());
        if (!stream || stream->Seek(0.0, 0) < 0.0) return {};
        const MediaSample* sample = stream->GetSample();
        if (!sample || sample->planar.layout != SAMPLE_LAYOUT_PLANAR) return {};
        const PlanarFrame& frame = sample->planar;
        const OwnedPicture picture(PixCreate());
        if (!picture || !PixSetSize(picture.get(), frame.width, frame.height, 32) ||
            !PixFromYuv420(picture.get(), frame.y, frame.yStride, frame.u, frame.uStride, frame.v,
                           frame.vStride))
            return {};
        QImage image(frame.width, frame.height, QImage::Format_RGB32);
        const std::size_t stride = std::size_t(PixStride(picture.get()));
        for (int row = 0; row < frame.height; ++row)  // the picture's rows are bottom-up
            std::memcpy(image.scanLine(row),
                        PixBits(picture.get()) + stride * std::size_t(frame.height - 1 - row),
                        std::size_t(frame.width) * 4);
        return image;
    }
    // The clip's first frame as RenderedFrame makes it, without its caption: the picture the
    // editor edits.
    static QImage PictureAlone(TKQClip* clip) {
        TCaptionClip* caption = clip->CaptionPart();
        if (caption) caption->BlankTexts();
        const QImage picture = RenderedFrame(clip);
        if (caption) caption->RestoreTexts();
        return picture;
    }
    // The shape, width over height, the project draws the clip's picture in (the preview and
    // every output): its sub-picture's share of the 16:9 frame on each side. 0 without one.
    static double DrawnAspect(TKQClip* clip) {
        ComPtr<IMoxResource> resource;
        ComPtr<ISubPicResource> subPicture;
        double x = 0;
        double y = 0;
        if (FAILED(clip->EngineClip()->GetResource(resource.Put())) || !resource ||
            FAILED(resource.As(IID_ISubPicResource, subPicture)) ||
            FAILED(subPicture->GetSizeRatio(&x, &y)) || y <= 0)
            return 0;
        return x * 16 / (y * 9);
    }
    // The picture fitted into a black box of `box`, centred, as a view or a thumbnail shows it.
    static QImage Letterboxed(const QImage& picture, QSize box) {
        QImage boxed(box, QImage::Format_RGB32);
        boxed.fill(Qt::black);
        const QSize fitted = picture.size().scaled(box, Qt::KeepAspectRatio);
        QPainter painter(&boxed);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(
            QRect(QPoint((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2),
                  fitted),
            picture);
        return boxed;
    }
    // How far two pictures of one size differ as a person sees them: the largest difference of
    // a colour channel between their averages over cells of 16 x 16 pixels. Scaled by other
    // filters and roundings, the same picture's edges lie up to a few pixels apart, which moves
    // such an average by less than a third of the contrast across them; another colour, turn or
    // crop moves whole cells.
    static int Difference(const QImage& shown, const QImage& expected) {
        if (shown.isNull() || shown.size() != expected.size()) return 255;
        const QSize cells(std::max(1, shown.width() / 16), std::max(1, shown.height() / 16));
        const auto average = [&](const QImage& picture) {
            return picture.scaled(cells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
        };
        const QImage a = average(shown);
        const QImage b = average(expected);
        int most = 0;
        for (int y = 0; y < cells.height(); ++y) {
            for (int x = 0; x < cells.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q))});
            }
        }
        return most;
    }

    // Pictures that show the same clip differ by at most this in Difference.
    static constexpr int kShownTolerance = 48;

    TVideoWindowHost windowHost;
};

// One edit as a person makes it in the editor.
using TEdit = std::function<void(TfrmEditMedia&)>;

// The effect manager's ids of two of its effects.
constexpr INT kGreyscaleId = 1;
constexpr INT kSepiaId = 2;

TResItem* EffectItem(TfrmEditMedia& dialog, INT id) {
    for (int i = 1; i < dialog.rvEffect->Count(); ++i) {
        TResItem* item = dialog.rvEffect->Items(i);
        TResourceBase* resource = item->Data() ? item->Data()->Resource() : nullptr;
        ComPtr<IEffectResource> effect;
        if (resource && resource->Resource())
            resource->Resource()->QueryInterface(IID_IEffectResource, effect.PutVoid());
        INT itemId = 0;
        if (effect && SUCCEEDED(effect->GetEffectId(&itemId)) && itemId == id) return item;
    }
    return nullptr;
}

TEdit Effect(INT id) {
    return [id](TfrmEditMedia& dialog) {
        TResItem* item = EffectItem(dialog, id);
        ASSERT_NE(item, nullptr) << id;
        item->SetSelected(true);
    };
}

TEdit Press(TKQSkinButton* TfrmEditMedia::*button) {
    return [button](TfrmEditMedia& dialog) { (dialog.*button)->Click(); };
}

// The crop row opened, the choice clicked, the bottom-right handle dragged in (unless the
// choice is No Crop) and the crop's Done or Cancel clicked (none: the crop is left open).
TEdit Crop(TKQRadioButton* TfrmEditMedia::*choice, TKQButton* TfrmEditMedia::*closing) {
    return [choice, closing](TfrmEditMedia& dialog) {
        dialog.btnCrop->Click();
        (dialog.*choice)->Click();
        if (choice == &TfrmEditMedia::rbNoCrop) return;
        TMPVCroper* croper = dialog.Player()->Croper();
        croper->BeginDrag();
        croper->ResizeBy(7, -90, -60);
        croper->EndDrag();
        if (closing) (dialog.*closing)->Click();
    };
}

// After every row of edits, in any order, the editor's preview shows the clip as its frame
// renders once committed (the picture the export draws) less its caption, which the editor leaves
// out while it edits, and the project draws it in that frame's shape; the strip shows every clip,
// the edited one and the one left alone, the same way: its picture alone, as it renders. Once the
// editor has closed, the storyboard's thumbnails show the clips with their captions again. A
// cancelled crop leaves the clip as it was before, also when its earlier crop was made in an editor
// closed before.
TEST_F(EditMediaShownTest, ThePreviewAndTheStripShowTheClipAsItRendersAfterEveryRowOfEdits) {
    const TEdit turnLeft = Press(&TfrmEditMedia::btnRotationL);
    const TEdit turnRight = Press(&TfrmEditMedia::btnRotationR);
    const TEdit flipH = Press(&TfrmEditMedia::btnHorzFlip);
    const TEdit flipV = Press(&TfrmEditMedia::btnVertFlip);
    const TEdit reset = Press(&TfrmEditMedia::btnReset);
    const TEdit sepia = Effect(kSepiaId);
    const TEdit grey = Effect(kGreyscaleId);
    const TEdit none = [](TfrmEditMedia& dialog) { dialog.NoneItem()->SetSelected(true); };
    const TEdit crop = Crop(&TfrmEditMedia::rbCustomize, &TfrmEditMedia::btnApplyCrop);
    const TEdit crop16x9 = Crop(&TfrmEditMedia::rb16x9, &TfrmEditMedia::btnApplyCrop);
    const TEdit cancelledCrop = Crop(&TfrmEditMedia::rbCustomize, &TfrmEditMedia::btnCancelCrop);
    const TEdit noCrop = Crop(&TfrmEditMedia::rbNoCrop, nullptr);
    struct Case {
        const char* name;
        bool video;
        std::vector<TEdit> edits;
        // Made in an editor closed with OK before the one looked at.
        std::vector<TEdit> earlier = {};
        // The earlier row whose clip this row's shows, edit for edit and as rendered.
        const char* sameAs = nullptr;
    };
    const std::vector<Case> cases = {
        {"effect", false, {sepia}},
        {"turn, effect, crop", false, {turnLeft, sepia, crop}},
        {"effect, crop", false, {sepia, crop}},
        {"effect, cancelled crop", false, {sepia, cancelledCrop}},
        {"effect, no crop", false, {sepia, noCrop}},
        {"crop, effect", false, {crop, sepia}},
        {"flip, effect, turn", false, {flipH, sepia, turnRight}},
        {"effect, turn, flip, 16:9 crop", false, {sepia, turnLeft, flipV, crop16x9}},
        {"crop, turn, flip", false, {crop, turnRight, flipH}},
        {"effect, crop, another effect", false, {sepia, crop, grey}},
        {"effect, crop, reset", false, {grey, crop, reset}},
        {"turn, effect, reset, effect", false, {turnLeft, sepia, reset, grey}},
        {"effect, crop, none", false, {sepia, crop, none}},
        {"video: turn, effect, crop", true, {turnLeft, sepia, crop}},
        {"effect, crop, cancelled crop", false, {sepia, crop, cancelledCrop}, {}, "effect, crop"},
        {"effect, crop, crop again", false, {sepia, crop, crop}},
        {"effect, crop; reopened: cancelled crop",
         false,
         {cancelledCrop},
         {sepia, crop},
         "effect, crop"},
        {"effect, crop; reopened: crop again",
         false,
         {crop},
         {sepia, crop},
         "effect, crop, crop again"},
        {"video: turn, effect, crop, cancelled crop",
         true,
         {turnLeft, sepia, crop, cancelledCrop},
         {},
         "video: turn, effect, crop"},
    };
    struct Shown {
        TClipEdits edits;
        QImage rendered;
    };
    std::map<std::string, Shown> shown;
    const QString photo = QuarteredPhoto();
    const QString video = Video();
    SetConfirmResetEffect(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKQClip* clip = OpenWith({photo, video}, c.video ? video : photo);
        TKQClip* other = CellClip(c.video ? photo : video);
        ASSERT_NE(clip, nullptr);
        ASSERT_NE(other, nullptr);
        GiveCaption(clip, QStringLiteral("Summer at the lake"));
        GiveCaption(other, QStringLiteral("The jetty"));
        SettleThumbnails();
        if (!c.earlier.empty()) {
            RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
                TfrmEditMedia::Clock::time_point now{};
                dialog.Now = [&now] { return now += std::chrono::seconds(1); };
                for (const TEdit& edit : c.earlier) edit(dialog);
                dialog.btnOk->Click();
                return int(mrOk);
            });
        }
        QImage preview;
        QImage strip;
        QImage otherStrip;
        RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
            TfrmEditMedia::Clock::time_point now{};
            dialog.Now = [&now] { return now += std::chrono::seconds(1); };
            dialog.Show();
            Settle(dialog);
            for (const TEdit& edit : c.edits) edit(dialog);
            Settle(dialog);
            const QImage shown =
                QGuiApplication::primaryScreen()->grabWindow(dialog.winId()).toImage();
            preview = Preview(dialog, shown);
            strip = StripPicture(dialog, clip, shown);
            otherStrip = StripPicture(dialog, other, shown);
            dialog.btnOk->Click();
            return int(mrOk);
        });
        SettleThumbnails();
        const QImage rendered = RenderedFrame(clip);
        const QImage alone = PictureAlone(clip);
        ASSERT_FALSE(rendered.isNull());
        ASSERT_FALSE(alone.isNull());
        ASSERT_FALSE(preview.isNull());
        ASSERT_FALSE(strip.isNull());
        ASSERT_FALSE(otherStrip.isNull());
        // The caption shows in the photo's rendered frame, so that a picture with it and one
        // without it tell apart (the small video's is a few pixels high).
        if (!c.video) {
            EXPECT_GT(Difference(rendered, alone), kShownTolerance) << "the caption";
        }
        EXPECT_LE(Difference(preview, Letterboxed(alone, preview.size())), kShownTolerance)
            << "the preview";
        // The project's preview and outputs draw each clip in the shape it renders in.
        for (TKQClip* each : {clip, other}) {
            const QImage picture = RenderedFrame(each);
            ASSERT_FALSE(picture.isNull());
            EXPECT_NEAR(DrawnAspect(each), double(picture.width()) / picture.height(), 0.02)
                << "the shape the project draws " << (each == clip ? "the clip" : "the other")
                << " in";
        }
        // The engine's thumbnails are 160 x 90; the strip stretches them into its items and
        // shades the bottom 16 pixels of a video's.
        const auto inStrip = [](const QImage& picture, const QImage& shown, bool video) {
            const QImage thumbnail =
                Letterboxed(picture, QSize(160, 90))
                    .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QRect unshaded(0, 0, shown.width(), shown.height() - (video ? 16 : 0));
            return Difference(shown.copy(unshaded), thumbnail.copy(unshaded));
        };
        EXPECT_LE(inStrip(alone, strip, c.video), kShownTolerance) << "the strip";
        EXPECT_LE(inStrip(PictureAlone(other), otherStrip, !c.video), kShownTolerance)
            << "the strip's other clip";
        for (TKQClip* each : {clip, other}) {
            EXPECT_LE(Difference(StoryboardThumbnail(each),
                                 Letterboxed(RenderedFrame(each), QSize(160, 90))),
                      kShownTolerance)
                << "the storyboard's thumbnail of " << (each == clip ? "the clip" : "the other");
        }
        if (c.sameAs) {
            const Shown& same = shown.at(c.sameAs);
            EXPECT_TRUE(EditsOf(clip) == same.edits) << "the edits of " << c.sameAs;
            EXPECT_LE(Difference(rendered, same.rendered), kShownTolerance)
                << "the rendered frame of " << c.sameAs;
        }
        shown[c.name] = Shown{EditsOf(clip), rendered};
    }
}

// OK pressed while a crop is still being edited keeps the crop exactly as Done and then OK do:
// the same edits, and the clip's own stream (the preview's, the thumbnail's) makes its frame at
// the crop's size, not at the whole picture's, with the same picture.
TEST_F(EditMediaShownTest, OkWhileCroppingKeepsTheCropAsDoneThenOk) {
    const QString photo = QuarteredPhoto();
    const QString video = Video();
    const TEdit sepia = Effect(kSepiaId);
    const TEdit turn = Press(&TfrmEditMedia::btnRotationL);
    struct Kept {
        TClipEdits edits;
        QSize frameSize;
        QImage rendered;
    };
    const auto keep = [&](const QString& file, TKQButton* TfrmEditMedia::*closing) {
        TKQClip* clip = OpenWith({photo, video}, file);
        EXPECT_NE(clip, nullptr);
        if (!clip) return Kept{};
        RunEditor(clip, 0.0, [&](TfrmEditMedia& dialog) {
            TfrmEditMedia::Clock::time_point now{};
            dialog.Now = [&now] { return now += std::chrono::seconds(1); };
            dialog.Show();
            Settle(dialog);
            for (const TEdit& edit : {turn, sepia, Crop(&TfrmEditMedia::rb4x3, closing)})
                edit(dialog);
            Settle(dialog);
            dialog.btnOk->Click();
            return int(mrOk);
        });
        INT width = 0;
        INT height = 0;
        ProcessorOf(clip)->GetFrameSize(&width, &height);
        return Kept{EditsOf(clip), QSize(width, height), RenderedFrame(clip)};
    };
    for (const QString& file : {photo, video}) {
        SCOPED_TRACE(file.toStdString());
        const Kept done = keep(file, &TfrmEditMedia::btnApplyCrop);
        const Kept open = keep(file, nullptr);
        const TCropRect crop = done.edits.Crop.Crop;
        ASSERT_FALSE(crop.IsEmpty());
        EXPECT_TRUE(open.edits == done.edits);
        EXPECT_EQ(done.frameSize, QSize(crop.Width(), crop.Height()));
        EXPECT_EQ(open.frameSize, done.frameSize);
        ASSERT_FALSE(done.rendered.isNull());
        EXPECT_EQ(open.rendered.size(), done.rendered.size());
        EXPECT_LE(Difference(open.rendered, done.rendered), kShownTolerance);
    }
}

}  // namespace
}  // namespace maketest
