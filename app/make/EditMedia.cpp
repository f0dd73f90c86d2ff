/*
 * Runs a dialog that edits a storyboard's photos and videos one at a time: trim, volume, rotation,
 * flip, crop and effect. Edits go straight onto the clips, so they stay however the dialog is
 * closed; a crop still being drawn is kept only with OK. LoadClip makes a clip current and
 * OpenClip widens a video to its whole source, which DoOK must trim again before another clip is
 * loaded or the dialog goes. m_loading and m_seeking mute the controls' handlers while the code
 * itself sets those controls. ShowMediaEditor compares the clips before and after.
 */
#include "make/EditMedia.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSize>
#include <cmath>

#include "base/com/ComPtr.h"
#include "core/App.h"
#include "core/Global.h"
#include "core/KQClip.h"
#include "core/KQResource.h"
#include "core/MoxResourceLib.h"
#include "core/Notifications.h"
#include "core/ResourceItem.h"
#include "core/ResourceList.h"
#include "enginor/EngineInterfaces.h"
#include "factorion/PlayerInterfaces.h"
#include "fxomat/EffectInterfaces.h"
#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/GPObjects.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQImgList.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQPhotoView.h"
#include "kqcontrols/KQRadioButton.h"
#include "kqcontrols/KQScrollBar.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinImage.h"
#include "kqcontrols/LanguageMgr.h"
#include "make/BusyCursor.h"
#include "make/QuelBoard.h"
#include "make/rules/CropButtons.h"
#include "make/rules/TrimCutRange.h"
#include "player/MediaPlayer.h"
#include "vcl/Application.h"
#include "vcl/Dispatcher.h"
#include "vcl/Events.h"
#include "vcl/Forms.h"
#include "vcl/Handles.h"
#include "vcl/PublishedFields.h"
#include "vcl/SysUtils.h"
#include "views/ResPlayer.h"
#include "views/ResView.h"
#include "views/ThumbDecoder.h"

PUBLISH_FIELDS(TfrmEditMedia, PUBLISHED_FIELD(imgClient), PUBLISHED_FIELD(imgMedia),
               PUBLISHED_FIELD(pnlView), PUBLISHED_FIELD(pnlPlayBar), PUBLISHED_FIELD(btnPlay),
               PUBLISHED_FIELD(btnStop), PUBLISHED_FIELD(vtbProgress), PUBLISHED_FIELD(lblDisplay),
               PUBLISHED_FIELD(btnVolume), PUBLISHED_FIELD(vtbVolume), PUBLISHED_FIELD(pnlTools),
               PUBLISHED_FIELD(btnRotationL), PUBLISHED_FIELD(btnRotationR),
               PUBLISHED_FIELD(btnHorzFlip), PUBLISHED_FIELD(btnVertFlip), PUBLISHED_FIELD(btnCrop),
               PUBLISHED_FIELD(btnReset), PUBLISHED_FIELD(pnlCrop), PUBLISHED_FIELD(rbCustomize),
               PUBLISHED_FIELD(rb16x9), PUBLISHED_FIELD(rb4x3), PUBLISHED_FIELD(rbNoCrop),
               PUBLISHED_FIELD(btnCancelCrop), PUBLISHED_FIELD(btnApplyCrop),
               PUBLISHED_FIELD(pnlEffect), PUBLISHED_FIELD(rvEffect), PUBLISHED_FIELD(sbEffect),
               PUBLISHED_FIELD(pvMedia), PUBLISHED_FIELD(ilFlag));
PUBLISH_HANDLERS(TfrmEditMedia, PUBLISHED_HANDLER(btnEditOkClick), PUBLISHED_HANDLER(btnPlayClick),
                 PUBLISHED_HANDLER(btnStopClick), PUBLISHED_HANDLER(btnRotationLClick),
                 PUBLISHED_HANDLER(btnResetClick), PUBLISHED_HANDLER(btnCropClick),
                 PUBLISHED_HANDLER(rbCustomizeClick), PUBLISHED_HANDLER(btnCancelCropClick),
                 PUBLISHED_HANDLER(btnApplyCropClick), PUBLISHED_HANDLER(vtbProgressChange),
                 PUBLISHED_HANDLER(vtbProgressCutRangeChanging),
                 PUBLISHED_HANDLER(vtbProgressCutButtonDown),
                 PUBLISHED_HANDLER(vtbProgressCutButtonUp),
                 PUBLISHED_HANDLER(vtbProgressTrackButtonDown),
                 PUBLISHED_HANDLER(vtbProgressTrackButtonUp), PUBLISHED_HANDLER(vtbVolumeChanging),
                 PUBLISHED_HANDLER(pvMediaSelectItem),
                 PUBLISHED_HANDLER(pvMediaAdvancedCustomDrawItem),
                 PUBLISHED_HANDLER(rvEffectSelectItem), PUBLISHED_HANDLER(rvEffectDrawItem));

namespace {

constexpr INT kRenderModeEditing = 4;
// The strip's thumbnail box by the number of clips it shows.
constexpr int kStripSpacing = 12;
// The strip's selected items, the video band's height, opacity and flag.
constexpr TColor kStripSelectedColor = TColor(0xE49C16);
constexpr int kVideoBandHeight = 16;
constexpr BYTE kVideoBandAlpha = 127;
constexpr int kVideoFlag = 0;
// The crop buttons' rounded corners.
constexpr int kCropButtonCorner = 4;
// Integer attributes on the engine clip itself: the chosen crop ratio and the four edges of the
// crop as the user sees it, on the turned and flipped picture. The processor's own rectangle is
// kept in source pixels, so the two can differ once a clip is rotated or flipped, and
// ClipOrientation converts between them.
const char16_t kCropRatio[] = u"CropRatio";
const char16_t kLeft[] = u"left";
const char16_t kTop[] = u"top";
const char16_t kRight[] = u"right";
const char16_t kBottom[] = u"bottom";

TMediaEditorRunner& Runner() {
    static TMediaEditorRunner runner;
    return runner;
}

bool IsMediaClip(TKQClip* clip) {
    const INT type = clip ? clip->GetMediaType() : 0;
    return type == CLIP_VIDEO || type == CLIP_PICTURE;
}

ComPtr<IVideoClipProcessor> ProcessorOf(TKQClip* clip) {
    ComPtr<IVideoClipProcessor> processor;
    if (clip && clip->EngineClip())
        clip->EngineClip()->QueryInterface(IID_IVideoClipProcessor, processor.PutVoid());
    return processor;
}

TCropRect CropOf(IVideoClipProcessor* processor) {
    TCropRect rect;
    if (processor &&
        FAILED(processor->GetCropRect(&rect.Left, &rect.Top, &rect.Right, &rect.Bottom)))
        return {};
    return rect;
}

QSize SourceSizeOf(TKQClip* clip) {
    int width = 0;
    int height = 0;
    if (clip) GetClipVideoSize(clip->EngineClip(), width, height);
    return QSize(width, height);
}

ComPtr<IEffectResource> EffectOf(TKQClip* clip) {
    ComPtr<IClipCaption> caption;
    ComPtr<IEffectResource> effect;
    if (!clip || !clip->EngineClip() ||
        FAILED(clip->EngineClip()->QueryInterface(IID_IClipCaption, caption.PutVoid())) ||
        !caption || FAILED(caption->GetEffect(effect.Put())))
        return {};
    return effect;
}

QString NameOf(IEffectResource* effect) {
    return effect ? TResourceBase(effect).GetName() : QString();
}

INT EffectIdOf(IEffectResource* effect) {
    INT id = 0;
    if (effect && FAILED(effect->GetEffectId(&id))) id = 0;
    return id;
}

ClipOrientation OrientationOf(IVideoClipProcessor* processor) {
    ClipOrientation orientation;
    if (!processor) return orientation;
    INT x = 0;
    INT y = 0;
    if (FAILED(processor->GetRotation(&orientation.Angle, &x, &y))) orientation.Angle = 0;
    if (FAILED(processor->GetFlip(&orientation.Flip))) orientation.Flip = 0;
    return orientation;
}

LONGLONG TrimInOf(TKQClip* clip) {
    LONGLONG value = 0;
    if (clip && clip->EngineClip() && FAILED(clip->EngineClip()->GetTrimIn(&value))) value = 0;
    return value;
}

TCropRect WholeOf(QSize size) {
    return {0, 0, size.width(), size.height()};
}

// Whether the processor crops the clip: its rectangle is set and smaller than the source.
bool IsCropped(TKQClip* clip) {
    const TCropRect crop = CropOf(ProcessorOf(clip).Get());
    return !crop.IsEmpty() && QSize(crop.Width(), crop.Height()) != SourceSizeOf(clip);
}

void SetDisplayCropOf(IClip* engine, const TCropRect& rect) {
    if (!engine) return;
    engine->SetIntAttribute(kLeft, rect.Left);
    engine->SetIntAttribute(kTop, rect.Top);
    engine->SetIntAttribute(kRight, rect.Right);
    engine->SetIntAttribute(kBottom, rect.Bottom);
}

// Reads both forms of the crop. Display starts as the processor's rectangle and the four
// attributes are then read over it; a ratio that does not answer S_OK counts as 0. EnterCropMode
// saves the result so that PutClipCrop can put all three parts back together.
TClipCrop ClipCropOf(TKQClip* clip) {
    TClipCrop crop;
    crop.Crop = CropOf(ProcessorOf(clip).Get());
    crop.Display = crop.Crop;
    IClip* engine = clip ? clip->EngineClip() : nullptr;
    if (!engine) return crop;
    if (engine->GetIntAttribute(kCropRatio, &crop.Choice) != S_OK) crop.Choice = 0;
    engine->GetIntAttribute(kLeft, &crop.Display.Left);
    engine->GetIntAttribute(kTop, &crop.Display.Top);
    engine->GetIntAttribute(kRight, &crop.Display.Right);
    engine->GetIntAttribute(kBottom, &crop.Display.Bottom);
    return crop;
}

// Sets the processor's crop (source pixels) and the frame size of the crop it keeps (the whole
// source without one), so that the clip's own stream and thumbnail show it at its shape.
void CropClip(TKQClip* clip, const TCropRect& rect) {
    const ComPtr<IVideoClipProcessor> processor = ProcessorOf(clip);
    if (!processor) return;
    processor->SetCropRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
    const TCropRect kept = CropOf(processor.Get());
    const TCropRect size = kept.IsEmpty() ? WholeOf(SourceSizeOf(clip)) : kept;
    if (!size.IsEmpty()) processor->SetFrameSize(size.Width(), size.Height());
}

// Gives a clip a crop it had, with the frame size of that crop.
void PutClipCrop(TKQClip* clip, const TClipCrop& crop) {
    IClip* engine = clip ? clip->EngineClip() : nullptr;
    if (!engine) return;
    CropClip(clip, crop.Crop);
    engine->SetIntAttribute(kCropRatio, crop.Choice);
    SetDisplayCropOf(engine, crop.Display);
}

// Turns a size and a corner into four edges: 320 by 180 at left 40, top 30 becomes 40, 30, 360,
// 210.
TCropRect DisplayRectOf(const TMPVCropRect& rect) {
    return {rect.Left, rect.Top, rect.Left + rect.Width, rect.Top + rect.Height};
}

// The "None" effect's picture from the program folder; null when it is missing or does not
// read (the grid then draws the item black).
TBitmap* LoadNonePicture() {
    const QString path = QCoreApplication::applicationDirPath() + "/Skin/Default/None.bmp";
    if (!QFileInfo(path).isFile()) return nullptr;
    try {
        return LoadBitmapFile(path);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Sets a flag for the life of the guard and puts back what it was.
class TFlagScope {
public:
    // Restoring the former value rather than false lets scopes nest: LoadClip holds m_loading
    // while OpenClip and PutCut set it again, and the flag stays set until LoadClip returns.
    explicit TFlagScope(bool& flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = m_before; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

}  // namespace

TfrmEditMedia::TfrmEditMedia(TComponent* owner) : TfrmBase(owner) {
    RegisterControlClasses();
    RegisterResView();
    ReportUsage = [](const QString& name) { SendUsageEvent(name); };
}

// The callbacks of the clips and the player point at this dialog, and the clips live on after it,
// so the callbacks are emptied before the members go.
TfrmEditMedia::~TfrmEditMedia() {
    for (auto& [clip, state] : m_states) clip->OnThumbnailChanged = {};
    if (m_player) {
        m_player->OnPosition = {};
        m_player->OnEnd = {};
        if (TMPVCroper* croper = m_player->Croper()) {
            croper->OnCropBegin = {};
            croper->OnCropChanging = {};
            croper->OnCropChange = {};
            croper->OnCropEnd = {};
        }
    }
}

// ---- set-up ----

void TfrmEditMedia::InitControls() {
    TfrmBase::InitControls();
    rvEffect->OnSelectItem = TResSelectItemEvent(this, &TfrmEditMedia::rvEffectSelectItem);
    rvEffect->OnDrawItem = TResItemEvent(this, &TfrmEditMedia::rvEffectDrawItem);
    pvMedia->Items()->SetDecoder(DecodeThumb);
}

// The order matters. FillStrip makes the edit states without which LoadClip returns at once,
// FillEffects makes the items it selects from, and the player must exist before LoadClip uses it.
// The progress bar's range is set to its own width, and the cut marks are counted in that unit,
// not in time.
void TfrmEditMedia::InitDialog() {
    TfrmBase::InitDialog();
    FillStrip();
    FillEffects();
    vtbProgress->SetMax(vtbProgress->Width());
    btnVolume->SetEnabled(false);
    pnlCrop->SetVisible(false);
    btnCancelCrop->SetVisible(false);
    btnApplyCrop->SetVisible(false);
    for (TKQButton* button : {btnCancelCrop, btnApplyCrop}) {
        button->HandleNeeded();
        SetWindowRgn(button->Handle(),
                     CreateRoundRectRgn(0, 0, button->Width() + 1, button->Height() + 1,
                                        kCropButtonCorner, kCropButtonCorner),
                     true);
    }
    pnlView->HandleNeeded();
    m_player = std::make_unique<TMediaPlayer>(pnlView->ClientRect(), pnlView);
    m_player->SetDblClickFullScreen(false);
    m_player->OnPosition = TPlayerPositionEvent(this, &TfrmEditMedia::PlayerPosition);
    if (TMPVCroper* croper = m_player->Croper()) {
        croper->OnCropBegin = TNotifyEvent(this, &TfrmEditMedia::CropBegin);
        croper->OnCropChanging = TNotifyEvent(this, &TfrmEditMedia::CropChanging);
        croper->OnCropChange = TNotifyEvent(this, &TfrmEditMedia::CropChanging);
        croper->OnCropEnd = TNotifyEvent(this, &TfrmEditMedia::CropEnd);
    }
    if (Clip) LoadClip(Clip);
}

void TfrmEditMedia::WMAfterShow(TMessage&) {
    if (m_clipItem) m_clipItem->MakeVisible(false);
    if (pvMedia->CanFocus()) pvMedia->SetFocus();
}

// Adds one strip item for each photo or video and keeps the storyboard cell's index in it, since
// other cells are passed over: with a photo, an empty cell and a video the items hold 0 and 2. The
// strip's handlers look clips up by that index, so the storyboard's cells must not move while the
// dialog is open.
void TfrmEditMedia::FillStrip() {
    TFlagScope loading(m_loading);
    int count = 0;
    for (int i = 0; Board && i < Board->Count(); ++i) {
        TKQClip* clip = Board->Clips(i)->Clip;
        if (!IsMediaClip(clip)) continue;
        TClipEditState& state = m_states[clip];
        // The starting point for DoOK, which reports a trim or an effect only when it differs from
        // what is saved here.
        state.SavedTrimIn = TrimInOf(clip);
        state.SavedEffect = NameOf(EffectOf(clip).Get());
        state.CropEditing = false;
        state.Cropped = IsCropped(clip);
        // A thumbnail rebuilt after an edit shows in the strip as soon as it arrives.
        clip->OnThumbnailChanged = [this] { pvMedia->Invalidate(); };
        HideCaption(clip);
        TKQPhotoItem* item = pvMedia->Items()->Add();
        item->SetUserData(i);
        if (clip == Clip) m_clipItem = item;
        ++count;
    }
    pvMedia->SetHideLabels(true);
    pvMedia->SetHorzSpacing(kStripSpacing);
    pvMedia->SetVertSpacing(0);
    pvMedia->SetThumbnailSize(tsCustom);
    pvMedia->SetThumbWidth(count <= 4 ? 166 : count == 5 ? 137 : 135);
    pvMedia->SetThumbHeight(count <= 4 ? 98 : count == 5 ? 82 : 81);
    if (m_clipItem) m_clipItem->SetSelected(true);
}

// None goes in before the library's effects because its place is relied on: NoneItem returns item
// 0 and SelectEffectOfClip searches from item 1. m_loading keeps a selection made while the grid
// fills from being applied to a clip.
void TfrmEditMedia::FillEffects() {
    TFlagScope loading(m_loading);
    m_effects = std::make_unique<TResourceList>(QStringLiteral("Effect"));
    m_none = std::make_unique<TResourceItem>(nullptr, QStringLiteral("None"));
    m_nonePicture.reset(LoadNonePicture());
    rvEffect->BeginUpdate();
    TResItem* none = rvEffect->AddItem(m_none->Flag);
    none->SetCaption(Translate(QStringLiteral("INF_None")));
    none->SetHint(Translate(QStringLiteral("INF_ResetEffect")));
    none->SetData(m_none.get());
    rvEffect->EndUpdate();
    if (ResourceLib && ResourceLib->EffectMgr())
        LoadResourceList(ResourceLib->EffectMgr(), m_effects.get(), rvEffect, false);
}

// ---- the current clip ----

TClipEditState* TfrmEditMedia::StateOf(TKQClip* clip) {
    const auto found = m_states.find(clip);
    return found == m_states.end() ? nullptr : &found->second;
}

IVideoClipProcessor* TfrmEditMedia::Processor() const {
    return ProcessorOf(m_clip).Get();
}

bool TfrmEditMedia::IsVideo() const {
    return m_clip && m_clip->GetMediaType() == CLIP_VIDEO;
}

LONGLONG TfrmEditMedia::SlotLength() const {
    return m_clip ? m_clip->GetSlotLength() : 0;
}

QSize TfrmEditMedia::SourceSize() const {
    return SourceSizeOf(m_clip);
}

TCropRect TfrmEditMedia::ProcessorCrop() const {
    return CropOf(Processor());
}

TCropRect TfrmEditMedia::ProcessorCropOrSource() const {
    const TCropRect crop = ProcessorCrop();
    return crop.IsEmpty() ? WholeOf(SourceSize()) : crop;
}

// Changes the crop alone. The frame size has to follow, which ApplyCropToView sees to after this
// call; CropClip is the form that sets both.
void TfrmEditMedia::SetProcessorCrop(const TCropRect& rect) {
    if (IVideoClipProcessor* processor = Processor())
        processor->SetCropRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

ClipOrientation TfrmEditMedia::Orientation() const {
    return OrientationOf(Processor());
}

int TfrmEditMedia::CropChoice() const {
    return ClipCropOf(m_clip).Choice;
}

TCropRect TfrmEditMedia::DisplayCrop() const {
    return ClipCropOf(m_clip).Display;
}

void TfrmEditMedia::SetAttribute(const char16_t* name, int value) {
    if (m_clip && m_clip->EngineClip()) m_clip->EngineClip()->SetIntAttribute(name, value);
}

void TfrmEditMedia::SetDisplayCrop(const TCropRect& rect) {
    SetDisplayCropOf(m_clip ? m_clip->EngineClip() : nullptr, rect);
}

ComPtr<IEffectResource> TfrmEditMedia::ClipEffect() const {
    return EffectOf(m_clip);
}

QString TfrmEditMedia::ClipEffectName() const {
    return NameOf(ClipEffect().Get());
}

void TfrmEditMedia::SetClipEffect(IEffectResource* effect) {
    ComPtr<IClipCaption> caption;
    if (m_clip && m_clip->EngineClip() &&
        SUCCEEDED(m_clip->EngineClip()->QueryInterface(IID_IClipCaption, caption.PutVoid())) &&
        caption)
        caption->SetEffect(effect);
}

IEffectResource* TfrmEditMedia::EffectOfItem(TResItem* item) const {
    TResourceItem* data = item ? item->Data() : nullptr;
    TResourceBase* resource = data ? data->Resource() : nullptr;
    if (!resource || !resource->Resource()) return nullptr;
    ComPtr<IEffectResource> effect;
    resource->Resource()->QueryInterface(IID_IEffectResource, effect.PutVoid());
    // The grid's list keeps the resource alive; the interface is one more view of it.
    return effect.Get();
}

TResItem* TfrmEditMedia::NoneItem() const {
    return rvEffect->Count() > 0 ? rvEffect->Items(0) : nullptr;
}

// ---- loading ----

void TfrmEditMedia::LoadClip(TKQClip* clip) {
    // The flag covers the whole load, so setting the radio buttons, the grid and the bars below
    // does not edit the clip being shown. A clip without a state, one that FillStrip did not add,
    // becomes current but nothing is opened for it.
    TFlagScope loading(m_loading);
    m_clip = clip;
    TClipEditState* state = StateOf(clip);
    if (!clip || !state) return;
    btnCrop->SetTag(0);
    btnPlay->SetTag(0);
    const bool video = IsVideo();
    pnlPlayBar->SetVisible(video);
    // The view reaches down to the play bar for a video and to the tools for a photo, whose play
    // bar is hidden: with its top at 10, the play bar at 400 and the tools at 440 it is 390 or 430
    // high.
    pnlView->SetHeight((video ? pnlPlayBar->Top() : pnlTools->Top()) - pnlView->Top());
    btnCancelCrop->SetVisible(state->CropEditing);
    btnApplyCrop->SetVisible(state->CropEditing);
    if (pnlCrop->Visible()) {
        const int choice = CropChoice();
        rbCustomize->SetChecked(choice == ccCustomize);
        rb16x9->SetChecked(choice == cc16x9);
        rb4x3->SetChecked(choice == cc4x3);
        rbNoCrop->SetChecked(choice == ccNoCrop);
        // An open crop panel carries over to the next clip: unless its choice is ccNoCrop, it goes
        // straight into crop mode.
        if (!state->CropEditing && choice != ccNoCrop) state->CropEditing = true;
    }
    SelectEffectOfClip();
    // The croper is still as the clip before left it. If it was showing, crop mode goes on with
    // this clip; it is hidden until OpenClip, seeing CropEditing, enters crop mode with this
    // clip's own rectangle.
    if (TMPVCroper* croper = m_player->Croper()) {
        if (!state->CropEditing && croper->Visible()) state->CropEditing = true;
        croper->SetVisible(false);
    }
    OpenClip();
}

// Finds the grid's item by effect id and falls back to None when the clip has no effect or none
// matches. The selection is made under m_loading, so rvEffectSelectItem does not take it for a
// choice by the user.
void TfrmEditMedia::SelectEffectOfClip() {
    TFlagScope loading(m_loading);
    const INT id = EffectIdOf(ClipEffect().Get());
    TResItem* chosen = NoneItem();
    for (int i = 1; id != 0 && i < rvEffect->Count(); ++i) {
        if (EffectIdOf(EffectOfItem(rvEffect->Items(i))) == id) {
            chosen = rvEffect->Items(i);
            break;
        }
    }
    if (!chosen) return;
    chosen->SetSelected(true);
    rvEffect->EnsureVisible(chosen);
}

// Start goes to 0 first so that the marks do not cross on the way: from 300 and 400 to 100 and 200
// they pass through 0 and 400, then 0 and 200. Under m_loading the bar's range events are ignored;
// otherwise ApplyTrimRule could be entered again from its own call here.
void TfrmEditMedia::PutCut(int start, int end) {
    TFlagScope loading(m_loading);
    vtbProgress->SetCutStartPos(0);
    vtbProgress->SetCutEndPos(end);
    vtbProgress->SetCutStartPos(start);
}

void TfrmEditMedia::OpenClip() {
    TFlagScope loading(m_loading);
    IClip* engine = m_clip ? m_clip->EngineClip() : nullptr;
    if (!engine) return;
    const bool video = IsVideo();
    LONGLONG trimIn = 0;
    LONGLONG trimOut = 0;
    // Read before the trims are opened below, because from then on the bar's marks hold the slot's
    // cut, and DoOK works the trims out from them.
    engine->GetTrimIn(&trimIn);
    engine->GetTrimOut(&trimOut);
    m_player->ResizeView(pnlView->ClientWidth(), pnlView->ClientHeight());
    TAudioClip* audio = m_clip->AudioPart();
    if (video) {
        // The whole source plays while the video is edited; DoOK trims it again.
        engine->SetTrimIn(0);
        engine->SetTrimOut(m_clip->GetDuration());
        if (audio) {
            audio->SetTrimIn(0);
            audio->SetTrimOut(audio->SourceLength());
        }
    }
    if (IVideoClipProcessor* processor = Processor()) {
        processor->SetRenderMode(kRenderModeEditing);
        const TCropRect size = ProcessorCropOrSource();
        if (!size.IsEmpty()) processor->SetFrameSize(size.Width(), size.Height());
    }
    ComPtr<IMediaStream> stream;
    if (SUCCEEDED(engine->QueryInterface(IID_IMediaStream, stream.PutVoid())) && stream)
        stream->Seek(0.0, 0);
    const ComPtr<IMediaStream> sound = audio ? audio->GetStream() : ComPtr<IMediaStream>();
    // The clip before may have reports on their way; dropped here, they cannot move the new clip's
    // bar or end its playback.
    m_player->Stop();
    m_player->RemovePendingReports();
    m_player->OpenStreams(stream.Get(), sound.Get());
    m_stoppedForCrop = true;
    m_duration = m_player->GetDuration();
    const TrimCutRange rule{SlotLength(), m_duration, vtbProgress->Max()};
    const TCutRange cut = video ? rule.FromTrims(trimIn, trimOut) : rule.Whole();
    PutCut(cut.Start, cut.End);
    vtbProgress->SetPosition(cut.Start);
    TClipEditState* state = StateOf(m_clip);
    if (state && state->CropEditing) EnterCropMode();
    // Called outright so that the frame at the cut's start is asked for and the times are shown
    // even when the bar already stood there.
    vtbProgressChange(vtbProgress);
    btnVolume->SetEnabled(audio != nullptr);
    vtbVolume->SetEnabled(audio != nullptr);
    if (audio) vtbVolume->SetPosition(audio->GetVolume());
}

// ---- playback ----

bool TfrmEditMedia::Playing() {
    return m_player && m_player->IsPlaying();
}

void TfrmEditMedia::Redraw() {
    if (!Playing()) m_player->RefreshFrame();
}

// The button's Tag is the state the user asked for, 1 for playing. It stays 1 while a drag pauses
// the player, which is how vtbProgressTrackButtonUp knows to resume.
void TfrmEditMedia::ShowPlayLook(bool playing) {
    btnPlay->SetTag(playing ? 1 : 0);
    btnPlay->SetSkinName(playing ? QStringLiteral("BtnPauseEditor")
                                 : QStringLiteral("BtnPlayEditor"));
    btnPlay->SetHint(Translate(playing ? QStringLiteral("INF_Pause") : QStringLiteral("INF_Play")));
}

void TfrmEditMedia::ShowTimes(double position) {
    lblDisplay->SetCaption(FormatPlayTimes(position, m_duration));
}

void TfrmEditMedia::btnPlayClick(TObject*) {
    m_stoppedForCrop = false;
    if (btnPlay->Tag() == 0) {
        const int position = vtbProgress->Position();
        // The end mark counts as outside: PlayerPosition stops at it, so starting there would end
        // at once. With marks at 100 and 400, position 400 goes back to 100 and 399 plays on.
        if (position < vtbProgress->CutStartPos() || position >= vtbProgress->CutEndPos())
            ShowCutStart();
        if (m_player->IsPaused() ? m_player->Resume() : m_player->Play()) {
            m_player->OnEnd = TPlayerPositionEvent(this, &TfrmEditMedia::PlayerEnd);
            ShowPlayLook(true);
        }
        return;
    }
    m_player->Pause();
    ShowPlayLook(false);
}

void TfrmEditMedia::btnStopClick(TObject*) {
    m_player->Pause();
    ShowPlayLook(false);
    btnStop->Invalidate();
    ShowCutStart();
}

// Converts the mark to a time by the bar's scale: mark 150 of 600 with a duration of 30 is 150 *
// 30 / 600 = 7.5. The player has been sent there already when the bar is set, so m_seeking keeps
// vtbProgressChange from seeking a second time.
void TfrmEditMedia::ShowCutStart() {
    const int start = vtbProgress->CutStartPos();
    const double position = vtbProgress->Max() > 0 ? start * m_duration / vtbProgress->Max() : 0.0;
    m_player->Seek(0, position);
    {
        TFlagScope seeking(m_seeking);
        vtbProgress->SetPosition(start);
    }
    ShowTimes(position);
}

void TfrmEditMedia::PlayerPosition(TObject*, double position, double) {
    // A duration that reads 0 leaves the bar where it is.
    if (!(m_duration > 0.0) || !Playing()) return;
    // The reverse of ShowCutStart's sum, cut to a whole position: 7.52 of 30 on a bar of 600 is
    // 150.4, so 150. Reaching the end mark stops playback and goes back to the start mark.
    const int at = int(position / m_duration * vtbProgress->Max());
    {
        TFlagScope seeking(m_seeking);
        vtbProgress->SetPosition(at);
    }
    ShowTimes(position);
    if (at >= vtbProgress->CutEndPos()) btnStopClick(btnStop);
}

void TfrmEditMedia::PlayerEnd(TObject*, double, double) {
    // Once another item is selected in the strip, an end reported for the clip still loaded no
    // longer moves the bar.
    if (pvMedia->Selected() == m_clipItem) btnStopClick(btnStop);
}

void TfrmEditMedia::vtbProgressChange(TObject*) {
    // Seeks only for moves that do not come from the player: m_seeking marks positions the code
    // sets to follow it, and during playback the bar is not a request.
    if (m_seeking || Playing() || vtbProgress->Max() <= 0) return;
    const double position = vtbProgress->Position() * m_duration / vtbProgress->Max();
    // The engine makes the frame on its own thread: the bar, and a clip being loaded, do not
    // wait for it (a 12-megapixel photo takes a good part of a second), and a newer place
    // supersedes one not yet begun.
    m_player->Seek(PLAYER_SEEK_SCRUB, position);
    ShowTimes(position);
}

// Pauses without touching the button's Tag, so that releasing the mouse can tell an interrupted
// playback from one the user had paused.
void TfrmEditMedia::vtbProgressTrackButtonDown(TObject*) {
    if (Playing()) m_player->Pause();
}

void TfrmEditMedia::vtbProgressTrackButtonUp(TObject*) {
    if (btnPlay->Tag() == 1 && m_player->IsPaused()) m_player->Resume();
}

void TfrmEditMedia::vtbProgressCutButtonDown(TObject* sender) {
    m_cutDragged = true;
    vtbProgressTrackButtonDown(sender);
}

void TfrmEditMedia::vtbProgressCutButtonUp(TObject* sender) {
    vtbProgressTrackButtonUp(sender);
    if (!m_cutDragged) return;
    m_cutDragged = false;
    // Posted, not called, so the bar is done with the release before WMCutDragged puts its marks
    // by the trim rule once more. m_cutDragged makes that happen once for each drag.
    PostMessage(Handle(), WM_CUTDRAGGED, 0, 0, mfPrivate);
}

void TfrmEditMedia::WMCutDragged(TMessage&) {
    ApplyTrimRule(m_lastCut);
}

// ---- trim and volume ----

void TfrmEditMedia::vtbProgressCutRangeChanging(TKQVideoTrackBar*, TCutPointer pointer) {
    // PutCut moves the marks under m_loading, so the events it raises end here and m_lastCut keeps
    // the mark the user holds.
    if (m_loading) return;
    m_lastCut = pointer;
    ApplyTrimRule(pointer);
}

void TfrmEditMedia::ApplyTrimRule(TCutPointer pointer) {
    // A video whose duration reads 0 keeps the whole bar as its range.
    if (m_loading || !IsVideo() || !(m_duration > 0.0)) return;
    const TrimCutRange rule{SlotLength(), m_duration, vtbProgress->Max()};
    const TMovedCut moved =
        rule.Moved({vtbProgress->CutStartPos(), vtbProgress->CutEndPos()}, pointer == cpCutStart);
    PutCut(moved.Cut.Start, moved.Cut.End);
    if (!moved.Position) return;
    // The time and the frame of the mark that moved.
    vtbProgress->SetPosition(*moved.Position);
    vtbProgressChange(vtbProgress);
}

void TfrmEditMedia::vtbVolumeChanging(TObject*) {
    if (TAudioClip* audio = m_clip ? m_clip->AudioPart() : nullptr)
        audio->SetVolume(vtbVolume->Position());
    vtbVolume->SetHint(Format(Translate(QStringLiteral("INF_Volume")), {vtbVolume->Position()}) +
                       u'%');
}

// ---- rotation and flip ----

void TfrmEditMedia::btnRotationLClick(TObject* sender) {
    // The control's Tag is the orientation change itself, so one handler can serve several
    // buttons; a Tag outside the enumeration's range is ignored before the cast.
    auto* control = dynamic_cast<TControl*>(sender);
    if (!control || control->Tag() < ocRotateAnticlockwise || control->Tag() > ocFlipVertical)
        return;
    ChangeOrientation(TOrientationChange(control->Tag()));
}

void TfrmEditMedia::ChangeOrientation(TOrientationChange change) {
    IVideoClipProcessor* processor = Processor();
    if (!processor) return;
    const bool rotation = change == ocRotateAnticlockwise || change == ocRotateClockwise;
    if (rotation) {
        // A rotation that comes within kRotationGap of the last accepted one is dropped; flips are
        // not held back. A dropped click does not restart the gap.
        const Clock::time_point now = Now();
        if (m_lastRotation && now - *m_lastRotation < kRotationGap) return;
        m_lastRotation = now;
    }
    const QSize source = SourceSize();
    const ClipOrientation before = Orientation();
    INT x = 0;
    INT y = 0;
    INT angle = 0;
    processor->GetRotation(&angle, &x, &y);
    // The crop has to stay on the same part of the picture. It is taken back to source pixels
    // under the old orientation here and out again under the new one below, which is why the
    // orientation is read before the processor is changed.
    const TCropRect sourceCrop =
        before.DisplayToSource(DisplayCrop(), source.width(), source.height());
    const ClipOrientation after = before.Changed(change);
    if (rotation)
        processor->SetRotation(after.Angle, x, y);
    else if (after.Angle != before.Angle)
        processor->SetRotation(after.Angle, 1, 1);
    processor->SetFlip(after.Flip);
    SetDisplayCrop(after.SourceToDisplay(sourceCrop, source.width(), source.height()));
    // ccCustomize frees the crop from 16:9 or 4:3, which the turned rectangle need not fit;
    // ApplyCropToView reads the choice, so it is stored first.
    SetAttribute(kCropRatio, ccCustomize);
    if (rotation) {
        const bool resume = IsVideo() && Playing();
        if (resume) m_player->Pause();
        ApplyCropToView(true);
        if (resume) m_player->Resume();
    }
    ShowEdits();
}

// ---- crop ----

void TfrmEditMedia::ApplyCropToView(bool reset) {
    // Fits the view to the processor's present crop. With reset it also gives the croper the new
    // picture size and ratio; without it the croper is just hidden and the frame size set. In both
    // cases the croper ends hidden, and a caller that stays in crop mode shows it again.
    TMPVCroper* croper = m_player->Croper();
    const TCropRect crop = ProcessorCropOrSource();
    const double position = m_player->Position();
    const bool video = IsVideo();
    // With the croper up, a video that has played since it was opened is stopped once, and its
    // waiting notifications are handled now, before the frame size changes. The position was read
    // above because the seek below has to return to it.
    if (video && croper && croper->Visible() && !m_stoppedForCrop) {
        m_player->Stop();
        m_stoppedForCrop = true;
        ProcessPendingMessages(m_player->NotifyHandle(), WM_PLAYERNOTIFY, false);
    }
    if (croper) croper->SetVisible(false);
    if (IVideoClipProcessor* processor = Processor(); processor && !crop.IsEmpty())
        processor->SetFrameSize(crop.Width(), crop.Height());
    if (video) m_player->Seek(0, position);
    if (!reset || !croper) return;
    m_player->SetCropSourceSize(QSize(crop.Width(), crop.Height()), Orientation().Angle != 0);
    const int choice = CropChoice();
    croper->SetKeepRatio(choice != ccCustomize);
    if (choice == cc16x9) croper->SetRatio(16.0 / 9.0);
    if (choice == cc4x3) croper->SetRatio(4.0 / 3.0);
}

void TfrmEditMedia::EnterCropMode() {
    TMPVCroper* croper = m_player->Croper();
    if (!croper) return;
    // Saved before the crop is widened, and only if nothing is saved yet: coming back to a clip
    // still in crop mode must not replace the crop it had at first with the whole source.
    if (TClipEditState* state = StateOf(m_clip); state && !state->CropBefore)
        state->CropBefore = ClipCropOf(m_clip);
    SetProcessorCrop(WholeOf(SourceSize()));
    ApplyCropToView(true);
    const TCropRect display = DisplayCrop();
    if (!display.IsEmpty()) {
        // With events off, placing the rectangle does not run CropChanging, which would write the
        // croper's rectangle back into the clip. An empty display rectangle leaves the croper its
        // own, and ApplyCropChoice stores that.
        croper->SetEventsEnabled(false);
        croper->SetCropRect({display.Width(), display.Height(), display.Left, display.Top});
        croper->SetEventsEnabled(true);
    }
    ApplyCropChoice(CropChoice());
}

// Switches crop mode on or off by the ratio chosen. ccNoCrop opens the processor to the whole
// source and forgets the saved crop, so there is nothing left for a later cancel or close to bring
// back. Any other choice shows the croper, sets its ratio and then reads the rectangle back,
// because the ratio may have changed it.
void TfrmEditMedia::ApplyCropChoice(int choice) {
    TClipEditState* state = StateOf(m_clip);
    TMPVCroper* croper = m_player->Croper();
    if (!state || !croper) return;
    const bool wasEditing = state->CropEditing;
    state->CropEditing = choice != ccNoCrop;
    if (choice == ccNoCrop) {
        state->CropBefore.reset();
        SetProcessorCrop(WholeOf(SourceSize()));
        croper->SetVisible(false);
        btnCancelCrop->SetVisible(false);
        btnApplyCrop->SetVisible(false);
    } else {
        croper->SetVisible(true);
        croper->SetKeepRatio(choice == cc16x9 || choice == cc4x3);
        if (choice == cc16x9) croper->SetRatio(16.0 / 9.0);
        if (choice == cc4x3) croper->SetRatio(4.0 / 3.0);
        SetDisplayCrop(DisplayRectOf(croper->GetCropRect()));
        PlaceCropButtons();
        btnCancelCrop->SetVisible(true);
        btnApplyCrop->SetVisible(true);
    }
    SetToolsEnabled(!state->CropEditing);
    // The crop is chosen on the bare picture; ShowEdits gives the effect back once it is left.
    if (state->CropEditing && !wasEditing && ClipEffect()) SetClipEffect(nullptr);
    ShowEdits();
}

// Turning, flipping, resetting and choosing effects are shut off in crop mode; rvEffectSelectItem
// also checks Enabled, so a selection made then is not applied.
void TfrmEditMedia::SetToolsEnabled(bool enabled) {
    for (TControl* control : std::initializer_list<TControl*>{
             btnRotationL, btnRotationR, btnHorzFlip, btnVertFlip, btnReset, rvEffect, sbEffect})
        control->SetEnabled(enabled);
}

void TfrmEditMedia::PlaceCropButtons() {
    TMPVCroper* croper = m_player->Croper();
    if (!croper) return;
    const TMPVCropRect crop = croper->GetCropRect();
    TCropButtonsInput input;
    input.Crop = DisplayRectOf(crop);
    input.ScaleX = croper->ScaleX();
    input.ScaleY = croper->ScaleY();
    input.ViewLeft = pnlView->Left();
    input.ViewTop = pnlView->Top();
    input.ViewRight = pnlView->Left() + pnlView->Width();
    input.ViewBottom = pnlView->Top() + pnlView->Height();
    input.LetterboxX = croper->OffsetX();
    input.LetterboxY = croper->OffsetY();
    input.ButtonWidth = btnCancelCrop->Width();
    input.ButtonHeight = btnCancelCrop->Height();
    input.HandleSize = TMPVCroper::HandleSize;
    const TCropButtonsPlace place = ::PlaceCropButtons(input);
    btnCancelCrop->SetBounds(place.CancelLeft, place.CancelTop, btnCancelCrop->Width(),
                             btnCancelCrop->Height());
    btnApplyCrop->SetBounds(place.DoneLeft, place.DoneTop, btnApplyCrop->Width(),
                            btnApplyCrop->Height());
    btnCancelCrop->BringToFront();
    btnApplyCrop->BringToFront();
}

// The buttons are out of the way while the rectangle is dragged; CropChanging moves them unseen
// and CropEnd shows them at their new place.
void TfrmEditMedia::CropBegin(TObject*) {
    btnCancelCrop->SetVisible(false);
    btnApplyCrop->SetVisible(false);
}

void TfrmEditMedia::CropChanging(TObject*) {
    if (TMPVCroper* croper = m_player->Croper())
        SetDisplayCrop(DisplayRectOf(croper->GetCropRect()));
    PlaceCropButtons();
}

void TfrmEditMedia::CropEnd(TObject*) {
    btnCancelCrop->SetVisible(true);
    btnApplyCrop->SetVisible(true);
}

void TfrmEditMedia::btnCropClick(TObject*) {
    const bool show = !pnlCrop->Visible();
    pnlCrop->SetVisible(show);
    btnCrop->SetDown(show);
    // Closing the panel puts away the ratio buttons and leaves crop mode as it is; a clip already
    // in crop mode likewise needs no second entry below.
    if (!show) return;
    const int choice = CropChoice();
    rbCustomize->SetChecked(choice == ccCustomize);
    rb16x9->SetChecked(choice == cc16x9);
    rb4x3->SetChecked(choice == cc4x3);
    rbNoCrop->SetChecked(choice == ccNoCrop);
    TMPVCroper* croper = m_player->Croper();
    if (!croper || croper->Visible()) return;
    if (Playing()) m_player->Pause();
    ShowPlayLook(false);
    EnterCropMode();
}

void TfrmEditMedia::rbCustomizeClick(TObject* sender) {
    auto* control = dynamic_cast<TControl*>(sender);
    if (!control || m_loading) return;
    SetAttribute(kCropRatio, control->Tag());
    ApplyCropChoice(control->Tag());
}

// Clears CropBefore along with the rest, so whoever needs the saved crop or the croper's rectangle
// has to take it before calling this.
void TfrmEditMedia::LeaveCropEditing() {
    if (TClipEditState* state = StateOf(m_clip)) {
        state->CropEditing = false;
        state->Cropped = false;
        state->CropBefore.reset();
    }
    if (TMPVCroper* croper = m_player->Croper()) croper->SetVisible(false);
    btnCancelCrop->SetVisible(false);
    btnApplyCrop->SetVisible(false);
    SetToolsEnabled(true);
    pnlCrop->SetVisible(false);
    btnCrop->SetDown(false);
}

void TfrmEditMedia::btnCancelCropClick(TObject*) {
    TClipEditState* state = StateOf(m_clip);
    // Taken out before LeaveCropEditing clears it. Without a saved crop nothing is put back and
    // the processor's crop stays as it is.
    const std::optional<TClipCrop> before =
        state ? std::exchange(state->CropBefore, std::nullopt) : std::nullopt;
    LeaveCropEditing();
    if (before) {
        PutClipCrop(m_clip, *before);
        state->Cropped = IsCropped(m_clip);
    }
    ShowProcessorCrop();
    ShowEdits();
}

void TfrmEditMedia::btnApplyCropClick(TObject*) {
    TMPVCroper* croper = m_player->Croper();
    // The croper's rectangle is read while it is still shown; without a croper the one stored in
    // the clip is used.
    const TCropRect display = croper ? DisplayRectOf(croper->GetCropRect()) : DisplayCrop();
    LeaveCropEditing();
    const QSize source = SourceSize();
    SetProcessorCrop(Orientation().DisplayToSource(display, source.width(), source.height()));
    if (TClipEditState* state = StateOf(m_clip)) state->Cropped = true;
    ShowProcessorCrop();
    ShowEdits();
}

void TfrmEditMedia::ShowProcessorCrop() {
    const bool resume = IsVideo() && Playing();
    if (resume) m_player->Pause();
    ApplyCropToView(false);
    if (resume) m_player->Resume();
}

// ---- effects ----

void TfrmEditMedia::rvEffectSelectItem(TObject*, TResItem* item, bool selected) {
    if (m_loading || !selected || !rvEffect->Enabled()) return;
    ApplyEffectItem(item);
}

void TfrmEditMedia::ApplyEffectItem(TResItem* item) {
    IEffectResource* effect = item == NoneItem() ? nullptr : EffectOfItem(item);
    if (NameOf(effect) != ClipEffectName()) ChangeClipEffect(effect);
    ShowEdits();
}

void TfrmEditMedia::ChangeClipEffect(IEffectResource* effect) {
    const bool resume = IsVideo() && Playing();
    if (resume) m_player->Pause();
    SetClipEffect(effect);
    if (resume) m_player->Resume();
}

// Crop mode takes the effect off the clip while the grid keeps its selection, so the selected item
// is the memory of it. A clip that has an effect, or a grid with None selected, is left alone.
void TfrmEditMedia::RestoreGridEffect() {
    TResItem* selected = rvEffect->FirstSelected();
    if (!ClipEffect() && selected && selected != NoneItem())
        ChangeClipEffect(EffectOfItem(selected));
}

// ---- what the preview and the strip show ----

void TfrmEditMedia::ShowEdits() {
    const TClipEditState* state = StateOf(m_clip);
    const bool cropping = state && state->CropEditing;
    if (!cropping) RestoreGridEffect();
    Redraw();
    // In crop mode the processor is open to the whole source, so a thumbnail made now would show
    // the picture uncropped.
    if (!cropping && m_clip) m_clip->RefreshThumbnail();
}

void TfrmEditMedia::rvEffectDrawItem(TObject*, TResItem* item) {
    TResourceItem* data = item->Data();
    TBitmap* picture = data == m_none.get() ? m_nonePicture.get()
                       : data               ? data->GetThumbnail()
                                            : nullptr;
    TCanvas* canvas = item->Canvas();
    const TRect rect = item->GetImageRect();
    if (!picture || !picture->Handle()) {
        canvas->Brush().SetColor(clBlack);
        canvas->FillRect(rect);
        return;
    }
    canvas->StretchDraw(rect, picture);
}

// ---- reset ----

void TfrmEditMedia::btnResetClick(TObject*) {
    if (GetConfirmResetEffect()) {
        bool noShow = false;
        const int answer =
            ShowAppMessageBoxNoShow(Handle(), Translate(QStringLiteral("INF_ResetAllOperation")),
                                    MB_YESNO | MB_ICONQUESTION, noShow);
        // The wish not to be asked again is saved with either answer, so a No with the box ticked
        // also makes later resets go ahead without a question.
        SetConfirmResetEffect(!noShow);
        if (answer != IDYES) return;
    }
    ResetClip();
}

// Puts the clip back to no turn, no flip, no crop and no effect, and a video to its slot from the
// source's start with the volume bar at 100. None must be selected before ShowEdits runs at the
// end, or RestoreGridEffect would find the old effect selected and give it back to the clip.
void TfrmEditMedia::ResetClip() {
    if (btnCancelCrop->Visible()) LeaveCropEditing();
    {
        TFlagScope loading(m_loading);
        if (TResItem* none = NoneItem()) none->SetSelected(true);
        rvEffect->SetPosition(0);
    }
    TBusyCursor busy;
    if (IsVideo()) {
        const TCutRange cut =
            TrimCutRange{SlotLength(), m_duration, vtbProgress->Max()}.SlotFromStart();
        PutCut(cut.Start, cut.End);
        vtbVolume->SetPosition(100);
    }
    if (IVideoClipProcessor* processor = Processor()) {
        processor->SetRotation(0, 0, 0);
        processor->SetFlip(0);
    }
    if (TClipEditState* state = StateOf(m_clip)) {
        state->CropEditing = false;
        state->Cropped = false;
        state->CropBefore.reset();
    }
    // An empty display rectangle with cc4x3 means the next entry into crop mode starts from the
    // croper's own rectangle, held to 4:3.
    SetAttribute(kCropRatio, cc4x3);
    SetDisplayCrop({});
    SetProcessorCrop(WholeOf(SourceSize()));
    SetClipEffect(nullptr);
    m_player->Stop();
    ShowPlayLook(false);
    {
        // The streams again, at the clip's new orientation and size.
        ComPtr<IMediaStream> stream;
        if (m_clip && m_clip->EngineClip() &&
            SUCCEEDED(m_clip->EngineClip()->QueryInterface(IID_IMediaStream, stream.PutVoid())) &&
            stream)
            stream->Seek(0.0, 0);
        TAudioClip* audio = m_clip ? m_clip->AudioPart() : nullptr;
        const ComPtr<IMediaStream> sound = audio ? audio->GetStream() : ComPtr<IMediaStream>();
        m_player->RemovePendingReports();
        m_player->OpenStreams(stream.Get(), sound.Get());
        m_stoppedForCrop = true;
    }
    ApplyCropToView(true);
    ShowEdits();
}

// ---- committing and closing ----

void TfrmEditMedia::DoOK() {
    // Commits the current clip, and has to run before m_clip changes because it reads the bar's
    // marks, which belong to that clip.
    TClipEditState* state = StateOf(m_clip);
    if (!m_clip || !state) return;
    IClip* engine = m_clip->EngineClip();
    if (IsVideo() && engine) {
        m_player->OnEnd = {};
        m_player->Stop();
        ShowPlayLook(false);
        const TrimCutRange rule{SlotLength(), m_duration, vtbProgress->Max()};
        const TCutRange cut{vtbProgress->CutStartPos(), vtbProgress->CutEndPos()};
        // OpenClip had set the trims to the whole source. A side for which the rule gives no value
        // keeps that.
        if (const auto trimIn = rule.TrimIn(cut)) engine->SetTrimIn(*trimIn);
        if (const auto trimOut = rule.TrimOut(cut)) engine->SetTrimOut(*trimOut);
        if (m_clip->Item()) m_clip->Item()->ApplyGroup();
    }
    // Comes before the names are compared: an effect that crop mode took off would otherwise count
    // as a change and be reported.
    RestoreGridEffect();
    m_clip->RefreshClip();
    const QString effect = ClipEffectName();
    if (effect != state->SavedEffect) {
        if (ReportUsage) ReportUsage(QStringLiteral("effect1"));
        state->SavedEffect = effect;
    }
    const LONGLONG trimIn = TrimInOf(m_clip);
    if (trimIn != state->SavedTrimIn) {
        if (ReportUsage) ReportUsage(QStringLiteral("trim1"));
        state->SavedTrimIn = trimIn;
    }
    // The strip shows the clip as it is now: turned, flipped, cropped, trimmed, with its effect.
    m_clip->RefreshThumbnail();
}

void TfrmEditMedia::pvMediaSelectItem(TObject*, TKQListItem* item, bool selected) {
    auto* photo = dynamic_cast<TKQPhotoItem*>(item);
    if (m_loading || !selected || !photo || photo == m_clipItem || !Board) return;
    const int cell = int(photo->UserData());
    if (cell < 0 || cell >= Board->Count() || !IsMediaClip(Board->Clips(cell)->Clip)) return;
    // The old clip is committed while m_clip and the marks still belong to it; only then do the
    // item and the clip change.
    DoOK();
    m_clipItem = photo;
    LoadClip(Board->Clips(cell)->Clip);
}

// OK accepts crops that were still being drawn, on each clip left in crop mode and not just the
// current one. Clearing CropEditing tells FinishEditing that there is nothing to undo.
void TfrmEditMedia::WriteCropEditingClips() {
    for (auto& [clip, state] : m_states) {
        if (!state.CropEditing) continue;
        const QSize source = SourceSizeOf(clip);
        CropClip(clip,
                 OrientationOf(ProcessorOf(clip).Get())
                     .DisplayToSource(ClipCropOf(clip).Display, source.width(), source.height()));
        state.CropEditing = false;
        state.CropBefore.reset();
        clip->RefreshThumbnail();
    }
}

void TfrmEditMedia::btnEditOkClick(TObject*) {
    WriteCropEditingClips();
    SetModalResult(mrOk);
}

void TfrmEditMedia::FinishEditing() {
    if (m_finished) return;
    m_finished = true;
    for (auto& [clip, state] : m_states) {
        // Still in crop mode here means that the dialog was not closed with OK, so the crop from
        // before comes back. Trim, volume, orientation and effect have no such copy and stay as
        // edited.
        if (!state.CropEditing || !state.CropBefore) continue;
        PutClipCrop(clip, *state.CropBefore);
        clip->RefreshThumbnail();
    }
    if (m_player) DoOK();
    for (auto& [clip, state] : m_states) {
        // Its group fits the picture into its frame in the shape the edits left it (turned,
        // cropped), as the preview and the outputs draw it.
        if (IKQClip* item = clip->Item()) item->ApplyGroup();
        ShowCaption(clip);
    }
    ReleaseResViewPreview(rvEffect);
}

// Texts are blanked so that the preview and the strip show the picture without them; FinishEditing
// brings them back through ShowCaption. A caption with no text is left alone and needs no new
// thumbnail.
void TfrmEditMedia::HideCaption(TKQClip* clip) {
    TCaptionClip* caption = clip->CaptionPart();
    if (!caption || caption->AllTextsEmpty()) return;
    caption->BlankTexts();
    clip->RefreshThumbnail();
}

void TfrmEditMedia::ShowCaption(TKQClip* clip) {
    TCaptionClip* caption = clip->CaptionPart();
    if (!caption || !caption->HasSavedTexts()) return;
    caption->RestoreTexts();
    clip->RefreshThumbnail();
}

// ---- the strip ----

void TfrmEditMedia::pvMediaAdvancedCustomDrawItem(TKQCustomListView* sender, TKQListItem* item,
                                                  TCustomDrawState, TCustomDrawStage stage,
                                                  bool& defaultDraw) {
    auto* photo = dynamic_cast<TKQPhotoItem*>(item);
    if (stage != cdPrePaint || !photo || !Board) return;
    defaultDraw = false;
    const int cell = int(photo->UserData());
    TKQClip* clip = cell >= 0 && cell < Board->Count() ? Board->Clips(cell)->Clip : nullptr;
    TCanvas* canvas = sender->Canvas();
    const TRect icon = item->DisplayRect(drIcon);
    if (item->Selected()) {
        canvas->Brush().SetColor(kStripSelectedColor);
        canvas->FillRect(icon);
    }
    // The margin lets the selection colour show as a frame: an icon of 166 by 98 leaves a picture
    // of 160 by 93.
    const TRect picture{icon.left + 3, icon.top + 3, icon.right - 3, icon.bottom - 2};
    TBitmap* thumbnail = clip ? clip->GetThumbnail() : nullptr;
    if (thumbnail && !thumbnail->Empty()) {
        SetStretchBltMode(canvas->Handle(), HALFTONE);
        canvas->StretchDraw(picture, thumbnail);
    }
    if (!clip || clip->GetMediaType() != CLIP_VIDEO) return;
    const TRect band{picture.left, picture.bottom - kVideoBandHeight, picture.right,
                     picture.bottom};
    if (std::unique_ptr<TGPGraphics> graphics{TGPGraphics::FromHDC(canvas->Handle())}) {
        TGPSolidBrush shade(MakeColor(kVideoBandAlpha, 0, 0, 0));
        graphics->FillRectangle(&shade, REAL(band.left), REAL(band.top),
                                REAL(band.right - band.left), REAL(band.bottom - band.top));
    }
    ilFlag->Draw(canvas, band.left + 4, band.top, kVideoFlag, true);
}

// ---- running ----

void SetMediaEditorRunner(TMediaEditorRunner runner) {
    // A runner set here is called with the prepared dialog in place of ShowModal; an empty one
    // brings the modal run back.
    Runner() = std::move(runner);
}

// Collects what the dialog can change, for ShowMediaEditor to compare. Crop takes in the ratio
// choice and the display rectangle, so a change to those alone also counts.
TClipEdits EditsOf(TKQClip* clip) {
    TClipEdits edits;
    IClip* engine = clip ? clip->EngineClip() : nullptr;
    if (!engine) return edits;
    engine->GetTrimIn(&edits.TrimIn);
    engine->GetTrimOut(&edits.TrimOut);
    if (TAudioClip* audio = clip->AudioPart()) edits.Volume = audio->GetVolume();
    edits.Orientation = OrientationOf(ProcessorOf(clip).Get());
    edits.Crop = ClipCropOf(clip);
    edits.EffectId = EffectIdOf(EffectOf(clip).Get());
    return edits;
}

namespace {

// The edits of every photo and video of the storyboard, in cell order.
std::vector<TClipEdits> BoardEdits(TQuelBoard* board) {
    std::vector<TClipEdits> edits;
    for (int cell = 0; board && cell < board->Count(); ++cell) {
        TKQClip* clip = board->Clips(cell)->Clip;
        if (IsMediaClip(clip)) edits.push_back(EditsOf(clip));
    }
    return edits;
}

void RunMediaEditor(TQuelBoard* board, TKQClip* clip) {
    std::unique_ptr<TfrmEditMedia> dialog(CreateSkinned<TfrmEditMedia>(Application));
    // Whatever ends the dialog, the clip being edited is committed (a video is trimmed to its
    // slot again) and the saved crops come back, before the dialog goes.
    struct TFinish {
        TfrmEditMedia* dialog;
        ~TFinish() {
            try {
                dialog->FinishEditing();
            } catch (...) {
                // An exception leaving a destructor would end the program, so it is handled here,
                // whether or not another one is already on its way.
                ApplicationHandleException(dialog, std::current_exception());
            }
        }
    } finish{dialog.get()};
    dialog->Board = board;
    dialog->Clip = clip;
    dialog->InitDialog();
    if (Runner())
        Runner()(*dialog);
    else
        dialog->ShowModal();
}

}  // namespace

// Answers whether anything changed by comparing the clips before and after, not by how the dialog
// was closed, since edits stay on the clips even without OK. A change made and undone again counts
// as none.
bool ShowMediaEditor(TQuelBoard* board, TKQClip* clip) {
    const std::vector<TClipEdits> before = BoardEdits(board);
    RunMediaEditor(board, clip);
    return BoardEdits(board) != before;
}
