#include "ControlRunner.h"

#include <QApplication>
#include <utility>

#include "BarParts.h"
#include "GalleryInput.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "vcl/Application.h"
#include "vcl/PropertyIndex.h"
#include "vcl/SysUtils.h"

TControlRunner::TControlRunner() {
    RegisterControlClasses();
    m_previousOpener = SetShellOpener([this](const std::string& argument) {
        m_handed = QString::fromStdString(argument);
        return true;
    });
    m_previousWatcher =
        SetHyperLinkWatcher([this](TKQLabel& label, bool opened) { LinkOpened(label, opened); });
}

TControlRunner::~TControlRunner() {
    SetHyperLinkWatcher(std::move(m_previousWatcher));
    SetShellOpener(std::move(m_previousOpener));
}

void TControlRunner::Run(const std::vector<TControlCommand>& commands) {
    for (const TControlCommand& command : commands) Run(command);
}

void TControlRunner::Run(const TControlCommand& command) {
    RunScriptLine(command.Words.Line, [&] { Dispatch(command); });
}

// The longest fade takes kFadeOutSteps ticks; every tick of the hand-stepped clock is later than
// any interval.
QImage TControlRunner::SettledShot() {
    static std::uint64_t now = 0;
    now = SkinTickCount();
    SetSkinTickSource([] { return now; });
    for (int tick = 0; tick <= TSkinFadeAnimator::kFadeOutSteps; ++tick) {
        now += 1000;
        if (TSkinAnimatorClock* clock = AnimatorClock()) clock->Tick();
        Application->ProcessMessages();
    }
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
            return galleryinput::Press(&RequireForm(words), Point(words, 0));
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
            RequireForm(words);
            return Deactivate();
        case TControlVerb::Parts:
            return LogParts(words);
    }
}

// The active window goes, which Qt tells the forms (WindowDeactivate); then the application is
// told that it lost the activation as Qt tells it when the window system takes the activation
// elsewhere (no call of Qt's own leads there without a window system that moves it).
void TControlRunner::Deactivate() {
    QApplication::setActiveWindow(nullptr);
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
}

// ---- lines of the widget gallery ----

void TControlRunner::RunGalleryLine(TScriptCommand command) {
    const bool control = command.Verb == TScriptVerb::Control;
    const bool logged = control && TakeClickLogging(command.Properties);
    TGalleryRunner::Run(command);
    if (!control) return;
    if (logged) m_clicksLogged.insert(command.Names[1].toLower());
    ApplyClickRule(Control(command, command.Names[1]));
}

void TControlRunner::Watch(TControl* control) {
    TGalleryRunner::Watch(control);
    m_clickHandler = control->OnClick;
    control->OnMouseDown = TMouseEvent(this, &TControlRunner::MousePressed);
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        windowed->OnKeyDown = TKeyEvent(this, &TControlRunner::KeyPressed);
    }
    if (auto* label = dynamic_cast<TKQLabel*>(control)) {
        label->OnTrailLabelClick = TNotifyEvent(this, &TControlRunner::TrailClicked);
    }
    if (auto* combo = dynamic_cast<TComboBox*>(control)) {
        combo->OnChange = TNotifyEvent(this, &TControlRunner::ComboChanged);
        combo->OnSelect = TNotifyEvent(this, &TControlRunner::ComboSelected);
        combo->OnDropDown = TNotifyEvent(this, &TControlRunner::ComboDroppedDown);
        combo->OnCloseUp = TNotifyEvent(this, &TControlRunner::ComboClosedUp);
    }
}

bool TControlRunner::TakeClickLogging(std::vector<TScriptProperty>& properties) {
    return std::erase_if(properties, [](const TScriptProperty& property) {
               return SameText(property.Path, QStringLiteral("OnClick")) &&
                      SameText(property.Value, QStringLiteral("log"));
           }) > 0;
}

void TControlRunner::ApplyClickRule(TControl& control) {
    const auto* label = dynamic_cast<const TKQLabel*>(&control);
    const bool logged =
        !label || !label->IsHyperLink() || m_clicksLogged.contains(control.Name().toLower());
    control.OnClick = logged ? m_clickHandler : TNotifyEvent();
}

// ---- input ----

QPoint TControlRunner::Point(const TScriptCommand& command, std::size_t first) const {
    QPoint point = Centre(Control(command, command.Names[0]));
    if (command.Numbers.size() >= first + 2) {
        point += QPoint(command.Numbers[first], command.Numbers[first + 1]);
    }
    CheckReachable(command, point);
    return point;
}

// The keys go to the form's window, which hands them to its focused control.
void TControlRunner::SendKeys(const TScriptCommand& command) {
    TForm& form = RequireForm(command);
    auto* windowed = dynamic_cast<TWinControl*>(&Control(command, command.Names[0]));
    if (windowed && windowed != &form && windowed->CanFocus()) windowed->SetFocus();
    const QString& keys = command.Names[1];
    if (const std::optional<TKeyStroke> stroke = ParseKeyStroke(keys)) {
        galleryinput::KeyClick(&form, stroke->Key, stroke->Modifiers);
    } else {
        galleryinput::Type(&form, keys);
    }
}

void TControlRunner::Hold(const TScriptCommand& command) {
    TForm& form = RequireForm(command);
    const QPoint point = Point(command, 1);
    galleryinput::Press(&form, point);
    galleryinput::RunLoopFor(command.Numbers[0]);
    galleryinput::Release(&form, point);
}

// ---- properties ----

void TControlRunner::SetProperties(TScriptCommand command) {
    TForm& form = RequireForm(command);
    TControl& control = Control(command, command.Names[0]);
    if (TakeClickLogging(command.Properties)) m_clicksLogged.insert(control.Name().toLower());
    for (const TScriptProperty& property : command.Properties) {
        SetPropertyText(PublishedOf(&control), property.Path, property.Value, &form);
    }
    ApplyClickRule(control);
}

void TControlRunner::LogProperties(const TScriptCommand& command) {
    TForm& form = RequireForm(command);
    TControl& control = Control(command, command.Names[0]);
    for (qsizetype i = 1; i < command.Names.size(); ++i) {
        const QString& path = command.Names[i];
        LogLine(
            QStringLiteral("get %1 %2=%3")
                .arg(control.Name(), path, GetPropertyText(PublishedOf(&control), path, &form)));
    }
}

// The geometry of the control's bars, one line each.
void TControlRunner::LogParts(const TScriptCommand& command) {
    RequireForm(command);
    for (const QString& line : WindowBarPartsLines(Control(command, command.Names[0])))
        LogLine(line);
}

// ---- events ----

void TControlRunner::MousePressed(TObject* sender, TMouseButton, TShiftState, int x, int y) {
    LogEvent(sender, QStringLiteral("OnMouseDown x=%1 y=%2").arg(x).arg(y));
}

void TControlRunner::KeyPressed(TObject* sender, WORD& key, TShiftState) {
    LogEvent(sender, QStringLiteral("OnKeyDown key=%1").arg(key));
}

void TControlRunner::TrailClicked(TObject* sender) {
    LogEvent(sender, QStringLiteral("OnTrailLabelClick"));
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

void TControlRunner::LinkOpened(TKQLabel& label, bool opened) {
    LogEvent(&label, QStringLiteral("OpenHyperLink url=%1 result=%2")
                         .arg(std::exchange(m_handed, QString()))
                         .arg(opened ? 1 : 0));
}
