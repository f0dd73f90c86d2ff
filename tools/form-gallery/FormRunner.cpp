/*
 * Carries out parsed gallery commands against live windows and records what each one did as text
 * lines in m_log. A command goes from Run through RunScriptLine to Dispatch, which hands it to the
 * handler for its verb. MakeForm puts forms into m_forms by name, so a `form` line has to come
 * before the lines that look that name up through Form. Modal windows block their handler, so the
 * handler first arms a timer with AnswerLater, and the answer then runs inside the window's own
 * message loop. Script points count from the outer corner of the window's frame and are converted
 * to native coordinates just before input is sent.
 */
#include "FormRunner.h"

#include <QApplication>
#include <QDir>
#include <QMetaEnum>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "GalleryScript.h"
#include "SkinToolSupport.h"
#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQErrorInfo.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQProcessForm.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQWaitForm.h"
#include "vcl/Application.h"
#include "vcl/Handles.h"
#include "vcl/PropertyIndex.h"
#include "vcl/Thread.h"

namespace {

// The modal windows are answered this long after their command starts.
constexpr int kAnswerDelay = 300;
// A drag's moves.
constexpr int kDragSteps = 10;

QString Flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The last two numbers are the right and bottom edges, not a width and a height.
QString Rect(const TRect& rect) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.left)
        .arg(rect.top)
        .arg(rect.right)
        .arg(rect.bottom);
}

QString Metrics(const TNCMetrics& metrics) {
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(metrics.Left())
        .arg(metrics.Top())
        .arg(metrics.Right())
        .arg(metrics.Bottom())
        .arg(metrics.CaptionHeight());
}

// The showing top-level form of class T, or null.
template <class T>
T* ShowingWindow() {
    // The cast also accepts classes derived from T, and the first showing match in Screen's order
    // wins, so with two such windows open the order decides which one is returned.
    for (int i = 0; i < Screen->FormCount(); ++i) {
        if (auto* form = dynamic_cast<T*>(Screen->Forms(i)); form && form->Showing()) return form;
    }
    return nullptr;
}

// The window's top-left corner on screen, its frame included.
QPoint WindowOrigin(TWinControl& window) {
    // The rectangle covers the frame as well as the client area, which makes its corner the zero
    // point for the script's coordinates.
    RECT rect{};
    GetWindowRect(window.Handle(), &rect);
    return {rect.left, rect.top};
}

// A point in window coordinates as the native window's own coordinates.
QPoint NativePoint(TWinControl& window, QPoint windowPoint) {
    // The route goes through screen coordinates because QTest wants points relative to the
    // QWindow, whose origin need not be the corner of the frame.
    return window.window()->mapFromGlobal(WindowOrigin(window) + windowPoint);
}

// Qt gives a top-level widget its QWindow when the native window is created, so this is for
// windows that have been shown.
QWindow* NativeWindow(TWinControl& window) {
    return window.window()->windowHandle();
}

TCaptionButton* ButtonOf(TSkinForm& form, const QString& name) {
    const std::map<QString, TCaptionButton*> buttons{
        {QStringLiteral("SysMenuIcon"), form.SysMenuIcon()},
        {QStringLiteral("MinButton"), form.MinButton()},
        {QStringLiteral("MaxButton"), form.MaxButton()},
        {QStringLiteral("RestoreButton"), form.RestoreButton()},
        {QStringLiteral("CloseButton"), form.CloseButton()},
        {QStringLiteral("CustomButton"), form.CustomButton()}};
    // An unknown name makes at() throw std::out_of_range. The parser admits the names in kButtons,
    // so that list and this map must stay in step.
    return buttons.at(name);
}

// A modal window's answer: Enter or Esc to the focused control (the window when the focus is
// elsewhere), Close by the window's close, A, B, C a click at the centre of that button.
void Answer(TForm& window, const QString& answer, const std::vector<TControl*>& buttons) {
    if (answer == u"Enter" || answer == u"Esc") {
        QWidget* target = QApplication::focusWidget();
        // A focused control in another window must not receive the key, so the key then goes to
        // the window being answered.
        if (!target || target->window() != window.window()) target = &window;
        QTest::keyClick(target, answer == u"Enter" ? Qt::Key_Return : Qt::Key_Escape);
        return;
    }
    if (answer == u"Close") return window.Close();
    // A, B and C become 0, 1 and 2. A character below 'A' wraps round to a huge unsigned value, so
    // the one upper bound check rejects it too.
    const auto index = std::size_t(answer.front().unicode() - u'A');
    if (index >= buttons.size() || !buttons[index] || !buttons[index]->Visible()) {
        throw std::runtime_error("the window shows no such button");
    }
    TControl& button = *buttons[index];
    // The button's centre is taken in its own coordinates, then to screen, then into the top-level
    // window. A button of 75 by 25 is clicked at its point (37,12).
    const QPoint centre = window.window()->mapFromGlobal(
        button.ClientToScreen(QPoint(button.Width() / 2, button.Height() / 2)));
    // A click outside the window would not reach the button and the modal loop would go on
    // waiting, so the layout problem is reported with its numbers instead.
    if (!window.window()->rect().contains(centre)) {
        throw std::runtime_error(QStringLiteral("%1 lies outside its window (%2,%3 in %4x%5)")
                                     .arg(button.Name())
                                     .arg(centre.x())
                                     .arg(centre.y())
                                     .arg(window.window()->width())
                                     .arg(window.window()->height())
                                     .toStdString());
    }
    QTest::mouseClick(NativeWindow(window), Qt::LeftButton, {}, centre);
}

// Runs `answer` on the showing window of class T `kAnswerDelay` ms from now. When that fails
// (no such window, an answer it cannot take) the window is closed with Cancel and `error` says
// why. The answer is dropped with the timer it answers (which the caller keeps for the modal
// loop's time).
template <class T>
std::unique_ptr<QTimer> AnswerLater(const std::function<void(T&)>& answer, QString& error) {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    // The answer is copied into the handler but `error` is held by reference, so the caller's
    // string must outlive the timer. The callers declare the string first, and the timer is
    // therefore destroyed before it.
    QObject::connect(timer.get(), &QTimer::timeout, [answer, &error] {
        T* window = ShowingWindow<T>();
        if (!window) {
            error = QStringLiteral("the window did not show");
            return;
        }
        // The exception must not travel out through Qt's event loop, so its text is kept and the
        // window is cancelled. That ends the modal call, after which the caller raises the text as
        // an error of the script line.
        try {
            answer(*window);
        } catch (...) {
            error = ExceptionMessage(std::current_exception());
            window->SetModalResult(mrCancel);
        }
    });
    // Nothing happens until an event loop runs, which is why the timer can be started before the
    // modal call that it is to answer.
    timer->start(kAnswerDelay);
    return timer;
}

}  // namespace

// The work area is logged here so that it precedes the lines of all commands. A QGuiApplication
// must already exist, as the primary screen is read from it.
TFormRunner::TFormRunner(QString shotFolder, bool answerModals)
    : m_shotFolder(std::move(shotFolder)), m_answerModals(answerModals) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    m_log << QStringLiteral("screen work=%1,%2,%3,%4")
                 .arg(work.left())
                 .arg(work.top())
                 .arg(work.width())
                 .arg(work.height());
}

TFormRunner::~TFormRunner() {
    // The map holds QPointers, which turn null when their form is destroyed elsewhere, and
    // deleting null does nothing. Forms still alive are owned by the runner and end here.
    for (auto& [name, form] : m_forms) delete form;
}

void TFormRunner::Run(const std::vector<TFormCommand>& commands) {
    for (const TFormCommand& command : commands) Run(command);
}

void TFormRunner::Run(const TFormCommand& command) {
    RunScriptLine(command.Line, [&] { Dispatch(command); });
}

void TFormRunner::Dispatch(const TFormCommand& command) {
    // There is no default case, so a verb added to TFormVerb without a case here would be accepted
    // and do nothing.
    switch (command.Verb) {
        case TFormVerb::Form:
            return MakeForm(command);
        case TFormVerb::Metrics:
            return LogMetrics(command);
        case TFormVerb::Hit:
            return LogHit(command);
        case TFormVerb::Region:
            return LogRegion(command);
        case TFormVerb::Drag:
            return Drag(command);
        case TFormVerb::DblClick:
            return DoubleClick(command);
        case TFormVerb::Click:
            return ClickButton(command);
        case TFormVerb::MsgBox:
            return RunMessageBox(command);
        case TFormVerb::Dialog:
            return RunDialog(command);
        case TFormVerb::Errors:
            return RunErrorList(command);
        case TFormVerb::Async:
            return RunWork(command);
        case TFormVerb::Shot:
            return ShotOf(command);
        case TFormVerb::Drop:
            return Drop(command);
        case TFormVerb::Browse:
            return Browse(command);
        case TFormVerb::Follow:
            return Follow(command);
        case TFormVerb::Process:
            return RunProcess(command);
    }
}

TSkinForm& TFormRunner::Form(const TFormCommand& command, const QString& name) const {
    // A name that was never made and a form that has since been destroyed give the same script
    // error. Handlers can therefore use the returned reference without a null check.
    const auto found = m_forms.find(name);
    if (found == m_forms.end() || !found->second) {
        RaiseScriptError(command.Line, QStringLiteral("no form %1").arg(name));
    }
    return *found->second;
}

// ---- forms ----

void TFormRunner::MakeForm(const TFormCommand& command) {
    const QString& name = command.Names[0];
    // The test is for the map entry, not for a live form, so a name stays taken even after its
    // form has been freed.
    if (m_forms.count(name)) {
        RaiseScriptError(command.Line, QStringLiteral("the form %1 is already made").arg(name));
    }
    for (const int side : {command.Numbers[0], command.Numbers[1]}) {
        if (side < 1 || side > kMaxFormSide) {
            RaiseScriptError(command.Line,
                             QStringLiteral("W and H must be from 1 to %1").arg(kMaxFormSide));
        }
    }
    // The unique_ptr keeps ownership until the form is stored, so a property that raises an error
    // does not leak a half-made form.
    auto form = std::make_unique<TSkinForm>(nullptr, TSkinForm::TCreateNew{});
    // Named and set as a form file sets them: while loading.
    form->SetComponentStateFlags(csLoading, true);
    form->SetName(name);
    form->SetCaption(name);
    // Properties are applied in the order written, which matters when one setter affects another.
    for (const auto& [path, value] : command.Properties) {
        SetPropertyText(PublishedOf(form.get()), path, value, form.get());
    }
    form->SetComponentStateFlags(csLoading, false);
    form->AfterConstruction();
    // The size comes after the properties, so the W and H of the line win over a size set there,
    // and they describe the client area. With 360 and 220 the outer window is larger by whatever
    // the frame adds.
    form->SetClientWidth(command.Numbers[0]);
    form->SetClientHeight(command.Numbers[1]);
    // Width and Height now hold the outer size that followed from the client size, so this call
    // changes the position alone.
    form->SetBounds(100, 100, form->Width(), form->Height());
    form->Show();
    // From here the runner's destructor is responsible for the form, since a QPointer watches its
    // object without owning it.
    m_forms[name] = form.release();
}

void TFormRunner::LogMetrics(const TFormCommand& command) {
    TSkinForm& form = Form(command, command.Names[0]);
    // This is the client area's offset inside the window, that is, the left and top thickness of
    // the frame as really laid out.
    const QPoint client = form.ClientOrigin() - WindowOrigin(form);
    m_log << QStringLiteral("metrics %1 frame=%2 nc=%3 sys=%4 window=%5,%6 client=%7,%8,%9,%10")
                 .arg(form.Name(), Flag(form.DrawsFrame()), Metrics(*form.NCMetrics()),
                      Metrics(form.SystemMetrics()))
                 .arg(form.Width())
                 .arg(form.Height())
                 .arg(client.x())
                 .arg(client.y())
                 .arg(form.ClientWidth())
                 .arg(form.ClientHeight());
    // Hidden buttons are logged too, with visible=0, so the number of lines does not depend on the
    // form's border icons.
    for (const char* name : {"SysMenuIcon", "MinButton", "MaxButton", "RestoreButton",
                             "CloseButton", "CustomButton"}) {
        const TCaptionButton& button = *ButtonOf(form, QLatin1String(name));
        m_log << QStringLiteral("button %1 %2 %3 visible=%4 enabled=%5")
                     .arg(form.Name(), QLatin1String(name), Rect(button.Bounds()),
                          Flag(button.Visible()), Flag(button.Enabled()));
    }
}

void TFormRunner::LogHit(const TFormCommand& command) {
    TSkinForm& form = Form(command, command.Names[0]);
    const QPoint screen = WindowOrigin(form) + QPoint(command.Numbers[0], command.Numbers[1]);
    // WM_NCHITTEST takes a screen point packed as two 16-bit halves. Sending it directly gets the
    // form's answer without moving the mouse.
    const LRESULT code = form.Perform(WM_NCHITTEST, 0, MAKELPARAM(screen.x(), screen.y()));
    m_log << QStringLiteral("hit %1 %2 %3 %4")
                 .arg(form.Name())
                 .arg(command.Numbers[0])
                 .arg(command.Numbers[1])
                 .arg(code);
}

// The shape the window system was given: the widget's mask, none meaning the whole window.
void TFormRunner::LogRegion(const TFormCommand& command) {
    TSkinForm& form = Form(command, command.Names[0]);
    const QPoint point(command.Numbers[0], command.Numbers[1]);
    const QRegion mask = form.mask();
    // An empty mask means that none was set, so the plain rectangle counts. Its right and bottom
    // edges are outside: a width of 360 covers x from 0 to 359.
    const bool inside = mask.isEmpty() ? QRect(0, 0, form.Width(), form.Height()).contains(point)
                                       : mask.contains(point);
    m_log << QStringLiteral("region %1 %2 %3 %4")
                 .arg(form.Name())
                 .arg(point.x())
                 .arg(point.y())
                 .arg(Flag(inside));
}

void TFormRunner::LogWindow(const QString& name) {
    // The lookup does not go through Form, because after a click on Close a missing form is a
    // result to log and not a script error.
    const auto found = m_forms.find(name);
    if (found == m_forms.end() || !found->second) {
        m_log << QStringLiteral("window %1 freed").arg(name);
        return;
    }
    TSkinForm& form = *found->second;
    RECT rect{};
    GetWindowRect(form.Handle(), &rect);
    const char* state =
        QMetaEnum::fromType<VclForms::TWindowState>().valueToKey(int(form.WindowState()));
    m_log << QStringLiteral("window %1 %2 %3 %4 %5 %6 visible=%7")
                 .arg(name)
                 .arg(rect.left)
                 .arg(rect.top)
                 .arg(rect.right - rect.left)
                 .arg(rect.bottom - rect.top)
                 .arg(QLatin1String(state), Flag(form.Visible()));
}

// ---- input ----

void TFormRunner::Drag(const TFormCommand& command) {
    TSkinForm& form = Form(command, command.Names[0]);
    // The start is fixed on screen once, before the press, so the later points do not shift when
    // the window follows the mouse.
    const QPoint start = WindowOrigin(form) + QPoint(command.Numbers[0], command.Numbers[1]);
    const QPoint distance(command.Numbers[2], command.Numbers[3]);
    QWindow* native = NativeWindow(form);
    QTest::mousePress(native, Qt::LeftButton, {}, form.window()->mapFromGlobal(start));
    QPoint screen = start;
    for (int step = 1; step <= kDragSteps; ++step) {
        // The window may move under the mouse: each point is placed on screen anew.
        screen = start + distance * step / kDragSteps;
        QTest::mouseMove(native, form.window()->mapFromGlobal(screen));
        // The move has to take effect before the next point is mapped, otherwise the mapping would
        // use the window's old position.
        Application->ProcessMessages();
    }
    QTest::mouseRelease(native, Qt::LeftButton, {}, form.window()->mapFromGlobal(screen));
    Application->ProcessMessages();
    LogWindow(form.Name());
}

void TFormRunner::DoubleClick(const TFormCommand& command) {
    TSkinForm& form = Form(command, command.Names[0]);
    // The name is copied first because the input may destroy the form. LogWindow then finds it by
    // name and can report it as freed.
    const QString name = form.Name();
    QTest::mouseDClick(NativeWindow(form), Qt::LeftButton, {},
                       NativePoint(form, QPoint(command.Numbers[0], command.Numbers[1])));
    Application->ProcessMessages();
    LogWindow(name);
}

void TFormRunner::ClickButton(const TFormCommand& command) {
    TSkinForm& form = Form(command, command.Names[0]);
    const QString name = form.Name();
    // The bounds of a caption button are in window coordinates, frame included, which is what
    // NativePoint expects.
    const TRect bounds = ButtonOf(form, command.Names[1])->Bounds();
    const QPoint centre((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    QTest::mouseClick(NativeWindow(form), Qt::LeftButton, {}, NativePoint(form, centre));
    Application->ProcessMessages();
    LogWindow(name);
}

// ---- modal windows ----

QString TFormRunner::ModalShotPath(const char* kind, int line) const {
    // The empty path doubles as the sign for no picture, and the handlers test for it before they
    // call Shoot.
    if (m_shotFolder.isEmpty()) return {};
    return QDir(m_shotFolder)
        .filePath(QStringLiteral("%1%2.png").arg(QLatin1String(kind)).arg(line));
}

void TFormRunner::RunMessageBox(const TFormCommand& command) {
    const UINT flags = UINT(command.Numbers[0]);
    const QString answer = command.Names[0];
    const QString shot = ModalShotPath("msgbox", command.Line);
    // It stays at QSize's default of -1 by -1 when no timer reads the box, so the log then shows
    // client=-1,-1.
    QSize client;
    QString error;
    std::unique_ptr<QTimer> answering;
    if (m_answerModals) {
        answering = AnswerLater<TfrmMsgBox>(
            [&](TfrmMsgBox& box) {
                client = QSize(box.ClientWidth(), box.ClientHeight());
                // The picture must come before the answer, since the answer closes the box.
                if (!shot.isEmpty()) Shoot(box, shot);
                Answer(box, answer, {box.btnA, box.btnB, box.btnC});
            },
            error);
    }
    const QString caption = QStringLiteral("Form gallery");
    bool noShow = false;
    // Either call returns once the box has closed. By then the timer's handler has filled in
    // `client` or `error`.
    const int result = command.NoShow
                           ? ShowMessageBoxNoShow(nullptr, command.Names[1], caption, flags, noShow)
                           : ShowMessageBox(nullptr, command.Names[1], caption, flags);
    // A failed answer is raised before the log line is written, so the result of the forced Cancel
    // is not logged as if it were the script's.
    if (!error.isEmpty()) RaiseScriptError(command.Line, error);
    m_log << QStringLiteral("msgbox flags=%1 result=%2 noshow=%3 client=%4,%5")
                 .arg(flags)
                 .arg(result)
                 .arg(Flag(noShow))
                 .arg(client.width())
                 .arg(client.height());
}

void TFormRunner::RunDialog(const TFormCommand& command) {
    const QString answer = command.Names[0];
    const QString shot = ModalShotPath("dialog", command.Line);
    // The unique_ptr frees the dialog on both ways out, including the one where the answer's error
    // is raised after ShowModal.
    std::unique_ptr<TfrmBase> dialog(CreateSkinned<TfrmBase>(nullptr));
    dialog->InitDialog();
    QString error;
    std::unique_ptr<QTimer> answering;
    if (m_answerModals) {
        answering = AnswerLater<TfrmBase>(
            [&](TfrmBase& shown) {
                if (!shot.isEmpty()) Shoot(shown, shot);
                // Two buttons are offered, so A is btnOk and B is btnCancel, while C falls outside
                // the list and becomes an error.
                Answer(shown, answer, {shown.btnOk, shown.btnCancel});
            },
            error);
    }
    const int result = dialog->ShowModal();
    if (!error.isEmpty()) RaiseScriptError(command.Line, error);
    m_log << QStringLiteral("dialog result=%1").arg(result);
}

// The list of made-up file names under the program's "cannot be imported" heading, with a
// support address of its own so that the link shows.
void TFormRunner::RunErrorList(const TFormCommand& command) {
    const int count = command.Numbers[0];
    if (count < 0)
        RaiseScriptError(command.Line, QStringLiteral("errors needs a count of 0 or more"));
    QStringList texts;
    // One arg call fills both markers, so the second name is "Videos/Holiday 2/clip2.mp4".
    for (int i = 1; i <= count; ++i) texts << QStringLiteral("Videos/Holiday %1/clip%1.mp4").arg(i);
    SetSupportPageProvider([] { return QStringLiteral("https://www.example.com/support"); });
    const QString shot = ModalShotPath("errors", command.Line);
    // The value -1 means that the memo was not read, which tells it apart from a memo that showed
    // 0 lines.
    int lines = -1;
    QString error;
    std::unique_ptr<QTimer> answering;
    if (m_answerModals) {
        answering = AnswerLater<TfrmErrorInfo>(
            [&](TfrmErrorInfo& shown) {
                // The count is taken while the window is up, as ShowErrorList gives back no more
                // than a bool.
                lines = shown.meoErrorInfo->Lines()->Count();
                if (!shot.isEmpty()) Shoot(shown, shot);
                Answer(shown, QStringLiteral("A"), {shown.btnOk});
            },
            error);
    }
    const bool result = ShowErrorList(texts, QStringLiteral("INF_FileCantImported"));
    if (!error.isEmpty()) RaiseScriptError(command.Line, error);
    m_log << QStringLiteral("errors result=%1 lines=%2").arg(Flag(result)).arg(lines);
}

void TFormRunner::RunWork(const TFormCommand& command) {
    const int ms = command.Numbers[0];
    const QString mode = command.Names[0];
    const QString shot = ModalShotPath("wait", command.Line);
    bool shown = false;
    const bool result = RunAsync([&] {
        // The work's one way into the windows: a synchronised call.
        TThread::Synchronize(nullptr, [&] {
            TWaitForm* wait = ShowingWindow<TWaitForm>();
            // The wait window has to be showing and in its modal state for this to be true. A
            // missing window gives false.
            shown = wait && (wait->FormState() & fsModal);
            if (wait && !shot.isEmpty()) Shoot(*wait, shot);
        });
        // The pause comes after the synchronised look at the window, so the time for the picture
        // is added to `ms` and does not eat into it.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (mode == u"throw") throw std::runtime_error("the gallery's work failed");
        return mode == u"true";
    });
    m_log << QStringLiteral("async result=%1 shown=%2").arg(Flag(result), Flag(shown));
}

// The exception a `process ... throw` line raises inside the progress window's guard.
struct TProcessThrown : std::runtime_error {
    TProcessThrown() : std::runtime_error("the gallery's media could not be added") {}
};

void TFormRunner::RunProcess(const TFormCommand& command) {
    // value(0) yields an empty string when the line names no ending, and the run then simply
    // finishes.
    const QString ending = command.Names.value(0);
    const QString shot = ModalShotPath("process", command.Line);
    // The owner is declared outside the try block so that it outlives the guard and its state can
    // be read afterwards.
    TForm owner(nullptr);
    owner.SetName(QStringLiteral("frmProcessOwner"));
    owner.SetBounds(100, 100, 480, 320);
    owner.Show();
    bool cancelled = false;
    try {
        TProcessGuard guard(&owner, QStringLiteral("Adding media to the storyboard..."));
        guard->SetMax(command.Numbers[0]);
        // Numbers[0] is the maximum, so positions start at index 1. The line `process 100 0 40 70`
        // sets the maximum to 100 and logs three positions.
        for (std::size_t i = 1; i < command.Numbers.size(); ++i) {
            guard->SetPosition(command.Numbers[i]);
            // The position is read back from the bar, so the log shows what the control made of
            // the number.
            m_log << QStringLiteral("process position=%1").arg(guard->pbProgress->Position());
        }
        Application->ProcessMessages();
        if (!shot.isEmpty()) Shoot(*guard.Window(), shot);
        if (ending == u"cancel") {
            // With one button in the list, A stands for btnCancel. The messages are processed
            // afterwards so that the click is handled before Cancelled is read.
            Answer(*guard.Window(), QStringLiteral("A"), {guard->btnCancel});
            Application->ProcessMessages();
        }
        // This has to be read before the block ends, because the window goes with its guard.
        cancelled = guard->Cancelled();
        // The type of its own lets the handler below swallow this one exception, while script
        // errors from the same block still reach the caller.
        if (ending == u"throw") throw TProcessThrown();
    } catch (const TProcessThrown&) {
    }
    // The guard has been destroyed by now, by a normal end or by unwinding, so this shows whether
    // the owner is enabled again in both cases.
    m_log << QStringLiteral("process cancelled=%1 ownerenabled=%2")
                 .arg(Flag(cancelled), Flag(owner.Enabled()));
}

// ---- pictures ----

void TFormRunner::Shoot(TWinControl& window, const QString& path) {
    TBitmap picture;
    // Pixels outside the window's shape keep this colour.
    PrepareBitmap(picture, QSize(window.Width(), window.Height()), clFuchsia);
    // The window paints itself into the bitmap, frame and children included, so other windows
    // lying over it do not appear in the picture.
    window.Perform(WM_PRINT, WPARAM(picture.Canvas()->Handle()),
                   PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    SaveBitmap(picture, path);
}

void TFormRunner::ShotOf(const TFormCommand& command) {
    TSkinForm& form = Form(command, command.Names[0]);
    if (m_shotFolder.isEmpty()) {
        RaiseScriptError(command.Line, QStringLiteral("shot needs --shots DIR"));
    }
    // The file is named after the form alone, so a second `shot` of the same form goes to the same
    // path.
    Shoot(form, QDir(m_shotFolder).filePath(form.Name() + QStringLiteral(".png")));
}

QString WindowTourScript(bool pictured) {
    // The form's picture line keeps its place as a comment, so the modal windows' pictures keep
    // their names.
    return QStringLiteral(R"(form frmSkinned 360 220
%1shot frmSkinned
dialog Esc
msgbox 65 Enter "The message box: an icon, this text and two buttons."
async 600 true
process 100 0 40 70 cancel
errors 3
)")
        .arg(pictured ? QString() : QStringLiteral("# "));
}
