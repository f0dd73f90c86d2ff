// Runs the control gallery's scripts (ControlScript.h): the widget gallery's runner, whose form
// and `control` lines make any class of the skinned toolkit by name, with keys, presses, moves,
// held presses, property reads and writes and the loss of activation on top. It logs what the
// widget gallery logs and:
//
//   EVENT NAME OnClick | OnMouseDown x=X y=Y | OnKeyDown key=VK | OnTrailLabelClick
//   EVENT NAME OnChange text=T | OnSelect index=N | OnDropDown | OnCloseUp    combo boxes
//   EVENT NAME OpenHyperLink url=URL result=0|1   a hyperlink label's click: the address handed
//                                                 to the shell (empty when refused) and the answer
//   get NAME Prop=Value                           one line for each property of a `get` line
//   parts NAME bar=h|v length= arrow= min= max= page= pos= thumb=START,END
//                                                 each shown skinned window bar (BarParts.h)
//
// Hyperlink labels get no logging OnClick (so their click opens the link) unless a `control` or
// `set` line gives them OnClick=log. While the runner lives, nothing reaches the shell: the
// addresses are recorded, and the shell's answer is "opened".
#pragma once

#include <QString>
#include <set>
#include <vector>

#include "ControlScript.h"
#include "GalleryRunner.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/StdCtrls.h"

class TControlRunner : public TGalleryRunner {
public:
    TControlRunner();
    ~TControlRunner() override;

    using TGalleryRunner::Run;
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
    // NAME's centre moved by the line's DX, DY (the numbers from `first` on, when there).
    QPoint Point(const TScriptCommand& command, std::size_t first) const;
    void Hold(const TScriptCommand& command);
    void SetProperties(TScriptCommand command);
    void LogProperties(const TScriptCommand& command);
    void LogParts(const TScriptCommand& command);
    void Deactivate();
    // Takes OnClick=log out of the properties; whether it was there.
    static bool TakeClickLogging(std::vector<TScriptProperty>& properties);
    // Gives the control the logging OnClick unless it is a hyperlink label without OnClick=log.
    void ApplyClickRule(TControl& control);

    void MousePressed(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void KeyPressed(TObject* sender, WORD& key, TShiftState shift);
    void TrailClicked(TObject* sender);
    void LinkOpened(TKQLabel& label, bool opened);
    void ComboChanged(TObject* sender);
    void ComboSelected(TObject* sender);
    void ComboDroppedDown(TObject* sender);
    void ComboClosedUp(TObject* sender);

    TNotifyEvent m_clickHandler;
    std::set<QString> m_clicksLogged;  // names in lower case
    QString m_handed;                  // what reached the shell since the last link event
    TShellOpener m_previousOpener;
    THyperLinkWatcher m_previousWatcher;
};
