/*
 * Runs a parsed control script on top of TGalleryRunner: Dispatch sends each command to input,
 * filling, properties or layout logging, and the handlers that Watch hangs on a control write its
 * events to the same log. The script position m_next is shared between the main loop and Press,
 * because a press that waits inside a loop of its own takes the following lines itself. While the
 * runner lives it holds the shell opener and the hyperlink watcher, which are program-wide, and
 * gives them back in its destructor.
 */
#include "ControlRunner.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMetaEnum>
#include <QScopeGuard>
#include <array>
#include <exception>
#include <utility>

#include "BarParts.h"
#include "GalleryInput.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQPageControl.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "vcl/Application.h"
#include "vcl/PropertyIndex.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

// Lives as a child of its control (messages may arrive until the control is gone); logs through
// the runner only while the runner lives.
class TControlRunner::TScrollLog : public QObject {
public:
    // Takes over the control's window procedure. The old one is saved in the initialiser list,
    // before the body replaces it; the other way round the log would call itself without end.
    TScrollLog(std::shared_ptr<TControlRunner*> runner, TWinControl& control)
        : QObject(&control),
          m_runner(std::move(runner)),
          m_control(&control),
          m_previous(control.WindowProc) {
        control.WindowProc = TWndMethod(this, &TScrollLog::WndProc);
    }

private:
    void WndProc(TMessage& message) {
        // The shared pointer itself stays valid after the runner is gone, but what it holds is
        // then null, so messages are still passed on and just not logged.
        if (*m_runner && message.Family == mfWindow &&
            (message.Msg == WM_HSCROLL || message.Msg == WM_VSCROLL)) {
            // The low word of WParam is the scroll code and the high word the position: 0x00280005
            // logs SB_THUMBTRACK with pos=40.
            const bool vertical = message.Msg == WM_VSCROLL;
            (*m_runner)->LogEvent(
                m_control, QStringLiteral("%1 code=%2 pos=%3")
                               .arg(QString::fromLatin1(vertical ? "WM_VSCROLL" : "WM_HSCROLL"),
                                    CodeName(LOWORD(message.WParam), vertical))
                               .arg(HIWORD(message.WParam)));
        }
        // Passed on after logging, so the message's line stands ahead of the lines that its
        // handling causes.
        m_previous(message);
    }

    // The code is the index into the table: 1 is SB_LINEDOWN on a vertical bar and SB_LINERIGHT on
    // a horizontal one. The two tables must keep the same length, as the bounds check looks at the
    // vertical one alone.
    static QString CodeName(int code, bool vertical) {
        static const std::array<const char*, 9> verticalNames{
            "SB_LINEUP",     "SB_LINEDOWN", "SB_PAGEUP", "SB_PAGEDOWN", "SB_THUMBPOSITION",
            "SB_THUMBTRACK", "SB_TOP",      "SB_BOTTOM", "SB_ENDSCROLL"};
        static const std::array<const char*, 9> horizontalNames{
            "SB_LINELEFT",   "SB_LINERIGHT", "SB_PAGELEFT", "SB_PAGERIGHT", "SB_THUMBPOSITION",
            "SB_THUMBTRACK", "SB_LEFT",      "SB_RIGHT",    "SB_ENDSCROLL"};
        // A code outside 0 to 8 is logged as its number.
        if (code < 0 || code >= int(verticalNames.size())) return QString::number(code);
        return QString::fromLatin1(vertical ? verticalNames[std::size_t(code)]
                                            : horizontalNames[std::size_t(code)]);
    }

    std::shared_ptr<TControlRunner*> m_runner;
    TWinControl* m_control;
    TWndMethod m_previous;
};

TControlRunner::TControlRunner() {
    RegisterControlClasses();
    RegisterQuelView();
    RegisterResView();
    RegisterQuelBoard();
    // No browser starts: the address is kept in m_handed for LinkOpened, and the answer true
    // reports the opening as done.
    m_previousOpener = SetShellOpener([this](const std::string& argument) {
        m_handed = QString::fromStdString(argument);
        return true;
    });
    m_previousWatcher =
        SetHyperLinkWatcher([this](TKQLabel& label, bool opened) { LinkOpened(label, opened); });
}

// The shared pointer is cleared first, which silences the scroll logs that live on with their
// controls. Then the two hooks go back to what they were before the constructor; they capture
// `this` and must not outlive the runner.
TControlRunner::~TControlRunner() {
    *m_self = nullptr;
    SetHyperLinkWatcher(std::move(m_previousWatcher));
    SetShellOpener(std::move(m_previousOpener));
}

void TControlRunner::Run(const std::vector<TControlCommand>& commands) {
    // The commands are borrowed for the length of this call. The guard clears the pointer also
    // when a line throws.
    m_script = &commands;
    const auto done = qScopeGuard([this] { m_script = nullptr; });
    // The position moves on before the line runs, so a Press in that line finds the next one in
    // m_next. Lines it takes are not run again here, which is why the loop has no step of its own.
    for (m_next = 0; m_next < commands.size();) Run(commands[m_next++]);
}

// The main loop and a waiting Press both run their lines through here.
void TControlRunner::Run(const TControlCommand& command) {
    RunScriptLine(command.Words.Line, [&] { Dispatch(command); });
}

// The longest fade takes kFadeOutSteps ticks; every tick of the hand-stepped clock is later than
// any interval.
QImage TControlRunner::SettledShot() {
    // Static, so that the tick source can read it without a capture. It starts at the real tick
    // count, and time does not jump back for fades already under way.
    static std::uint64_t now = 0;
    now = SkinTickCount();
    SetSkinTickSource([] { return now; });
    // Goes one tick beyond the longest fade. Messages are processed after each tick so that the
    // repaints it asked for are done before the picture is taken.
    for (int tick = 0; tick <= TSkinFadeAnimator::kFadeOutSteps; ++tick) {
        now += 1000;
        // Asked for anew in each round, since there may be no clock.
        if (TSkinAnimatorClock* clock = AnimatorClock()) clock->Tick();
        Application->ProcessMessages();
    }
    // Takes the hand-stepped clock away again before the picture is shot.
    SetSkinTickSource(nullptr);
    return Shot();
}

void TControlRunner::Dispatch(const TControlCommand& command) {
    const TScriptCommand& words = command.Words;
    switch (command.Verb) {
        case TControlVerb::Gallery:
            return RunGalleryLine(words);
        case TControlVerb::Key:
            return SendKeys(words);
        case TControlVerb::Press:
            return Press(words);
        case TControlVerb::Release:
            return galleryinput::Release(&RequireForm(words), Point(words, 0));
        case TControlVerb::Move:
            return galleryinput::MoveTo(&RequireForm(words), Point(words, 0));
        case TControlVerb::Hold:
            return Hold(words);
        case TControlVerb::Set:
            return SetProperties(words);
        case TControlVerb::Get:
            return LogProperties(words);
        case TControlVerb::Deactivate:
            // Called for its check alone; the form itself is not needed.
            RequireForm(words);
            return Deactivate();
        case TControlVerb::Fill:
            return Fill(words);
        case TControlVerb::Parts:
            return LogParts(words);
        case TControlVerb::Layout:
            return LogLayout(words);
    }
}

// The active window goes, which Qt tells the forms (WindowDeactivate); then the application is
// told that it lost the activation as Qt tells it when the window system takes the activation
// elsewhere (no call of Qt's own leads there without a window system that moves it).
void TControlRunner::Deactivate() {
    // The window goes first and the application event follows, so the forms have been told before
    // the application is.
    QApplication::setActiveWindow(nullptr);
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
}

// ---- lines of the widget gallery ----

void TControlRunner::RunGalleryLine(TScriptCommand command) {
    const bool control = command.Verb == TScriptVerb::Control;
    // `OnClick=log` is a word of the script and no value the property could take, so it is removed
    // before the base class sees the properties. The command is taken by value for this reason.
    const bool logged = control && TakeClickLogging(command.Properties);
    TGalleryRunner::Run(command);
    if (!control) return;
    // Noted once the base class has run the line, so a line that throws leaves no name behind.
    // Lower case makes the later lookup ignore case.
    if (logged) m_clicksLogged.insert(command.Names[1].toLower());
    // Comes last, as the rule asks whether the label is a hyperlink and the line's properties may
    // decide that.
    ApplyClickRule(Control(command, command.Names[1]));
}

void TControlRunner::Watch(TControl* control) {
    // The base class goes first: the OnClick handler found after it is kept in m_clickHandler,
    // from where ApplyClickRule can hand it out again. The type tests below are separate and no
    // else chain, so a control that passes several gets the handlers of each.
    TGalleryRunner::Watch(control);
    m_clickHandler = control->OnClick;
    control->OnMouseDown = TMouseEvent(this, &TControlRunner::MousePressed);
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        windowed->OnKeyDown = TKeyEvent(this, &TControlRunner::KeyPressed);
        // Not leaked: the log makes itself a child of the control and is deleted with it.
        new TScrollLog(m_self, *windowed);
    }
    if (auto* label = dynamic_cast<TKQLabel*>(control)) {
        label->OnTrailLabelClick = TNotifyEvent(this, &TControlRunner::TrailClicked);
    }
    if (auto* bar = dynamic_cast<TKQScrollBar*>(control)) {
        bar->OnScroll = TScrollEvent(this, &TControlRunner::ScrollBarScrolled);
        bar->OnChange = TNotifyEvent(this, &TControlRunner::Changed);
    }
    if (auto* bar = dynamic_cast<TKQVideoTrackBar*>(control)) WatchTrackBar(*bar);
    if (auto* pages = dynamic_cast<TKQPageControl*>(control)) {
        pages->OnChanging = TTabChangingEvent(this, &TControlRunner::PageChanging);
        pages->OnChange = TNotifyEvent(this, &TControlRunner::Changed);
    }
    if (auto* edit = dynamic_cast<TEdit*>(control)) {
        edit->OnChange = TNotifyEvent(this, &TControlRunner::Changed);
    }
    if (auto* buttonEdit = dynamic_cast<TKQCustomButtonEdit*>(control)) {
        buttonEdit->OnButtonClick = TNotifyEvent(this, &TControlRunner::EditButtonClicked);
    }
    if (auto* combo = dynamic_cast<TComboBox*>(control)) {
        combo->OnChange = TNotifyEvent(this, &TControlRunner::ComboChanged);
        combo->OnSelect = TNotifyEvent(this, &TControlRunner::ComboSelected);
        combo->OnDropDown = TNotifyEvent(this, &TControlRunner::ComboDroppedDown);
        combo->OnCloseUp = TNotifyEvent(this, &TControlRunner::ComboClosedUp);
    }
}

// The plain notifications hand over just the sender, so the template number is what tells the six
// events apart. The preview and cut range events bring arguments and have handlers of their own.
void TControlRunner::WatchTrackBar(TKQVideoTrackBar& bar) {
    bar.OnChanging = TNotifyEvent(this, &TControlRunner::TrackNotified<0>);
    bar.OnChange = TNotifyEvent(this, &TControlRunner::TrackNotified<1>);
    bar.OnTrackButtonDown = TNotifyEvent(this, &TControlRunner::TrackNotified<2>);
    bar.OnTrackButtonUp = TNotifyEvent(this, &TControlRunner::TrackNotified<3>);
    bar.OnCutButtonDown = TNotifyEvent(this, &TControlRunner::TrackNotified<4>);
    bar.OnCutButtonUp = TNotifyEvent(this, &TControlRunner::TrackNotified<5>);
    bar.PreviewPositionChange = TPreviewPositionChange(this, &TControlRunner::TrackPreview);
    bar.OnCutRangeChanging = TCutChangeEvent(this, &TControlRunner::CutRangeChanging);
    bar.OnCutRangeChange = TCutChangeEvent(this, &TControlRunner::CutRangeChange);
}

// Removes every `OnClick=log`, whatever its case, and answers whether there was one. An OnClick
// with another value stays in the list and is treated as an ordinary property.
bool TControlRunner::TakeClickLogging(std::vector<TScriptProperty>& properties) {
    return std::erase_if(properties, [](const TScriptProperty& property) {
               return SameText(property.Path, QStringLiteral("OnClick")) &&
                      SameText(property.Value, QStringLiteral("log"));
           }) > 0;
}

// A control that is no hyperlink label has its clicks logged without being asked. A hyperlink
// label gets the handler only when a line asked for `OnClick=log`; otherwise its OnClick is
// emptied.
void TControlRunner::ApplyClickRule(TControl& control) {
    const auto* label = dynamic_cast<const TKQLabel*>(&control);
    const bool logged =
        !label || !label->IsHyperLink() || m_clicksLogged.contains(control.Name().toLower());
    control.OnClick = logged ? m_clickHandler : TNotifyEvent();
}

// ---- input ----

QPoint TControlRunner::Point(const TScriptCommand& command, std::size_t first) const {
    QPoint point = Centre(Control(command, command.Names[0]));
    // Offsets count from the control's centre, and `first` tells where they begin. Hold keeps its
    // time in the first number and passes 1: the numbers 500, 10, -4 give the centre moved by 10
    // and -4, while 500 alone gives the centre itself.
    if (command.Numbers.size() >= first + 2) {
        point += QPoint(command.Numbers[first], command.Numbers[first + 1]);
    }
    // Checked after the offset is added, because an offset can lead out of the control.
    CheckReachable(command, point);
    return point;
}

// The keys go to the form's window, which hands them to its focused control.
void TControlRunner::SendKeys(const TScriptCommand& command) {
    TForm& form = RequireForm(command);
    auto* windowed = dynamic_cast<TWinControl*>(&Control(command, command.Names[0]));
    // The focus is moved only for a windowed control other than the form. With the form named, the
    // keys go to whatever has the focus already.
    if (windowed && windowed != &form && windowed->CanFocus()) windowed->SetFocus();
    const QString& keys = command.Names[1];
    // What reads as a key stroke is pressed as one key with its modifiers; anything else is typed
    // as text.
    if (const std::optional<TKeyStroke> stroke = ParseKeyStroke(keys)) {
        galleryinput::KeyClick(&form, stroke->Key, stroke->Modifiers);
    } else {
        galleryinput::Type(&form, keys);
    }
}

// Presses the button and, if the control then waits in an event loop of its own, feeds that loop
// the following script lines, a release among them. If the press returns without waiting, Run goes
// on with the next line in the usual way.
void TControlRunner::Press(const TScriptCommand& command) {
    TForm& form = RequireForm(command);
    const QPoint point = Point(command, 0);
    // The lines are queued from the dispatcher's wait and run as input does; what is queued
    // when the press is over dies with `lines`.
    QObject lines;
    bool queued = false;
    bool running = false;
    std::exception_ptr failure;
    // Runs one line per call. The next is queued when the dispatcher is about to wait again, so
    // each line's effects are handled before the following line starts.
    const auto runNext = [&] {
        queued = false;
        // After a failure no more lines are run, though the loop may still turn until the control
        // lets go.
        if (failure) return;
        running = true;
        try {
            if (!m_script || m_next >= m_script->size()) {
                RaiseScriptError(command.Line,
                                 QStringLiteral("the button is still down at the end of the "
                                                "script (a release line is missing)"));
            }
            Run((*m_script)[m_next++]);
        } catch (...) {
            // An exception must not pass through Qt's event handling, so it is kept here and
            // thrown again once the press has returned.
            failure = std::current_exception();
            // Lets go of the button, so that a loop waiting for the release can end.
            galleryinput::Release(&form, point);
        }
        running = false;
    };
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &lines, [&] {
                         // At most one call is queued at a time. While a line runs, its own event
                         // loops also reach this signal, and `running` keeps the next line from
                         // starting inside it.
                         if (queued || running) return;
                         queued = true;
                         QMetaObject::invokeMethod(&lines, runNext, Qt::QueuedConnection);
                     });
    galleryinput::Press(&form, point);
    // Thrown from outside the event loop, the error reaches the caller as if the line had failed
    // in the main loop.
    if (failure) std::rethrow_exception(failure);
}

// Keeps the button down for a time while events run, with no script lines taken meanwhile. The
// release goes to the point worked out before the press, even if the control has moved since.
void TControlRunner::Hold(const TScriptCommand& command) {
    TForm& form = RequireForm(command);
    const QPoint point = Point(command, 1);
    galleryinput::Press(&form, point);
    galleryinput::RunLoopFor(command.Numbers[0]);
    galleryinput::Release(&form, point);
}

// ---- contents ----

void TControlRunner::Fill(const TScriptCommand& command) {
    RequireForm(command);
    TControl& control = Control(command, command.Names[0]);
    const int count = command.Numbers[0];
    // Boards, grids and storyboards draw their items through handlers and have fill methods of
    // their own; what remains gets plain texts.
    if (auto* board = dynamic_cast<TQuelView*>(&control)) return FillBoard(*board, count);
    if (auto* grid = dynamic_cast<TResView*>(&control)) return FillGrid(*grid, count);
    if (auto* board = dynamic_cast<TQuelBoard*>(&control)) return FillStoryboard(*board, count);
    const bool memo = dynamic_cast<TMemo*>(&control) != nullptr;
    QStringList texts;
    texts.reserve(count);
    for (int i = 1; i <= count; ++i) {
        texts << (memo ? QStringLiteral("Line %1") : QStringLiteral("Item %1")).arg(i);
    }
    if (memo) {
        control.SetText(texts.join(QStringLiteral("\r\n")));
        return;
    }
    TStrings* items = nullptr;
    if (auto* list = dynamic_cast<TListBox*>(&control)) items = list->Items();
    if (auto* combo = dynamic_cast<TComboBox*>(&control)) items = combo->Items();
    // Raised before anything is cleared, so a wrong name leaves the control as it was.
    if (!items) {
        RaiseScriptError(command.Line,
                         QStringLiteral("%1 has no items or lines").arg(command.Names[0]));
    }
    items->Clear();
    for (const QString& text : texts) items->Add(text);
}

// ---- theme boards ----

namespace {

// The text button of a filled board's cells: its rectangle in the caption row and its skin part.
constexpr TRect kUseButton{149, 136, 220, 158};
// Given to AddButton and handed back to the part, text and click handlers, which know the button
// by it.
constexpr int kUseButtonTag = 1;
constexpr int kTextButtonPart = 2;

TColor Rgb(int red, int green, int blue) {
    return TColor(RGB(BYTE(red), BYTE(green), BYTE(blue)));
}

}  // namespace

void TControlRunner::FillBoard(TQuelView& board, int count) {
    // The handlers are in place before the first item is added, so any drawing that follows finds
    // them.
    board.OnDrawItem = TQuelDrawItemEvent(this, &TControlRunner::DrawBoardItem);
    board.OnItemBtnPartId = TQuelItemBtnPartIdEvent(this, &TControlRunner::BoardButtonPart);
    board.OnItemBtnDrawText = TQuelItemBtnTextEvent(this, &TControlRunner::BoardButtonText);
    board.OnItemBtnClk = TQuelItemBtnClkEvent(this, &TControlRunner::BoardButtonClicked);
    board.OnItemDblClick = TQuelItemEvent(this, &TControlRunner::BoardItemDoubleClicked);
    // Filling replaces: the old items are deleted from the last to the first, which leaves the
    // indexes of the rest unchanged, and then the new ones are added in the same update.
    board.BeginUpdate();
    while (board.Count() > 0) board.Delete(board.Count() - 1);
    for (int i = 1; i <= count; ++i) {
        TQuelItem* item = board.AddItem(0);
        item->SetCaption(QStringLiteral("Item %1").arg(i));
        item->AddButton(kUseButton, kUseButtonTag);
    }
    board.EndUpdate();
}

namespace {

// A sky darkening upwards in the index's hue, a sun and two hills, scaled to the rectangle.
void DrawLandscape(TCanvas* canvas, const TRect& rect, int index) {
    // Neighbouring items get clearly different hues, 47 degrees apart: index 1 has 47, index 8 has
    // 376 % 360 = 16. The same index gives the same picture in each run.
    const QColor hue = QColor::fromHsv((index * 47) % 360, 120, 230);
    canvas->Brush().SetStyle(bsSolid);
    // Without an outline the shapes join with no seams; the solid pen is set again at the end.
    canvas->Pen().SetStyle(psClear);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Bands of 4 pixels, the last cut at the lower edge. For a height of 120 the factor is 140 at
    // the top, 120 at band 60 and 101 at band 116, where 100 would leave the hue as it is. An
    // empty rectangle skips the loop and with it the division by the height.
    for (int band = 0; band < height; band += 4) {
        const QColor sky = hue.darker(100 + (height - band) * 40 / height);
        canvas->Brush().SetColor(Rgb(sky.red(), sky.green(), sky.blue()));
        canvas->FillRect(TRect{rect.left, rect.top + band, rect.right,
                               std::min(rect.top + band + 4, rect.bottom)});
    }
    // Places are given on a grid of 214 by 120 and scaled: in a rectangle 428 wide, x(164) lies
    // 328 from the left edge.
    const auto x = [&](int per214) { return rect.left + width * per214 / 214; };
    const auto y = [&](int per120) { return rect.top + height * per120 / 120; };
    canvas->Brush().SetColor(Rgb(255, 236, 160));
    // The height is taken from the scaled width, so the sun stays round when the rectangle has
    // other proportions than the grid.
    canvas->Ellipse(x(164), y(14), x(192), y(14) + (x(192) - x(164)));
    const QColor hill = hue.darker(220);
    canvas->Brush().SetColor(Rgb(hill.red(), hill.green(), hill.blue()));
    canvas->Polygon({{rect.left, rect.bottom}, {x(70), y(60)}, {x(150), rect.bottom}});
    canvas->Polygon(
        {{x(100), rect.bottom}, {x(170), y(75)}, {rect.right, y(95)}, {rect.right, rect.bottom}});
    canvas->Pen().SetStyle(psSolid);
}

}  // namespace

void TControlRunner::DrawBoardItem(TObject* sender, TQuelItem* item, const TRect& rect) {
    const int index = static_cast<TQuelView*>(sender)->IndexOf(item);
    DrawLandscape(item->Canvas(), rect, index);
    // Every fourth item shows progress: index 3 has 24, 7 has 56, 11 has 88 and 15 wraps to 20.
    if (index % 4 == 3) item->DrawProgress(item->Canvas(), rect, (index * 8) % 100);
}

// A button with another tag keeps the part id that came in.
void TControlRunner::BoardButtonPart(TObject*, TQuelItem*, int& partId, int tag) {
    if (tag == kUseButtonTag) partId = kTextButtonPart;
}

void TControlRunner::BoardButtonText(TObject*, TQuelItem*, QString& text, int tag) {
    if (tag == kUseButtonTag) text = QStringLiteral("Use");
}

// The index counts from 0 and the captions from 1, so a click in "Item 1" logs item=0.
void TControlRunner::BoardButtonClicked(TObject* sender, TQuelItem* item, int tag) {
    LogEvent(sender, QStringLiteral("OnItemBtnClk item=%1 tag=%2")
                         .arg(static_cast<TQuelView*>(sender)->IndexOf(item))
                         .arg(tag));
}

void TControlRunner::BoardItemDoubleClicked(TObject* sender, TQuelItem* item) {
    LogEvent(sender, QStringLiteral("OnItemDblClick item=%1")
                         .arg(static_cast<TQuelView*>(sender)->IndexOf(item)));
}

// ---- resource grids ----

void TControlRunner::FillGrid(TResView& grid, int count) {
    // Works as FillBoard does: handlers first, then the old items are replaced within one update.
    grid.OnDrawItem = TResItemEvent(this, &TControlRunner::DrawGridItem);
    grid.OnDblClick = TResItemEvent(this, &TControlRunner::GridItemDoubleClicked);
    grid.OnEdited = TResItemEvent(this, &TControlRunner::GridItemEdited);
    grid.BeginUpdate();
    grid.Clear();
    for (int i = 1; i <= count; ++i)
        grid.AddItem(0)->SetCaption(QStringLiteral("Effect %1").arg(i));
    grid.EndUpdate();
}

void TControlRunner::DrawGridItem(TObject* sender, TResItem* item) {
    // This event brings no rectangle, so the image area is asked of the item.
    DrawLandscape(item->Canvas(), item->GetImageRect(),
                  static_cast<TResView*>(sender)->IndexOf(item));
}

void TControlRunner::GridItemDoubleClicked(TObject* sender, TResItem* item) {
    LogEvent(
        sender,
        QStringLiteral("OnDblClick item=%1").arg(static_cast<TResView*>(sender)->IndexOf(item)));
}

void TControlRunner::GridItemEdited(TObject* sender, TResItem* item) {
    // The caption is read from the item when the event arrives, as the event does not carry the
    // text.
    LogEvent(sender, QStringLiteral("OnEdited item=%1 text=%2")
                         .arg(static_cast<TResView*>(sender)->IndexOf(item))
                         .arg(item->Caption()));
}

void TControlRunner::LogLayout(const TScriptCommand& command) {
    RequireForm(command);
    TControl& control = Control(command, command.Names[0]);
    // The log of a grid or a storyboard has its own method; a control that is none of the three
    // kinds ends in the error below.
    if (auto* grid = dynamic_cast<TResView*>(&control)) return LogGridLayout(*grid);
    if (auto* storyboard = dynamic_cast<TQuelBoard*>(&control))
        return LogStoryboardLayout(*storyboard);
    auto* board = dynamic_cast<TQuelView*>(&control);
    if (!board) {
        RaiseScriptError(command.Line,
                         QStringLiteral("%1 is no theme board").arg(command.Names[0]));
    }
    LogLine(QStringLiteral("layout %1 columns=%2 spacing=%3")
                .arg(board->Name())
                .arg(board->Columns())
                .arg(board->Spacing()));
    for (int i = 0; i < board->Count(); ++i) {
        TQuelItem* item = board->Items(i);
        // Items that are not children of the board at the moment are left out. The number logged
        // is still the item's index, so the numbers may have gaps.
        if (item->Parent() != board) continue;
        LogLine(QStringLiteral("item %1 %2 %3,%4,%5,%6")
                    .arg(board->Name())
                    .arg(i)
                    .arg(item->Left())
                    .arg(item->Top())
                    .arg(item->Width())
                    .arg(item->Height()));
    }
}

// Writes the same line format as for a theme board; `spacing` is here the gap of the grid's
// columns.
void TControlRunner::LogGridLayout(TResView& grid) {
    LogLine(QStringLiteral("layout %1 columns=%2 spacing=%3")
                .arg(grid.Name())
                .arg(grid.Columns().Count)
                .arg(grid.Columns().Gap));
    for (int i = 0; i < grid.Count(); ++i) {
        TResItem* item = grid.Items(i);
        if (item->Parent() != &grid) continue;
        LogLine(QStringLiteral("item %1 %2 %3,%4,%5,%6")
                    .arg(grid.Name())
                    .arg(i)
                    .arg(item->Left())
                    .arg(item->Top())
                    .arg(item->Width())
                    .arg(item->Height()));
    }
}

// ---- storyboards ----

namespace {

// The caption button of a filled storyboard's clips: bottom right of the body, skin part 2.
constexpr TRect kCaptionButton{92, 72, 115, 95};
// Serves as the tag and, in StoryboardButtonPart, also as the part id: changing it changes the
// part drawn.
constexpr int kCaptionButtonTag = 2;

}  // namespace

void TControlRunner::FillStoryboard(TQuelBoard& board, int count) {
    board.OnDrawItem = TQBDrawItemEvent(this, &TControlRunner::DrawStoryboardItem);
    board.OnItemBtnPartId = TQBItemBtnPartIdEvent(this, &TControlRunner::StoryboardButtonPart);
    board.OnMoveDrop = TQBMoveDropEvent(this, &TControlRunner::StoryboardMoveDrop);
    board.OnSelectChange = TNotifyEvent(this, &TControlRunner::StoryboardSelectChange);
    // Scripts cannot name a component in a property: a board without a bar takes the first
    // scroll bar beside it.
    TWinControl* parent = board.Parent();
    // Ends at once when the board has no parent or already has a bar, and otherwise after the
    // first bar found, since ScrollBar() is then set.
    for (int i = 0; parent && !board.ScrollBar() && i < parent->ControlCount(); ++i)
        if (auto* bar = dynamic_cast<TKQScrollBar*>(parent->Controls(i))) board.SetScrollBar(bar);
    board.BeginUpdate();
    board.Clear();
    for (int i = 0; i < count; ++i) {
        // The first and the last clip are added with 1 and get no button. A count of 5 gives 1, 0,
        // 0, 0, 1; with 1 or 2 there are end clips alone.
        const bool end = i == 0 || i == count - 1;
        TQuelClip* clip = board.AddClip(end ? 1 : 0);
        if (!end) clip->AddButton(kCaptionButton, kCaptionButtonTag);
    }
    board.EndUpdate();
}

void TControlRunner::DrawStoryboardItem(TObject* sender, TQuelClip* clip, const TRect& rect) {
    DrawLandscape(clip->Canvas(), rect, static_cast<TQuelBoard*>(sender)->IndexOf(clip));
}

// The tag comes before the part id here, the reverse of BoardButtonPart.
void TControlRunner::StoryboardButtonPart(TObject*, TQuelClip*, int tag, int& partId) {
    if (tag == kCaptionButtonTag) partId = kCaptionButtonTag;
}

void TControlRunner::StoryboardMoveDrop(TObject* sender, int index) {
    LogEvent(sender, QStringLiteral("OnMoveDrop index=%1").arg(index));
}

// Collects the selection anew from all clips at each event: clips 0 and 2 log selected=0,2, and no
// selection logs an empty list.
void TControlRunner::StoryboardSelectChange(TObject* sender) {
    auto* board = static_cast<TQuelBoard*>(sender);
    QStringList selected;
    for (int i = 0; i < board->Count(); ++i)
        if (board->Clips(i)->Selected()) selected << QString::number(i);
    LogEvent(sender, QStringLiteral("OnSelectChange selected=%1").arg(selected.join(u',')));
}

void TControlRunner::LogStoryboardLayout(TQuelBoard& board) {
    const TQuelBoardMetrics& metrics = board.Metrics();
    LogLine(QStringLiteral("layout %1 columns=%2 margin=%3 rows=%4")
                .arg(board.Name())
                .arg(metrics.Columns)
                .arg(metrics.Margin)
                .arg(metrics.Rows));
    for (int i = 0; i < board.Count(); ++i) {
        TQuelClip* clip = board.Clips(i);
        if (clip->Parent() != &board) continue;
        LogLine(QStringLiteral("clip %1 %2 kind=%3 %4,%5,%6,%7")
                    .arg(board.Name())
                    .arg(i)
                    .arg(clip->Kind())
                    .arg(clip->Left())
                    .arg(clip->Top())
                    .arg(clip->Width())
                    .arg(clip->Height()));
    }
}

// ---- properties ----

void TControlRunner::SetProperties(TScriptCommand command) {
    TForm& form = RequireForm(command);
    TControl& control = Control(command, command.Names[0]);
    // Taken out before the loop, which would otherwise try to set `log` as the value of OnClick.
    if (TakeClickLogging(command.Properties)) m_clicksLogged.insert(control.Name().toLower());
    for (const TScriptProperty& property : command.Properties) {
        SetPropertyText(PublishedOf(&control), property.Path, property.Value, &form);
    }
    // Applied after the properties, since one of them may have made the label a hyperlink or an
    // ordinary label.
    ApplyClickRule(control);
}

namespace {

// A scroll bar control's `parts` line: skinned from the bar's own metrics, else from the stock
// bar's parts.
QString ScrollBarPartsLine(TKQScrollBar& bar) {
    const bool vertical = bar.Kind() == sbVertical;
    const TScrollValues values{bar.Min(), bar.Max(), bar.PageSize(), bar.Position()};
    const int length = vertical ? bar.Height() : bar.Width();
    if (bar.Skinned()) return BarPartsLine(bar.Name(), vertical, length, values, bar.Metrics());
    // The two ends of a rectangle in the direction of the bar, so the sums below serve both
    // directions.
    const auto along = [vertical](const TRect& rect) {
        return vertical ? std::pair{rect.top, rect.bottom} : std::pair{rect.left, rect.right};
    };
    const auto [arrowStart, arrowEnd] = along(bar.PartRect(TScrollBar::spLineUp));
    const auto [thumbStart, thumbEnd] = along(bar.PartRect(TScrollBar::spThumb));
    TScrollBarMetrics stock;
    stock.ArrowLength = arrowEnd - arrowStart;
    // The stock bar gives the thumb's place from the bar's start, while BarPartsLine adds the
    // arrow, so it is taken off here. Arrow 0 to 17 and thumb 30 to 50 give offset 13 and size 20,
    // printed as thumb=30,50.
    stock.ThumbOffset = thumbStart - stock.ArrowLength;
    stock.ThumbSize = thumbEnd - thumbStart;
    return BarPartsLine(bar.Name(), vertical, length, values, stock);
}

// A track bar's thumb and cut buttons, each as client left, top, right, bottom.
QString TrackBarPartsLine(TKQVideoTrackBar& bar) {
    const auto edges = [](const TRect& rect) {
        return QStringLiteral("%1,%2,%3,%4")
            .arg(rect.left)
            .arg(rect.top)
            .arg(rect.right)
            .arg(rect.bottom);
    };
    return QStringLiteral("parts %1 thumb=%2 cutstart=%3 cutend=%4")
        .arg(bar.Name(), edges(bar.GetThumbRect()), edges(bar.GetCutStartRect()),
             edges(bar.GetCutEndRect()));
}

}  // namespace

void TControlRunner::LogParts(const TScriptCommand& command) {
    RequireForm(command);
    TControl& control = Control(command, command.Names[0]);
    QStringList lines;
    if (auto* track = dynamic_cast<TKQVideoTrackBar*>(&control)) {
        lines = {TrackBarPartsLine(*track)};
    } else if (auto* bar = dynamic_cast<TKQScrollBar*>(&control)) {
        lines = {ScrollBarPartsLine(*bar)};
    } else {
        // A control that is no bar itself may still have skinned window bars, and then up to one
        // line per shown bar.
        lines = WindowBarPartsLines(control);
    }
    if (lines.isEmpty())
        RaiseScriptError(command.Line, QStringLiteral("%1 has no parts").arg(control.Name()));
    for (const QString& line : lines) LogLine(line);
}

void TControlRunner::LogProperties(const TScriptCommand& command) {
    TForm& form = RequireForm(command);
    TControl& control = Control(command, command.Names[0]);
    // The first name is the control; the rest are property paths, logged one line each in the
    // order of the script.
    for (qsizetype i = 1; i < command.Names.size(); ++i) {
        const QString& path = command.Names[i];
        LogLine(
            QStringLiteral("get %1 %2=%3")
                .arg(control.Name(), path, GetPropertyText(PublishedOf(&control), path, &form)));
    }
}

// ---- events ----

void TControlRunner::MousePressed(TObject* sender, TMouseButton, TShiftState, int x, int y) {
    LogEvent(sender, QStringLiteral("OnMouseDown x=%1 y=%2").arg(x).arg(y));
}

// The key is logged as its number and left unchanged, so the control goes on to handle it; setting
// it to 0 would swallow the key.
void TControlRunner::KeyPressed(TObject* sender, WORD& key, TShiftState) {
    LogEvent(sender, QStringLiteral("OnKeyDown key=%1").arg(key));
}

void TControlRunner::TrailClicked(TObject* sender) {
    LogEvent(sender, QStringLiteral("OnTrailLabelClick"));
}

// The flag is not touched, so logging does not decide whether the page changes.
void TControlRunner::PageChanging(TObject* sender, bool&) {
    LogEvent(sender, QStringLiteral("OnChanging"));
}

void TControlRunner::EditButtonClicked(TObject* sender) {
    LogEvent(sender, QStringLiteral("OnButtonClick"));
}

void TControlRunner::ComboChanged(TObject* sender) {
    LogEvent(sender,
             QStringLiteral("OnChange text=%1").arg(static_cast<TControl*>(sender)->Text()));
}

void TControlRunner::ComboSelected(TObject* sender) {
    LogEvent(sender,
             QStringLiteral("OnSelect index=%1").arg(static_cast<TComboBox*>(sender)->ItemIndex()));
}

void TControlRunner::ComboDroppedDown(TObject* sender) {
    LogEvent(sender, QStringLiteral("OnDropDown"));
}

void TControlRunner::ComboClosedUp(TObject* sender) {
    LogEvent(sender, QStringLiteral("OnCloseUp"));
}

// Takes the address out of m_handed while logging it, so a later link that hands nothing over does
// not log the old one.
void TControlRunner::LinkOpened(TKQLabel& label, bool opened) {
    LogEvent(&label, QStringLiteral("OpenHyperLink url=%1 result=%2")
                         .arg(std::exchange(m_handed, QString()))
                         .arg(opened ? 1 : 0));
}

// Logs the code by its enumerator's name through Qt's meta object. The position comes by reference
// and is not changed, so the scroll goes on as it would without the log.
void TControlRunner::ScrollBarScrolled(TObject* sender, TScrollCode code, int& position) {
    LogEvent(sender, QStringLiteral("OnScroll code=%1 pos=%2")
                         .arg(QLatin1String(QMetaEnum::fromType<TScrollCode>().valueToKey(code)))
                         .arg(position));
}

// Shared by scroll bars, page controls and edits; the sender tells them apart in the log.
void TControlRunner::Changed(TObject* sender) {
    LogEvent(sender, QStringLiteral("OnChange"));
}

void TControlRunner::TrackPreview(TObject* sender, const int position, bool&) {
    LogEvent(sender, QStringLiteral("PreviewPositionChange pos=%1").arg(position));
}

QString TControlRunner::CutPointerName(TCutPointer pointer) {
    // Every value other than cpCutStart is named cpCutEnd.
    return pointer == cpCutStart ? QStringLiteral("cpCutStart") : QStringLiteral("cpCutEnd");
}

void TControlRunner::CutRangeChanging(TKQVideoTrackBar* sender, TCutPointer pointer) {
    LogEvent(sender, QStringLiteral("OnCutRangeChanging pointer=") + CutPointerName(pointer));
}

void TControlRunner::CutRangeChange(TKQVideoTrackBar* sender, TCutPointer pointer) {
    LogEvent(sender, QStringLiteral("OnCutRangeChange pointer=") + CutPointerName(pointer));
}
