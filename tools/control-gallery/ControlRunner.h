// Runs the control gallery's scripts (ControlScript.h): the widget gallery's runner, whose form
// and `control` lines make any class of the skinned toolkit by name, with keys, presses, moves,
// held presses, property reads and writes and the loss of activation on top. It logs what the
// widget gallery logs and:
//
//   EVENT NAME OnClick | OnMouseDown x=X y=Y | OnKeyDown key=VK | OnTrailLabelClick
//   EVENT NAME OnChange | OnButtonClick          an edit's text changed; a button edit's button
//                                                 clicked
//   EVENT NAME OnChange text=T | OnSelect index=N | OnDropDown | OnCloseUp    combo boxes
//   EVENT NAME OpenHyperLink url=URL result=0|1   a hyperlink label's click: the address handed
//                                                 to the shell (empty when refused) and the answer
//   EVENT NAME OnChanging | OnChange               a page control's page is about to change
//                                                 (allowed) and has changed
//   get NAME Prop=Value                           one line for each property of a `get` line
//   EVENT NAME WM_HSCROLL|WM_VSCROLL code=SB_... pos=N
//                                                 every scroll message a windowed control gets
//                                                 (horizontal codes by their LEFT/RIGHT names;
//                                                 pos is the message's position word)
//   EVENT NAME OnScroll code=scXxx pos=N | OnChange   a scroll bar's scroll requests (with the
//                                                 position proposed) and position changes
//   parts NAME bar=h|v length= arrow= min= max= page= pos= thumb=START,END
//                                                 a scroll bar control's bar, or each shown
//                                                 skinned window bar (BarParts.h)
//   EVENT NAME OnChange | OnChanging | OnTrackButtonDown | OnTrackButtonUp | OnCutButtonDown |
//              OnCutButtonUp                      a video track bar's events
//   EVENT NAME PreviewPositionChange pos=N        ... the position it is offered (not refused)
//   EVENT NAME OnCutRangeChanging|OnCutRangeChange pointer=cpCutStart|cpCutEnd
//   parts NAME thumb=L,T,R,B cutstart=L,T,R,B cutend=L,T,R,B   a track bar's `parts` line
//   layout NAME columns=C spacing=S                a theme board's `layout` line, then one line
//   item NAME I L,T,W,H                            for each cell laid out (index and bounds)
//   EVENT NAME OnItemBtnClk item=I tag=T           a board cell's button clicked
//   EVENT NAME OnItemDblClick item=I               a board cell double-clicked
//
// A filled theme board draws generated thumbnails (a sky and hills in a colour of the cell's
// index); every fourth cell shows the download circle at (index x 8) mod 100 percent, and every
// cell has a text button "Use" (tag 1) in the caption row.
//
// Hyperlink labels get no logging OnClick (so their click opens the link) unless a `control` or
// `set` line gives them OnClick=log. While the runner lives, nothing reaches the shell: the
// addresses are recorded, and the shell's answer is "opened".
#pragma once

#include <QString>
#include <memory>
#include <set>
#include <vector>

#include "ControlScript.h"
#include "GalleryRunner.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQScrollBar.h"
#include "kqcontrols/KQVideoTrackBar.h"
#include "kqcontrols/WideFileUtils.h"
#include "make/QuelBoard.h"
#include "vcl/StdCtrls.h"
#include "views/QuelView.h"
#include "views/ResView.h"

class TControlRunner : public TGalleryRunner {
public:
    TControlRunner();
    ~TControlRunner() override;

    using TGalleryRunner::Run;
    // The lines in order. A `press` that a control holds in a loop of its own until the button
    // comes up (a scroll bar's thumb drag) hands that loop the script's next lines: each time
    // the loop waits for input, the next line runs, as a person's next move would reach it.
    void Run(const std::vector<TControlCommand>& commands);
    void Run(const TControlCommand& command);
    // The form's client area once the skin's fades have run to their end (their clock stepped
    // by hand, so no waiting).
    QImage SettledShot();

protected:
    void Watch(TControl* control) override;

private:
    void Dispatch(const TControlCommand& command);
    // A widget gallery line; a `control` line's OnClick=log is the runner's own.
    void RunGalleryLine(TScriptCommand command);
    void SendKeys(const TScriptCommand& command);
    // The left button down at the line's point; the lines that follow run while a control's
    // loop waits for them. When the script ends with the button still down, the button comes up
    // where it went down and the press is refused.
    void Press(const TScriptCommand& command);
    // NAME's centre moved by the line's DX, DY (the numbers from `first` on, when there).
    QPoint Point(const TScriptCommand& command, std::size_t first) const;
    void Hold(const TScriptCommand& command);
    void SetProperties(TScriptCommand command);
    void LogProperties(const TScriptCommand& command);
    // A track bar's parts, a scroll bar control's bar or a control's skinned window bars.
    void LogParts(const TScriptCommand& command);
    void Deactivate();
    // NAME's items (list and combo boxes) or lines (memos) become N numbered texts; a theme
    // board's cells become N numbered cells; a resource grid's items N numbered ones; a
    // storyboard's cells a fixed opening, N - 2 clips with a caption button and a fixed
    // closing (and a storyboard without a scroll bar takes the first one beside it).
    void Fill(const TScriptCommand& command);
    void FillBoard(TQuelView& board, int count);
    void FillGrid(TResView& grid, int count);
    void FillStoryboard(TQuelBoard& board, int count);
    void LogLayout(const TScriptCommand& command);
    void LogGridLayout(TResView& grid);
    void LogStoryboardLayout(TQuelBoard& board);
    // The filled grid's pictures and events.
    void DrawGridItem(TObject* sender, TResItem* item);
    void GridItemDoubleClicked(TObject* sender, TResItem* item);
    void GridItemEdited(TObject* sender, TResItem* item);
    // The filled storyboard's answers and events.
    void DrawStoryboardItem(TObject* sender, TQuelClip* clip, const TRect& rect);
    void StoryboardButtonPart(TObject* sender, TQuelClip* clip, int tag, int& partId);
    void StoryboardMoveDrop(TObject* sender, int index);
    void StoryboardSelectChange(TObject* sender);
    // The filled board's answers and events.
    void DrawBoardItem(TObject* sender, TQuelItem* item, const TRect& rect);
    void BoardButtonPart(TObject* sender, TQuelItem* item, int& partId, int tag);
    void BoardButtonText(TObject* sender, TQuelItem* item, QString& text, int tag);
    void BoardButtonClicked(TObject* sender, TQuelItem* item, int tag);
    void BoardItemDoubleClicked(TObject* sender, TQuelItem* item);
    // Takes OnClick=log out of the properties; whether it was there.
    static bool TakeClickLogging(std::vector<TScriptProperty>& properties);
    // Gives the control the logging OnClick unless it is a hyperlink label without OnClick=log.
    void ApplyClickRule(TControl& control);

    void MousePressed(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void KeyPressed(TObject* sender, WORD& key, TShiftState shift);
    void TrailClicked(TObject* sender);
    void PageChanging(TObject* sender, bool& allowChange);
    void EditButtonClicked(TObject* sender);
    void LinkOpened(TKQLabel& label, bool opened);
    void ScrollBarScrolled(TObject* sender, TScrollCode code, int& position);
    // OnChange of a scroll bar, a page control or an edit.
    void Changed(TObject* sender);
    // A video track bar's events.
    void WatchTrackBar(TKQVideoTrackBar& bar);
    // Logs the track bar event of that index in kTrackEvents.
    template <int Event>
    void TrackNotified(TObject* sender) {
        LogEvent(sender, QLatin1String(kTrackEvents[Event]));
    }
    static constexpr const char* kTrackEvents[] = {"OnChanging",        "OnChange",
                                                   "OnTrackButtonDown", "OnTrackButtonUp",
                                                   "OnCutButtonDown",   "OnCutButtonUp"};
    void TrackPreview(TObject* sender, const int position, bool& handled);
    static QString CutPointerName(TCutPointer pointer);
    void CutRangeChanging(TKQVideoTrackBar* sender, TCutPointer pointer);
    void CutRangeChange(TKQVideoTrackBar* sender, TCutPointer pointer);
    void ComboChanged(TObject* sender);
    void ComboSelected(TObject* sender);
    void ComboDroppedDown(TObject* sender);
    void ComboClosedUp(TObject* sender);

    // Logs the scroll messages of one windowed control before its own message method runs.
    class TScrollLog;
    // The script Run goes through and its next line (none outside Run).
    const std::vector<TControlCommand>* m_script = nullptr;
    std::size_t m_next = 0;
    // This runner while it lives (the scroll logs outlive it), then null.
    std::shared_ptr<TControlRunner*> m_self = std::make_shared<TControlRunner*>(this);
    TNotifyEvent m_clickHandler;
    std::set<QString> m_clicksLogged;  // names in lower case
    QString m_handed;                  // what reached the shell since the last link event
    TShellOpener m_previousOpener;
    THyperLinkWatcher m_previousWatcher;
};
