// TfrmEditMedia: the media editor, the modal dialog in which the make page edits the photos and
// videos of the storyboard one clip at a time. It previews the clip in its own player, trims a
// video to the length of its theme slot (the trim bar's cut range always keeps the slot's
// length; Play plays the cut, from its start to its end), sets the video's sound volume,
// rotates and flips, crops with a free or fixed ratio, and applies one effect of the resource
// library's effect list. The strip at the bottom shows every photo and video of the
// storyboard; selecting another one commits the current clip and loads the other. Every edit
// goes straight into the engine clips through the wrappers (TKQClip); the make page refreshes
// afterwards.
//
// While a video is edited its engine clip plays its whole source (OpenClip); committing it
// (DoOK) sets the trims from the cut range and lets the bridge clip re-apply its group, which
// trims it to its slot again. ShowMediaEditor commits on every way out of the dialog, an
// exception included, so a clip never stays at its whole source in the project.
//
// The editor edits pictures: while it is open, the captions of the strip's clips are put aside
// (their texts blanked without marking the project), so that the preview and every thumbnail of
// the strip show the clip's picture alone, the edited clip and the others alike. The texts come
// back, and the thumbnails are rebuilt with them, on every way out. Putting them aside once for
// the dialog's life, rather than around each thumbnail, keeps what the off-thread thumbnail
// builder reads the same from the first rebuild to the close.
//
// Main thread only. The storyboard and its wrappers belong to the make page.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQListView.h"
#include "kqcontrols/KQVideoTrackBar.h"
#include "make/rules/ClipOrientation.h"

class TKQClip;
class TKQLabel;
class TKQPanel;
class TKQPhotoItem;
class TKQPhotoView;
class TKQRadioButton;
class TKQScrollBar;
class TKQSkinButton;
class TKQSkinImage;
class TMediaPlayer;
class TQuelBoard;
class TResItem;
class TResView;
class TResourceItem;
class TResourceList;
class TSkinImageList;
struct IEffectResource;
struct IVideoClipProcessor;

// Posted by the editor to itself when the mouse is released over the trim bar after a cut
// handle was dragged (family mfPrivate); its handler applies the trim rule once more.
inline constexpr UINT WM_CUTDRAGGED = 7115;

// A clip's crop as the editor reads and writes it: the processor's rectangle in source pixels,
// the crop choice ("CropRatio", 0 when unset) and the display rectangle (its attributes, each
// edge falling back to the processor's rectangle when unset).
struct TClipCrop {
    TCropRect Crop;
    INT Choice = 0;
    TCropRect Display;

    bool operator==(const TClipCrop&) const = default;
};

// What the editor keeps about each clip of the strip for its lifetime.
struct TClipEditState {
    LONGLONG SavedTrimIn = 0;
    QString SavedEffect;  // the effect's name text when the dialog opened or last committed
    bool CropEditing = false;
    bool Cropped = false;
    // The clip's crop when its crop editing began (crop mode shows the whole picture); Cancel,
    // and a close without OK, put it back. None while the crop is not being edited.
    std::optional<TClipCrop> CropBefore;
};

class TfrmEditMedia : public TfrmBase {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    // Rotations closer than this to the previous one are ignored.
    static constexpr std::chrono::milliseconds kRotationGap{500};
    // The crop choices ("CropRatio").
    enum TCropChoice { ccCustomize = 0, cc16x9 = 1, cc4x3 = 2, ccNoCrop = 3 };

    explicit TfrmEditMedia(TComponent* owner);
    ~TfrmEditMedia() override;

    // The storyboard and the clip to edit first; set before InitDialog.
    TQuelBoard* Board = nullptr;
    TKQClip* Clip = nullptr;
    // The time rotations are gated on; tests step it.
    std::function<Clock::time_point()> Now = [] { return Clock::now(); };
    // Where usage events go (the helper service by default).
    std::function<void(const QString& name)> ReportUsage;

    // Binds the effect grid's events (the grid publishes none).
    void InitControls() override;
    // Fills the strip and the effect grid, makes the player and loads Clip.
    void InitDialog() override;
    // Commits the current clip: the trims from the cut range and the group re-applied for a
    // video, the grid's effect when the clip has none, the usage events of what changed.
    void DoOK() override;
    // The way out of the dialog, whatever it is: crop-editing clips that were cropped get their
    // saved crop back, the current clip is committed, every clip's group is applied again (its
    // picture fitted into its frame in its edited shape), its caption comes back and the grid's
    // preview is dropped.
    void FinishEditing();

    void LoadClip(TKQClip* clip);
    void OpenClip();
    // Runs the trim rule for the cut handle that moved (suspended while loading); the bar's
    // position, the time and the frame follow the handle.
    void ApplyTrimRule(TCutPointer pointer);
    // Rotation or flip by the tool's tag (TOrientationChange).
    void ChangeOrientation(TOrientationChange change);
    // Applies the grid item's effect (null: "None").
    void ApplyEffectItem(TResItem* item);
    void ResetClip();
    void ApplyCropToView(bool reset);

    TKQClip* CurrentClip() const { return m_clip; }
    TMediaPlayer* Player() const { return m_player.get(); }
    double Duration() const { return m_duration; }
    TClipEditState* StateOf(TKQClip* clip);
    TResItem* NoneItem() const;
    // The "CropRatio" attribute (0 when unset).
    int CropChoice() const;
    // The display crop rectangle from the attributes, each edge falling back to the
    // processor's crop.
    TCropRect DisplayCrop() const;
    ClipOrientation Orientation() const;

    // The handlers the form file names.
    void btnEditOkClick(TObject* sender);
    void btnPlayClick(TObject* sender);
    void btnStopClick(TObject* sender);
    void btnRotationLClick(TObject* sender);
    void btnResetClick(TObject* sender);
    void btnCropClick(TObject* sender);
    void rbCustomizeClick(TObject* sender);
    void btnCancelCropClick(TObject* sender);
    void btnApplyCropClick(TObject* sender);
    void vtbProgressChange(TObject* sender);
    void vtbProgressCutRangeChanging(TKQVideoTrackBar* sender, TCutPointer pointer);
    void vtbProgressCutButtonDown(TObject* sender);
    void vtbProgressCutButtonUp(TObject* sender);
    void vtbProgressTrackButtonDown(TObject* sender);
    void vtbProgressTrackButtonUp(TObject* sender);
    void vtbVolumeChanging(TObject* sender);
    void pvMediaSelectItem(TObject* sender, TKQListItem* item, bool selected);
    void pvMediaAdvancedCustomDrawItem(TKQCustomListView* sender, TKQListItem* item,
                                       TCustomDrawState state, TCustomDrawStage stage,
                                       bool& defaultDraw);
    void rvEffectSelectItem(TObject* sender, TResItem* item, bool selected);
    void rvEffectDrawItem(TObject* sender, TResItem* item);

    TKQSkinImage* imgClient = nullptr;
    TKQSkinImage* imgMedia = nullptr;
    TKQPanel* pnlView = nullptr;
    TKQPanel* pnlPlayBar = nullptr;
    TKQSkinButton* btnPlay = nullptr;
    TKQSkinButton* btnStop = nullptr;
    TKQVideoTrackBar* vtbProgress = nullptr;
    TKQLabel* lblDisplay = nullptr;
    TKQSkinImage* btnVolume = nullptr;
    TKQVideoTrackBar* vtbVolume = nullptr;
    TKQPanel* pnlTools = nullptr;
    TKQSkinButton* btnRotationL = nullptr;
    TKQSkinButton* btnRotationR = nullptr;
    TKQSkinButton* btnHorzFlip = nullptr;
    TKQSkinButton* btnVertFlip = nullptr;
    TKQSkinButton* btnCrop = nullptr;
    TKQSkinButton* btnReset = nullptr;
    TKQPanel* pnlCrop = nullptr;
    TKQRadioButton* rbCustomize = nullptr;
    TKQRadioButton* rb16x9 = nullptr;
    TKQRadioButton* rb4x3 = nullptr;
    TKQRadioButton* rbNoCrop = nullptr;
    TKQButton* btnCancelCrop = nullptr;
    TKQButton* btnApplyCrop = nullptr;
    TKQPanel* pnlEffect = nullptr;
    TResView* rvEffect = nullptr;
    TKQScrollBar* sbEffect = nullptr;
    TKQPhotoView* pvMedia = nullptr;
    TSkinImageList* ilFlag = nullptr;

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_CUTDRAGGED, mfPrivate, WMCutDragged)
    MESSAGE_HANDLER(WM_AFTERSHOW, mfWindow, WMAfterShow)
    END_MESSAGE_MAP(TfrmBase)

private:
    void WMCutDragged(TMessage& message);
    // Once on screen: the edited clip's strip item in view and the strip focused.
    void WMAfterShow(TMessage& message);
    void FillStrip();
    // Puts a clip's caption texts aside for the dialog's life, or gives them back; a clip that
    // shows a caption has its thumbnail rebuilt either way.
    void HideCaption(TKQClip* clip);
    void ShowCaption(TKQClip* clip);
    void FillEffects();
    IVideoClipProcessor* Processor() const;
    bool IsVideo() const;
    LONGLONG SlotLength() const;
    // The source picture's size (the sub-picture's source); 0 x 0 when it gives none.
    QSize SourceSize() const;
    // The processor's crop, or the whole source when it has none.
    TCropRect ProcessorCropOrSource() const;
    TCropRect ProcessorCrop() const;
    void SetProcessorCrop(const TCropRect& rect);
    void SetDisplayCrop(const TCropRect& rect);
    void SetAttribute(const char16_t* name, int value);
    // The clip's effect and its name text ("" without one).
    ComPtr<IEffectResource> ClipEffect() const;
    QString ClipEffectName() const;
    void SetClipEffect(IEffectResource* effect);
    // SetClipEffect with a playing video paused around it.
    void ChangeClipEffect(IEffectResource* effect);
    // Puts the grid's chosen effect back on a clip that has none (crop editing takes it off);
    // nothing when "None" is chosen.
    void RestoreGridEffect();
    // Every edit ends here, so that the preview and the strip show the clip's picture as the
    // export will: the grid's effect back on the clip, the frame redrawn and the clip's
    // thumbnail (the strip's and the storyboard cell's) rebuilt. While its crop is edited the
    // clip shows its whole picture without effect under the overlay, and its thumbnail stays.
    void ShowEdits();
    IEffectResource* EffectOfItem(TResItem* item) const;
    void SelectEffectOfClip();
    // Puts the cut range without running the trim rule.
    void PutCut(int start, int end);
    void ShowTimes(double position);
    // The bar, the time and the frame at the cut's start (the player waits for the frame):
    // where Stop goes, and Play starts when the bar stands outside the cut.
    void ShowCutStart();
    void ShowPlayLook(bool playing);
    void PlayerPosition(TObject* sender, double position, double duration);
    void PlayerEnd(TObject* sender, double position, double duration);
    bool Playing();
    void Redraw();
    // Crop mode: the overlay over the whole source, the stored rectangle and choice applied.
    void EnterCropMode();
    void ApplyCropChoice(int choice);
    void SetToolsEnabled(bool enabled);
    void PlaceCropButtons();
    void CropChanging(TObject* sender);
    void CropBegin(TObject* sender);
    void CropEnd(TObject* sender);
    void LeaveCropEditing();
    // The view at the processor's crop once crop editing ended (a playing video paused
    // around it).
    void ShowProcessorCrop();
    // Writes every crop-editing clip's display rectangle, mapped to source pixels, into its
    // processor with the frame size of that crop, as Done does (OK).
    void WriteCropEditingClips();

    std::map<TKQClip*, TClipEditState> m_states;
    TKQClip* m_clip = nullptr;
    TKQPhotoItem* m_clipItem = nullptr;
    std::unique_ptr<TMediaPlayer> m_player;
    std::unique_ptr<TResourceList> m_effects;
    std::unique_ptr<TResourceItem> m_none;
    std::unique_ptr<TBitmap> m_nonePicture;
    std::unique_ptr<TBitmap> m_videoBand;
    double m_duration = 0.0;
    bool m_loading = false;
    bool m_stoppedForCrop = false;
    bool m_cutDragged = false;
    bool m_seeking = false;
    bool m_finished = false;
    TCutPointer m_lastCut = cpCutStart;
    std::optional<Clock::time_point> m_lastRotation;
};

// What the media editor can change of a clip, as the project keeps it: the trims, the sound's
// volume, the rotation and flip, the crop (the processor's rectangle, the crop choice and the
// display rectangle, unset attributes read as the editor reads them) and the effect. Two
// records of a clip differ exactly when it was edited.
struct TClipEdits {
    LONGLONG TrimIn = 0;
    LONGLONG TrimOut = 0;
    INT Volume = -1;  // -1 without sound
    ClipOrientation Orientation;
    TClipCrop Crop;
    INT EffectId = 0;  // 0 without an effect

    bool operator==(const TClipEdits&) const = default;
};
TClipEdits EditsOf(TKQClip* clip);

// Runs the media editor modally on the storyboard for `clip`; true when the editor left a clip
// of the storyboard changed (whether it closed with OK or Esc: edits go straight into the
// clips). The current clip is committed however the dialog ends, also when showing it raises.
bool ShowMediaEditor(TQuelBoard* board, TKQClip* clip);
// How ShowMediaEditor runs the initialised dialog: ShowModal unless a test put its own here.
using TMediaEditorRunner = std::function<int(TfrmEditMedia& dialog)>;
void SetMediaEditorRunner(TMediaEditorRunner runner);
