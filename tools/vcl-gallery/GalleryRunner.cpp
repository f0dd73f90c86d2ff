/*
 * Carries out parsed script commands one at a time on a live form. Dispatch picks a method by
 * verb; methods find controls by name through Control, send input through galleryinput and append
 * to m_log, while the handlers they bind append the events that input sets off. Commands build on
 * earlier ones: a `form` line has to come before those that name controls, and paint steps and
 * accepted drag sources are kept by control name until the handlers look them up. A command that
 * raises leaves the lines logged so far in m_log, so they can still be read.
 */
#include "GalleryRunner.h"

#include <QMetaEnum>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

#include "GalleryFiles.h"
#include "GalleryInput.h"
#include "vcl/Application.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Dispatcher.h"
#include "vcl/DragDrop.h"
#include "vcl/ExtCtrls.h"
#include "vcl/PropertyIndex.h"
#include "vcl/StdCtrls.h"
#include "vcl/StockClasses.h"
#include "vcl/SysUtils.h"

namespace {

QString NameOf(TObject* object) {
    if (!object) return QStringLiteral("nil");
    auto* component = dynamic_cast<TComponent*>(object);
    return component ? component->Name() : object->ClassName();
}

QString BoolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The message the panel of `postfreed` counts.
constexpr UINT kGalleryPost = WM_APP + 1;

}  // namespace

TGalleryRunner::TGalleryRunner() {
    RegisterStockClasses();
}

TGalleryRunner::~TGalleryRunner() {
    // m_form is a QPointer, so a form already destroyed elsewhere reads as null and the delete
    // does nothing. The form must not outlive the runner, since its controls' handlers are bound
    // to `this`.
    delete m_form;
}

void TGalleryRunner::Run(const std::vector<TScriptCommand>& commands) {
    for (const TScriptCommand& command : commands) Run(command);
}

void TGalleryRunner::Run(const TScriptCommand& command) {
    RunScriptLine(command.Line, [&] { Dispatch(command); });
}

void TGalleryRunner::Dispatch(const TScriptCommand& command) {
    // Names and Numbers are indexed by position below and in the methods called, so the parser has
    // to supply as many of each as the verb needs.
    switch (command.Verb) {
        case TScriptVerb::Form:
            return MakeForm(command);
        case TScriptVerb::Control:
            return MakeControl(command);
        case TScriptVerb::PaintFill:
        case TScriptVerb::PaintRect:
            return AddPaintStep(command);
        case TScriptVerb::Accept:
            return AddAccept(command);
        case TScriptVerb::DragStart:
            return StartDragOnPress(command);
        case TScriptVerb::Resize:
            return Resize(command);
        case TScriptVerb::Top:
            return MoveInZOrder(command);
        case TScriptVerb::Bounds:
            return LogBounds(command);
        case TScriptVerb::Click: {
            const QPoint centre = Centre(Control(command, command.Names[0]));
            CheckReachable(command, centre);
            return galleryinput::Click(m_form, centre);
        }
        case TScriptVerb::PressMove: {
            // The numbers are an offset, not a place: from a centre of 50, 30 the numbers 20 and
            // -5 release at 70, 25.
            const QPoint from = Centre(Control(command, command.Names[0]));
            return PressMoveRelease(command, from,
                                    from + QPoint(command.Numbers[0], command.Numbers[1]), false);
        }
        case TScriptVerb::Drag:
        case TScriptVerb::DragEsc:
            return PressMoveRelease(command, Centre(Control(command, command.Names[0])),
                                    Centre(Control(command, command.Names[1])),
                                    command.Verb == TScriptVerb::DragEsc);
        case TScriptVerb::Hover:
            return Hover(command);
        case TScriptVerb::Modal:
            return RunModal();
        case TScriptVerb::ModalSync:
            return RunModalSync();
        case TScriptVerb::PostFreed:
            RequireForm(command);
            return PostToFreedPanel();
        case TScriptVerb::Timer:
            return RunTimer(command);
    }
}

// ---- the form and its controls ----

void TGalleryRunner::MakeForm(const TScriptCommand& command) {
    if (m_form) RaiseScriptError(command.Line, QStringLiteral("the form is already made"));
    TForm* form = nullptr;
    Application->CreateForm(form);
    m_form = form;
    m_form->SetName(QStringLiteral("frmGallery"));
    m_form->SetCaption(QStringLiteral("Gallery"));
    m_form->SetClientWidth(command.Numbers[0]);
    m_form->SetClientHeight(command.Numbers[1]);
    m_form->Show();
}

void TGalleryRunner::MakeControl(const TScriptCommand& command) {
    TForm& form = RequireForm(command);
    // Has to follow RequireForm, because CheckNewName uses m_form without testing it.
    CheckNewName(command, command.Names[1]);
    const TPersistentClass& persistentClass = FindClass(command.Names[0]);
    auto* parent = dynamic_cast<TWinControl*>(&Control(command, command.Names[2]));
    if (!parent) {
        RaiseScriptError(command.Line,
                         QStringLiteral("%1 cannot hold controls").arg(command.Names[2]));
    }
    // The form becomes the owner whatever the parent is, which is how FindComponent finds nested
    // controls too. A class with no Create function and one that makes some other component both
    // end in the same refusal.
    TComponent* component = persistentClass.Create ? persistentClass.Create(&form) : nullptr;
    auto* control = dynamic_cast<TControl*>(component);
    if (!control) {
        delete component;
        RaiseScriptError(command.Line,
                         QStringLiteral("%1 is not a control class").arg(command.Names[0]));
    }
    // From here a failure deletes the control, so a refused line leaves no half-made control on
    // the form and its name is free again. The size is judged after the last property, when it is
    // final; a side of exactly kMaxFormSide passes.
    try {
        control->SetName(command.Names[1]);
        Watch(control);
        control->SetParent(parent);
        for (const TScriptProperty& property : command.Properties) {
            SetPropertyText(PublishedOf(control), property.Path, property.Value, &form);
        }
        if (control->Width() > kMaxFormSide || control->Height() > kMaxFormSide) {
            RaiseScriptError(command.Line, QStringLiteral("%1 is larger than %2 pixels")
                                               .arg(control->Name())
                                               .arg(kMaxFormSide));
        }
    } catch (...) {
        delete control;
        throw;
    }
}

// Component names as form files have them: a letter or '_' first, then letters, digits and
// '_', unique on the form (without ASCII case).
void TGalleryRunner::CheckNewName(const TScriptCommand& command, const QString& name) const {
    const auto identifierCharacter = [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_');
    };
    // The empty name is tested first: front() needs a character, and all_of is true for an empty
    // range. btn1 passes, 1btn fails on its first digit and btn-1 on the hyphen.
    if (name.isEmpty() || name.front().isDigit() ||
        !std::all_of(name.begin(), name.end(), identifierCharacter)) {
        RaiseScriptError(command.Line,
                         QStringLiteral("'%1' is not a valid component name").arg(name));
    }
    // FindComponent searches what the form owns, not the form itself, so the form's own name is
    // compared apart.
    if (SameText(name, m_form->Name()) || m_form->FindComponent(name)) {
        RaiseScriptError(command.Line,
                         QStringLiteral("A component named %1 already exists").arg(name));
    }
}

void TGalleryRunner::Watch(TControl* control) {
    control->OnClick = TNotifyEvent(this, &TGalleryRunner::Clicked);
    control->OnMouseUp = TMouseEvent(this, &TGalleryRunner::MouseReleased);
}

TForm& TGalleryRunner::RequireForm(const TScriptCommand& command) const {
    if (!m_form)
        RaiseScriptError(command.Line, QStringLiteral("no form yet: use 'form W H' first"));
    return *m_form;
}

// The form answers to its own name, so commands can aim at it too. Nothing follows the last raise
// because RaiseScriptError does not return.
TControl& TGalleryRunner::Control(const TScriptCommand& command, const QString& name) const {
    TForm& form = RequireForm(command);
    if (SameText(name, form.Name())) return form;
    if (auto* control = dynamic_cast<TControl*>(form.FindComponent(name))) return *control;
    RaiseScriptError(command.Line, QStringLiteral("no control named %1").arg(name));
}

QPoint TGalleryRunner::Centre(const TControl& control) const {
    return control.ClientToParent(QPoint(control.Width() / 2, control.Height() / 2), m_form);
}

void TGalleryRunner::Resize(const TScriptCommand& command) {
    TForm& form = RequireForm(command);
    form.SetClientWidth(command.Numbers[0]);
    form.SetClientHeight(command.Numbers[1]);
}

// Brings the control to its place among its siblings of its kind (windowed or windowless) by
// bringing each of them to the front in the new order.
void TGalleryRunner::MoveInZOrder(const TScriptCommand& command) {
    TControl& control = Control(command, command.Names[0]);
    TWinControl* parent = control.Parent();
    if (!parent) {
        RaiseScriptError(command.Line, QStringLiteral("%1 has no parent").arg(control.Name()));
    }
    // Collected before anything moves, as BringToFront reorders the list that Controls reads.
    std::vector<TControl*> order;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* sibling = parent->Controls(i);
        if (sibling != &control && sibling->IsWindowed() == control.IsWindowed()) {
            order.push_back(sibling);
        }
    }
    // Position 0 is the back. With siblings A, B and C from back to front, moving C to 0 gives the
    // order C, A, B, and raising them in turn leaves B on top. A 9 is clamped to 2, the count of
    // the other siblings, which puts C in front; a negative number goes to the back.
    const auto position = std::clamp<std::ptrdiff_t>(command.Numbers[0], 0, std::ssize(order));
    order.insert(order.begin() + position, &control);
    for (TControl* sibling : order) sibling->BringToFront();
}

void TGalleryRunner::LogBounds(const TScriptCommand& command) {
    TForm& form = RequireForm(command);
    std::vector<TControl*> controls;
    if (!command.Names.isEmpty()) {
        controls.push_back(&Control(command, command.Names[0]));
    } else {
        // Without a name the lines cover each control the form owns, nested ones included, in
        // component order; the form itself is not among them.
        for (int i = 0; i < form.ComponentCount(); ++i) {
            if (auto* control = dynamic_cast<TControl*>(form.Components(i))) {
                controls.push_back(control);
            }
        }
    }
    for (const TControl* control : controls) {
        m_log << QStringLiteral("bounds %1 %2 %3 %4 %5")
                     .arg(control->Name())
                     .arg(control->Left())
                     .arg(control->Top())
                     .arg(control->Width())
                     .arg(control->Height());
    }
}

// ---- painting ----

void TGalleryRunner::AddPaintStep(const TScriptCommand& command) {
    auto* paintBox = dynamic_cast<TPaintBox*>(&Control(command, command.Names[0]));
    if (!paintBox) {
        RaiseScriptError(command.Line,
                         QStringLiteral("%1 is not a paint box").arg(command.Names[0]));
    }
    const std::vector<int>& n = command.Numbers;
    const bool filled = command.Verb == TScriptVerb::PaintFill;
    // Stored under the control's own Name, not the script's spelling, because Painted looks it up
    // that way and names match without case. After the four numbers of the rectangle a fill has
    // its brush colour; an outline has pen and then brush. The black pen of a fill is not used.
    m_paintSteps[paintBox->Name()].push_back(
        {filled, Rect(n[0], n[1], n[2], n[3]), filled ? clBlack : n[4], filled ? n[4] : n[5]});
    paintBox->OnPaint = TNotifyEvent(this, &TGalleryRunner::Painted);
    paintBox->Invalidate();
}

void TGalleryRunner::Painted(TObject* sender) {
    auto* paintBox = static_cast<TPaintBox*>(sender);
    TCanvas& canvas = *paintBox->Canvas();
    // The whole list is replayed on each paint, in script order, so later steps cover earlier ones
    // where they overlap.
    for (const TPaintStep& step : m_paintSteps[paintBox->Name()]) {
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(step.Brush);
        if (step.Filled) {
            canvas.FillRect(step.Rect);
        } else {
            canvas.Pen().SetColor(step.Pen);
            canvas.Rectangle(step.Rect);
        }
    }
}

QImage TGalleryRunner::Shot() const {
    if (!m_form) return {};
    return ClientAreaPicture(*m_form);
}

// ---- events ----

void TGalleryRunner::LogEvent(TObject* sender, const QString& text) {
    // The two-argument arg() fills both places in one pass, so a %1 inside a hint's text is not
    // taken for a placeholder.
    m_log << QStringLiteral("EVENT %1 %2").arg(NameOf(sender), text);
}

void TGalleryRunner::Clicked(TObject* sender) {
    LogEvent(sender, QStringLiteral("OnClick"));
}

void TGalleryRunner::MouseReleased(TObject* sender, TMouseButton, TShiftState, int x, int y) {
    LogEvent(sender, QStringLiteral("OnMouseUp x=%1 y=%2").arg(x).arg(y));
}

// ---- drags ----

void TGalleryRunner::StartDragOnPress(const TScriptCommand& command) {
    TControl& control = Control(command, command.Names[0]);
    control.OnMouseDown = TMouseEvent(this, &TGalleryRunner::PressedForDrag);
    control.OnStartDrag = TStartDragEvent(this, &TGalleryRunner::DragStarted);
    control.OnEndDrag = TEndDragEvent(this, &TGalleryRunner::DragEnded);
}

void TGalleryRunner::AddAccept(const TScriptCommand& command) {
    TControl& target = Control(command, command.Names[0]);
    TControl& source = Control(command, command.Names[1]);
    m_accepted[target.Name()].insert(source.Name());
    target.OnDragOver = TDragOverEvent(this, &TGalleryRunner::DraggedOver);
    target.OnDragDrop = TDragDropEvent(this, &TGalleryRunner::Dropped);
}

void TGalleryRunner::PressedForDrag(TObject* sender, TMouseButton button, TShiftState, int, int) {
    // False puts off the drag until the mouse has moved some way, so a press and release in place
    // can still end as a click.
    if (button == mbLeft) static_cast<TControl*>(sender)->BeginDrag(false);
}

void TGalleryRunner::DragStarted(TObject* sender, TDragObject*&) {
    LogEvent(sender, QStringLiteral("OnStartDrag"));
}

void TGalleryRunner::DraggedOver(TObject* sender, TObject* source, int, int, TDragState state,
                                 bool& accept) {
    // The answer is the membership set by AddAccept; both sides use Name, so the exact comparison
    // of strings holds. A refused source is logged as well, with accept=false.
    accept = m_accepted[NameOf(sender)].contains(NameOf(source));
    LogEvent(sender,
             QStringLiteral("OnDragOver source=%1 state=%2 accept=%3")
                 .arg(NameOf(source),
                      QString::fromLatin1(QMetaEnum::fromType<TDragState>().valueToKey(state)),
                      BoolText(accept)));
}

void TGalleryRunner::Dropped(TObject* sender, TObject* source, int x, int y) {
    LogEvent(sender,
             QStringLiteral("OnDragDrop source=%1 x=%2 y=%3").arg(NameOf(source)).arg(x).arg(y));
}

void TGalleryRunner::DragEnded(TObject* sender, TObject* target, int x, int y) {
    LogEvent(sender,
             QStringLiteral("OnEndDrag target=%1 x=%2 y=%3").arg(NameOf(target)).arg(x).arg(y));
}

void TGalleryRunner::PressMoveRelease(const TScriptCommand& command, QPoint from, QPoint to,
                                      bool escape) {
    // Both ends are checked before any input is sent, so a refusal cannot leave the button held
    // down.
    CheckReachable(command, from);
    CheckReachable(command, to);
    galleryinput::PressMoveRelease(m_form, from, to, escape);
}

// QTest takes the point (0, 0) of a window for "its centre", so input cannot go to the form's
// top-left pixel; a script that aims there is refused rather than sent elsewhere.
void TGalleryRunner::CheckReachable(const TScriptCommand& command, QPoint point) const {
    if (point.isNull()) {
        RaiseScriptError(command.Line,
                         QStringLiteral("the form's pixel 0, 0 cannot take input through QTest"));
    }
}

// ---- hints, modal loops, posts and timers ----

void TGalleryRunner::Hover(const TScriptCommand& command) {
    TControl& control = Control(command, command.Names[0]);
    CheckReachable(command, Centre(control));
    galleryinput::MoveTo(m_form, Centre(control));
    // The hint gets its chance to appear while this loop runs; a wait shorter than the hint's
    // delay logs an empty text.
    galleryinput::RunLoopFor(command.Numbers[0]);
    const THintWindow* hint = Application->HintWindow();
    LogEvent(&control, QStringLiteral("hint text=%1").arg(hint ? hint->Caption() : QString()));
    Application->CancelHint();
}

void TGalleryRunner::RunModal() {
    TForm dialog(nullptr);
    dialog.SetName(QStringLiteral("frmModal"));
    dialog.SetBounds(0, 0, 200, 80);
    auto* ok = new TButton(&dialog);
    ok->SetName(QStringLiteral("btnOK"));
    ok->SetCaption(QStringLiteral("OK"));
    ok->SetModalResult(mrOk);
    ok->SetBounds(60, 30, 75, 25);
    ok->SetParent(&dialog);
    Watch(ok);
    // Set up before ShowModal, which does not return until the dialog closes: the click fires from
    // inside the modal loop 200 ms later. It lands at 97, 42 (60 + 37, 30 + 12), and OnClick of
    // `ok` is logged before the ShowModal line.
    QTimer::singleShot(200, &dialog, [&dialog, ok] {
        galleryinput::Click(&dialog,
                            ok->ClientToParent(QPoint(ok->Width() / 2, ok->Height() / 2), &dialog));
    });
    const int result = dialog.ShowModal();
    LogEvent(&dialog, QStringLiteral("ShowModal result=%1").arg(result));
}

void TGalleryRunner::RunModalSync() {
    TForm dialog(nullptr);
    dialog.SetName(QStringLiteral("frmModalSync"));
    dialog.SetBounds(0, 0, 200, 80);
    std::atomic<bool> looping{false};
    std::atomic<bool> abandoned{false};
    // Fires once the modal loop handles events, which tells the worker that Synchronize now has a
    // loop to run its call in.
    QTimer::singleShot(0, &dialog, [&looping] { looping = true; });
    std::thread worker([&] {
        while (!looping && !abandoned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!abandoned) Synchronize([&dialog] { dialog.SetModalResult(mrYes); });
    });
    int result = mrNone;
    try {
        result = dialog.ShowModal();
    } catch (...) {
        // Set before the join: if the loop never began, the worker would otherwise wait for
        // `looping` without end. The join itself cannot be left out, as destroying a joinable
        // std::thread terminates the program.
        abandoned = true;
        worker.join();
        throw;
    }
    // The worker refers to locals of this function, so it has to end before they go.
    worker.join();
    LogEvent(&dialog, QStringLiteral("ShowModal result=%1").arg(result));
}

void TGalleryRunner::PostToFreedPanel() {
    auto* panel = new TPanel(m_form);
    panel->SetName(QStringLiteral("pnlPost"));
    panel->SetBounds(0, 0, 10, 10);
    panel->SetParent(m_form);
    struct TCounter {
        TWndMethod Previous;
        int Delivered = 0;
        void Proc(TMessage& message) {
            if (message.Msg == kGalleryPost) {
                ++Delivered;
                return;
            }
            Previous(message);
        }
    } counter{panel->WindowProc};
    panel->WindowProc = TWndMethod(&counter, &TCounter::Proc);
    const HWND handle = panel->Handle();
    const bool posted = PostMessage(handle, kGalleryPost, 0, 0);
    Application->ProcessMessages();
    PostMessage(handle, kGalleryPost, 0, 0);  // still queued when the panel goes
    // From here Delivered stays as it is, and what the panel's destruction sends goes to its own
    // procedure.
    panel->WindowProc = counter.Previous;
    delete panel;
    Application->ProcessMessages();
    const bool after = PostMessage(handle, kGalleryPost, 0, 0);
    m_log << QStringLiteral("EVENT pnlPost postfreed posted=%1 delivered=%2 after=%3")
                 .arg(BoolText(posted))
                 .arg(counter.Delivered)
                 .arg(BoolText(after));
}

void TGalleryRunner::RunTimer(const TScriptCommand& command) {
    const int interval = command.Numbers[0];
    const int wanted = command.Numbers[1];
    if (interval < 1)
        RaiseScriptError(command.Line, QStringLiteral("a timer needs MS of at least 1"));
    TTimer timer(nullptr);
    timer.SetName(QStringLiteral("tmrGallery"));
    struct TTicks {
        TTimer& Timer;
        int Wanted;
        int Count = 0;
        void Tick(TObject*) {
            // Stops from within the tick, so the count does not run past Wanted while RunLoopUntil
            // finishes its 5 ms slice.
            if (++Count >= Wanted) Timer.SetEnabled(false);
        }
    } ticks{timer, wanted};
    timer.SetEnabled(wanted > 0);
    timer.SetInterval(interval);
    timer.SetOnTimer(TNotifyEvent(&ticks, &TTicks::Tick));
    // For 3 ticks of 100 ms the limit is 100 * 3 + 2000 = 2300 ms. Running out of time is no
    // error: the log shows the ticks that came. With no ticks wanted the timer stays off and the
    // wait ends at once.
    galleryinput::RunLoopUntil([&] { return ticks.Count >= wanted; }, interval * wanted + 2000);
    timer.SetEnabled(false);
    LogEvent(&timer, QStringLiteral("timer ticks=%1").arg(ticks.Count));
}
