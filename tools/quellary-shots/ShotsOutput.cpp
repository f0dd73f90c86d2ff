// The output page's script lines: the mode, profile, quality and folder chosen as a user chooses
// them, the labels logged, and Create run under a watched progress window.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <cmath>

#include "ShotsRunner.h"

#include "ShotsRefusal.h"

#include "core/KQProj.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQCheckBox.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQPageControl.h"
#include "kqcontrols/KQProgressBar.h"
#include "kqcontrols/KQRadioButton.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/MediaConverter.h"
#include "output/ui/GaugeBar.h"
#include "output/ui/JQProfileEdit.h"
#include "output/ui/ProfilePane.h"
#include "output/ui/ProfilePaneEx.h"
#include "output/ui/fraOutput.h"
#include "output/ui/frmConvert.h"
#include "output/ui/frmShare.h"
#include "output/ui/frmTurnOffComputer.h"
#include "output/ui/frmVideoStandard.h"
#include "shell/MainForm.h"
#include "shell/ShellDialogs.h"
#include "vcl/Application.h"

namespace {

// Runs the box's change handler, as a change made by hand does after its new value.
template <typename Box>
void Changed(Box* box) {
    // The handler is passed nothing but the box, so the callers set the new value first: it can
    // learn the choice only by reading the box back.
    if (box->OnChange) box->OnChange(box);
}

// The index of the profile `text` (its name or its id) among the category's items, or -1.
int ProfileIndex(TProfileCategory* category, const QString& text) {
    // No category counts as not found, which lets ChooseProfile go on to search the chooser's
    // other categories.
    if (!category) return -1;
    category->BuildItems();
    bool number = false;
    // toInt accepts the text only if all of it is a number: "720" is looked up as an id, "720p" as
    // a name. A profile whose name is all digits can therefore be reached only by its id. With
    // duplicates the first match wins.
    const int id = text.toInt(&number);
    for (int i = 0; i < category->Items.Count(); ++i) {
        const TProfileItem* item = category->Items.Items(i);
        if (number ? item->EffectiveId() == id : item->name == text) return i;
    }
    return -1;
}

}  // namespace

// What the running `create` line's progress window did, and the converter's own events, which
// the watch passes on after counting them.
class TShotsRunner::TConvertWatch {
public:
    TConvertWatch(TShotsRunner& runner, TFinishAction finish, bool open, QStringList share,
                  bool shutDownNow)
        : Runner(runner),
          Finish(finish),
          Open(open),
          Share(std::move(share)),
          ShutDownNow(shutDownNow) {}

    // Keeps the handlers the converter has at this moment and puts the watch's own in front of
    // them. It must run after the others have set theirs, since a handler set later would push the
    // watch out. It must also run only once per converter: a second call would save the watch's
    // own methods as the ones to pass on to, and they would call themselves without end.
    void Attach(TMediaConverter& converter) {
        Converter = &converter;
        m_progress = converter.OnProgress;
        m_preview = converter.OnPreview;
        m_finished = converter.OnFinished;
        m_failed = converter.OnFailed;
        converter.OnProgress = TConvertProgressEvent(this, &TConvertWatch::Progress);
        converter.OnPreview = TConvertPreviewEvent(this, &TConvertWatch::Preview);
        converter.OnFinished = TNotifyEvent(this, &TConvertWatch::Finished);
        converter.OnFailed = TConvertFailedEvent(this, &TConvertWatch::Failed);
    }

    TShotsRunner& Runner;
    const TFinishAction Finish;
    const bool Open;
    // The share dialog's sites to click.
    const QStringList Share;
    // The count-down's answer: Shut Down, or Cancel.
    const bool ShutDownNow;
    TMediaConverter* Converter = nullptr;
    // Turns null by itself when the window is destroyed, which is how ObserveConvert knows that
    // there is nothing left to read.
    QPointer<TfrmConvert> Window;
    int Previews = 0;
    int LastState = -1;
    QString LastHeading;
    QString LastStep;
    QString LastUrl;
    // Tenths of the current step already logged; -1 lets position 0 be logged too, as its tenth 0
    // is greater. ObserveConvert sets it back to -1 at each change of state.
    int LastTenth = -1;
    bool Clicked = false;
    // Where the step is paused (and for how long) or cancelled, in % of the step.
    std::optional<int> PauseAt;
    int PauseMs = 0;
    std::optional<int> CancelAt;
    bool PreviewPictured = false;

private:
    // The saved handler goes first, so that the observation reads the window after that handler
    // has dealt with the new progress.
    void Progress(TObject* sender, int progress) {
        if (m_progress) m_progress(sender, progress);
        Runner.ObserveConvert();
    }
    // Only counts and passes on. The picture of the first preview is taken by the next
    // ObserveConvert, which sees the count above zero.
    void Preview(TObject* sender, PixImage* image) {
        ++Previews;
        if (m_preview) m_preview(sender, image);
    }
    // Observed on both sides of the saved handler: before it, to log what the last step still
    // showed, and after it, to catch what the handler changed, such as the state that leads to the
    // closing click.
    void Finished(TObject* sender) {
        Runner.ObserveConvert();
        if (m_finished) m_finished(sender);
        Runner.ObserveConvert();
    }
    // Observed before the saved handler runs, so the log holds the state in which the conversion
    // failed even if the handler changes it.
    void Failed(TObject* sender, HRESULT hr, const QString& text) {
        Runner.ObserveConvert();
        if (m_failed) m_failed(sender, hr, text);
    }

    TConvertProgressEvent m_progress;
    TConvertPreviewEvent m_preview;
    TNotifyEvent m_finished;
    TConvertFailedEvent m_failed;
};

// Finds the page anew at each call and hands it out only while it shows. The checks depend on
// Refuse not returning: the pointer is used right after the null check.
TfraOutput& TShotsRunner::OutputPage() const {
    TMainPage* output = m_window->Page(kOutputPage);
    auto* page = output ? dynamic_cast<TfraOutput*>(output->Frame()) : nullptr;
    if (!page) Refuse(QStringLiteral("the window has no output page"));
    if (!page->Showing()) Refuse(QStringLiteral("the output page does not show (page output)"));
    return *page;
}

// The mode is both the page's index in pcOutput and the place of its name in OutputModeNames, so
// the two orders must agree.
TfraOutput& TShotsRunner::OutputPageIn(int mode) const {
    TfraOutput& page = OutputPage();
    if (page.pcOutput->ActivePageIndex() != mode)
        Refuse(QStringLiteral("the line needs the mode %1 (mode %1)").arg(OutputModeNames()[mode]));
    return page;
}

void TShotsRunner::OutputMode(const QString& name) {
    TfraOutput& page = OutputPage();
    // The buttons stand in the order of OutputModeNames, because the name's place there picks the
    // button. A new mode has to be added at the same place in both.
    const std::array<TKQSkinButton*, 4> buttons{page.btnFormat, page.btnOnline, page.btnDVD,
                                                page.btnDevice};
    buttons[std::size_t(OutputModeNames().indexOf(name))]->Click();
    if (!m_shots.isEmpty()) {
        Settle();
        SavePicture(page, QStringLiteral("output-") + name);
    }
}

// Picks the profile with real mouse events on the chooser, then checks that the click took. In the
// file mode the chooser is a pane that drops down from peFormat; in the device mode it is part of
// the page.
void TShotsRunner::ChooseProfile(const QString& text) {
    TfraOutput& page = OutputPage();
    const int mode = page.pcOutput->ActivePageIndex();
    if (mode != otFile && mode != otDevice)
        Refuse(QStringLiteral("profiles are chosen in the file and device modes"));
    TProfilePane* pane = page.ppDevice;
    if (mode == otFile) {
        page.peFormat->DropDown();
        pane = page.peFormat->Pane();
        // The pane has just dropped down; the pending work is let through before its categories
        // are searched and its rows measured.
        Settle();
    }
    // The category that holds the profile is made the shown one, the shown one first.
    int index = ProfileIndex(pane->ActiveCategory(), text);
    // Runs only if the shown category lacks the profile, so a name found in several categories is
    // taken from the shown one. Otherwise the first category that has it is made active, and the
    // index is looked up again in what is then the active one.
    for (int c = 0; index < 0 && c < pane->CategoryList()->Count(); ++c) {
        if (ProfileIndex(pane->CategoryList()->Items(c), text) < 0) continue;
        pane->SetCateIndex(c);
        index = ProfileIndex(pane->ActiveCategory(), text);
    }
    if (index < 0) {
        // The dropped-down pane is closed before the refusal, so that it does not stay open over
        // the page.
        if (mode == otFile) pane->Close();
        Refuse(QStringLiteral("no profile %1 in the chooser").arg(text));
    }
    // The row has to be scrolled into view before its rectangle is asked for, or the click could
    // land outside the visible part of the pane.
    pane->ScrollIntoView(index);
    if (m_fit) FitWindow(*pane);
    if (!m_shots.isEmpty()) {
        Settle();
        SavePicture(*pane, QStringLiteral("profiles"));
    }
    const QPoint at = Centre(pane->ItemRect(index));
    SendMouse(*pane, at, QEvent::MouseMove);
    SendMouse(*pane, at, QEvent::MouseButtonPress, Qt::LeftButton);
    SendMouse(*pane, at, QEvent::MouseButtonRelease, Qt::LeftButton);
    Settle();
    // Compared by address, not by name, so that a neighbouring row with the same name does not
    // pass for the chosen one.
    const TProfileItem* chosen = pane->SelectedItem();
    if (!chosen || chosen != pane->ActiveCategory()->Items.Items(index))
        Refuse(QStringLiteral("the click did not choose the profile %1").arg(text));
    m_log << QStringLiteral("profile id=%1 %2").arg(chosen->EffectiveId()).arg(chosen->name);
}

void TShotsRunner::OutputQuality(bool hd) {
    TfraOutput& page = OutputPage();
    // One pair (HD, standard) per mode, indexed by the active page. The empty pair holds the DVD
    // mode's place, so that the device mode keeps index 3.
    const std::array<std::pair<TKQRadioButton*, TKQRadioButton*>, 4> buttons{{
        {page.rbFormatHD, page.rbFormatStd},
        {page.rbYouTubeHD, page.rbYouTubeStd},
        {nullptr, nullptr},
        {page.rbDeviceHD, page.rbDeviceStd},
    }};
    const auto [high, standard] = buttons[std::size_t(page.pcOutput->ActivePageIndex())];
    if (!high) Refuse(QStringLiteral("the DVD mode has no quality buttons"));
    (hd ? high : standard)->Click();
}

void TShotsRunner::OutputFolder(const QString& folder) {
    TfraOutput& page = OutputPage();
    // Indexed by the active page like the quality buttons; the null holds the place of the video
    // site mode.
    const std::array<TKQButtonEdit*, 4> boxes{page.beFormatOutput, nullptr, page.beDVDFolder,
                                              page.beDeviceOutput};
    TKQButtonEdit* box = boxes[std::size_t(page.pcOutput->ActivePageIndex())];
    if (!box) Refuse(QStringLiteral("the video site mode has no folder"));
    if (!box->OnButtonClick) Refuse(QStringLiteral("the folder box has no browse button"));
    // The answer must be queued before the handler is called, because the handler asks for the
    // folder while it runs.
    QueueDialogAnswer(folder);
    box->OnButtonClick(box);
    // Both paths are cleaned first, so "/out/dvd/" and "/out/dvd" count as the same folder.
    if (QDir::cleanPath(box->Text()) != QDir::cleanPath(folder))
        Refuse(QStringLiteral("the page did not take the folder %1").arg(folder));
}

// Logs the visible controls that lie directly on the active sheet: a line for each label as it is
// met, then one line with the tops of them all, which shows how the page has closed up round
// hidden controls. The DVD mode adds its gauge.
void TShotsRunner::LogOutputLabels() {
    TfraOutput& page = OutputPage();
    TKQTabSheet* sheet = page.pcOutput->ActivePage();
    QStringList tops;
    for (int i = 0; i < sheet->ControlCount(); ++i) {
        TControl* control = sheet->Controls(i);
        if (!control->Visible()) continue;
        tops << QStringLiteral("%1=%2").arg(control->Name()).arg(control->Top());
        if (auto* label = dynamic_cast<TKQLabel*>(control))
            m_log << QStringLiteral("label %1 %2").arg(label->Name(), label->Caption());
    }
    m_log << QStringLiteral("tops ") + tops.join(u' ');
    if (page.pcOutput->ActivePageIndex() != otDVD) return;
    TGaugeBar& gauge = *page.gbDVDSize;
    QStringList ticks;
    for (const TGaugeTick& tick : gauge.Scale().Ticks)
        ticks << QStringLiteral("%1:%2").arg(tick.X).arg(tick.Value);
    m_log << QStringLiteral("gauge %1 %2 ticks=%3")
                 .arg(gauge.VideoSize())
                 .arg(gauge.GaugeMode() == gmD5 ? u"D5" : u"D9")
                 .arg(ticks.join(u','));
}

// Runs the conversion inside the click on Create. For that time the page's RunConvert is replaced
// by RunConvertWatched, which finds the options through m_convert.
void TShotsRunner::CreateOutput(const QStringList& words) {
    TfraOutput& page = OutputPage();
    TFinishAction finish = faSound;
    bool open = true;
    QStringList share;
    bool shutDownNow = false;
    for (const QString& word : words) {
        const QString name = word.section(u'=', 0, 0);
        // The value's place in its list of allowed values carries the meaning: for finish it is
        // cast to TFinishAction, so that list must follow the enum's order; for result and
        // shutdown place 0 is the yes.
        const qsizetype value = CreateOptionValues(name).indexOf(word.section(u'=', 1));
        if (name == u"finish") finish = TFinishAction(value);
        if (name == u"result") open = value == 0;
        if (name == u"share") share = word.section(u'=', 1).split(u',');
        if (name == u"shutdown") shutDownNow = value == 0;
    }
    TConvertWatch watch(*this, finish, open, share, shutDownNow);
    for (const QString& word : words) {
        const QString value = word.section(u'=', 1);
        if (word.startsWith(u"pause=")) {
            // "pause=40:1500" pauses at 40 % for 1500 ms. Without the colon part the time reads as
            // 0, and the step resumes at the next turn of the event loop.
            watch.PauseAt = value.section(u':', 0, 0).toInt();
            watch.PauseMs = value.section(u':', 1).toInt();
        }
        if (word.startsWith(u"cancel=")) watch.CancelAt = value.toInt();
    }
    // Points to a local object, so it must be cleared before this function ends; TRestore does
    // that.
    m_convert = &watch;
    const auto programs = page.Services.RunConvert;
    page.Services.RunConvert = [this](TExportJob* job, TOutput* output) {
        return RunConvertWatched(job, output);
    };
    // Undoes both changes even when the click ends in an exception. It refers to `programs`, which
    // is declared earlier and so outlives it.
    struct TRestore {
        TShotsRunner& runner;
        TfraOutput& page;
        const std::function<bool(TExportJob*, TOutput*)>& programs;
        ~TRestore() {
            page.Services.RunConvert = programs;
            runner.m_convert = nullptr;
        }
    } restore{*this, page, programs};
    m_log << QStringLiteral("create mode=%1 duration=%2")
                 .arg(OutputModeNames().value(page.pcOutput->ActivePageIndex()))
                 .arg(page.Duration(), 0, 'f', 3);
    page.btnCreate->Click();
}

// Stands in for the page's RunConvert: shows the progress window modally with the watch attached
// and returns whether it ended with OK, as the page expects. The seconds logged run from here, so
// they include building the window and the time spent paused.
bool TShotsRunner::RunConvertWatched(TExportJob* job, TOutput* output) {
    TConvertWatch& watch = *m_convert;
    const Clock::time_point start = Clock::now();
    TCustomForm* main = Application->MainForm();
    if (main) main->SetEnabled(false);
    std::unique_ptr<TfrmConvert> window(CreateSkinned<TfrmConvert>(Application));
    window->Setup(job, output);
    window->cbFinished->SetItemIndex(watch.Finish);
    watch.Window = window.get();
    // Attached after Setup, so that handlers set there are kept and passed on to, and before
    // ShowModal, so that no event of the modal run is missed.
    watch.Attach(*job->Converter());
    const bool ok = window->ShowModal() == mrOk;
    // Read while the window still exists; the log line that needs it is written after the window
    // is gone.
    const int steps = window->StepCount();
    window.reset();
    if (main) main->SetEnabled(true);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The questions the window asked, answered from the queue, come before its end.
    LogAnsweredBoxes();
    m_log << QStringLiteral("convert result=%1 steps=%2 previews=%3 seconds=%4")
                 .arg(ok ? u"ok" : u"cancel")
                 .arg(steps)
                 .arg(watch.Previews)
                 .arg(seconds, 0, 'f', 1);
    const QFileInfo file(job->Settings().OutputFile);
    m_log
        << (file.isFile()
                ? QStringLiteral("output %1 bytes=%2").arg(file.absoluteFilePath()).arg(file.size())
                : QStringLiteral("output none"));
    return ok;
}

// Compares the window with what was last logged and writes only the differences. It is called from
// the converter's events, so it may run many times in a step, and it does nothing once the window
// is destroyed.
void TShotsRunner::ObserveConvert() {
    if (!m_convert || !m_convert->Window) return;
    TConvertWatch& watch = *m_convert;
    TfrmConvert& window = *watch.Window;
    if (int(window.State()) != watch.LastState) {
        watch.LastState = int(window.State());
        watch.LastTenth = -1;
        m_log << QStringLiteral("state %1").arg(watch.LastState);
    }
    if (window.lblDescription->Caption() != watch.LastHeading) {
        watch.LastHeading = window.lblDescription->Caption();
        m_log << QStringLiteral("heading ") + watch.LastHeading;
    }
    if (window.lblStep->Caption() != watch.LastStep) {
        watch.LastStep = window.lblStep->Caption();
        m_log << QStringLiteral("step ") + watch.LastStep;
    }
    if (window.lblUrl->Visible() && window.lblUrl->Caption() != watch.LastUrl) {
        watch.LastUrl = window.lblUrl->Caption();
        m_log << QStringLiteral("url ") + watch.LastUrl;
    }
    // At least 1, as the bar's maximum may be 0 and is divided by. Position 37 of 100 gives tenth
    // 3, so the next line comes at 40 or later; a jump from 37 to 72 logs one line, not four.
    const int max = std::max(1, window.pbStep->Max());
    const int tenth = window.pbStep->Position() * 10 / max;
    if (tenth > watch.LastTenth) {
        watch.LastTenth = tenth;
        m_log << QStringLiteral("progress %1 %2")
                     .arg(window.pbStep->Position())
                     .arg(window.pbTotal->Position());
    }
    // Called at each observation, not just at a new tenth, so a pause at 45 % does not wait for
    // 50.
    InterruptStep();
    if (watch.Previews > 0 && !watch.PreviewPictured) {
        watch.PreviewPictured = true;
        window.Repaint();
        PictureDialog(window, QStringLiteral("convert"));
    }
    // The state alone is not enough: the window counts as finished once its OK button is enabled
    // and offers to open the folder, since that is the button the click below may press.
    const bool finished = window.State() == csFinished && window.btnOk->Enabled() &&
                          window.btnOk->Caption() == GetLangText(QStringLiteral("INF_OpenFolder"));
    if (!finished || watch.Clicked) return;
    // Set before the pictures are taken, so that an observation arriving meanwhile cannot queue a
    // second click.
    watch.Clicked = true;
    if (m_fit) FitWindow(window);
    PictureDialog(window, QStringLiteral("finished"));
    // The click waits for the event loop, because this code runs inside a converter event whose
    // handlers have yet to return. With the window as context, the click is dropped if the window
    // goes first.
    QTimer::singleShot(0, &window, [&window, open = watch.Open] {
        (open ? window.btnOk : window.btnCancel)->Click();
    });
}

void TShotsRunner::TypeInto(const QString& name, const QString& text) {
    TfraOutput& page = OutputPage();
    auto* box = dynamic_cast<TEdit*>(page.FindComponent(name));
    if (!box) Refuse(QStringLiteral("the output page has no edit box %1").arg(name));
    if (!box->CanFocus()) Refuse(QStringLiteral("the box %1 cannot take the focus").arg(name));
    box->SetFocus();
    // With everything selected, the first key typed replaces the old text. An empty `text` sends
    // no key and leaves the box as it was.
    box->SelectAll();
    for (const QChar character : text) {
        // The hint's state before the key, so that a hint is logged when it appears or its wording
        // changes, not again for each further key.
        const bool shown = page.Hint() != nullptr;
        const QString before = page.HintText();
        // Asked for anew for each character, as the handling of the last one may have moved the
        // focus.
        QWidget* target = QApplication::focusWidget();
        if (!target) target = box->Editor();
        // Qt's key codes for letters are the capitals' code points: "a" and "A" both give 0x41
        // (Key_A). The case travels in the event's text, not in the modifiers.
        const int key = character.isLetterOrNumber() ? QChar(character.toUpper()).unicode()
                                                     : character.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(target, &release);
        Application->ProcessMessages();
        if (page.Hint() && (!shown || page.HintText() != before))
            m_log << QStringLiteral("hint ") + page.HintText();
    }
}

void TShotsRunner::LeaveBox(const QString& name) {
    TfraOutput& page = OutputPage();
    auto* box = dynamic_cast<TWinControl*>(page.FindComponent(name));
    if (!box || !box->Focused()) Refuse(QStringLiteral("the box %1 has not the focus").arg(name));
    TCustomForm* form = GetParentForm(box);
    // Moves the focus on in tab order, so that the box's own leaving code runs. If there is no
    // other control to take it, the focus stays and the line is refused.
    if (form) form->SelectNext(box, true, true);
    if (box->Focused()) Refuse(QStringLiteral("the focus did not leave %1").arg(name));
}

// Applies the words in the order written and settles after each, so a word can rely on what an
// earlier one switched on. Any name not matched before the end is taken as the burn option: "no"
// or a drive.
void TShotsRunner::ChooseDvd(const QStringList& words) {
    TfraOutput& page = OutputPageIn(otDVD);
    for (const QString& word : words) {
        const QString name = word.section(u'=', 0, 0);
        const QString value = word.section(u'=', 1);
        if (name == u"label") {
            TypeInto(page.edtDVDLabel->Name(), value);
        } else if (name == u"standard") {
            (value == u"ntsc" ? page.rbNtsc : page.rbPal)->Click();
        } else if (name == u"quality") {
            page.cbDVDQuality->SetItemIndex(value.toInt());
            Changed(page.cbDVDQuality);
        } else if (name == u"disc") {
            (value == u"d5" ? page.rbD5 : page.rbD9)->Click();
        } else if (name == u"folder") {
            OutputFolder(value);
        } else if (name == u"iso") {
            // A click toggles the box, so it is clicked only when its state differs from the one
            // wanted.
            if (page.cbCreateIso->Checked() != (value == u"yes")) page.cbCreateIso->Click();
        } else if (value == u"no") {
            if (page.cbBurnDVD->Checked()) page.cbBurnDVD->Click();
        } else {
            ChooseBurner(page, value);
        }
        Settle();
    }
}

// Ticks burning if needed, then takes the first drive whose entry starts with `drive`, so the
// drive letter is enough and the rest of the entry need not be written out.
void TShotsRunner::ChooseBurner(TfraOutput& page, const QString& drive) {
    if (!page.cbBurnDVD->Enabled()) Refuse(QStringLiteral("there is no burner to burn with"));
    if (!page.cbBurnDVD->Checked()) page.cbBurnDVD->Click();
    TStrings* drives = page.cbDVDBurner->Items();
    for (int i = 0; i < drives->Count(); ++i) {
        if (!drives->Get(i).startsWith(drive)) continue;
        page.cbDVDBurner->SetItemIndex(i);
        Changed(page.cbDVDBurner);
        return;
    }
    Refuse(QStringLiteral("no burner %1 among %2").arg(drive, drives->Text()));
}

void TShotsRunner::AskCountry(int row) {
    TfraOutput& page = OutputPageIn(otDVD);
    // Doubles as the signal between this method and AnswerCountry, which empties it when it meets
    // the dialog. If it is still set after the click, the dialog never came.
    m_country = row;
    page.btnTVSHelp->Click();
    const bool asked = !m_country;
    m_country.reset();
    if (!asked) Refuse(QStringLiteral("the TV-standard dialog did not show"));
}

void TShotsRunner::AnswerCountry(TCustomForm& form) {
    auto* dialog = dynamic_cast<TfrmVideoStandard*>(&form);
    // Another form is cancelled and m_country stays set, so AskCountry still reports that the
    // dialog did not show.
    if (!dialog) return form.SetModalResult(mrCancel);
    dialog->lbCountry->SetItemIndex(*m_country);
    PictureDialog(*dialog, QStringLiteral("tvstandard"));
    m_country.reset();
    dialog->btnOk->Click();
    m_log << QStringLiteral("tvstandard answer=%1").arg(dialog->Answer());
}

void TShotsRunner::ChooseSite(const QStringList& words) {
    TfraOutput& page = OutputPageIn(otYouTube);
    for (const QString& word : words) {
        const QString name = word.section(u'=', 0, 0);
        const QString value = word.section(u'=', 1);
        if (name == u"account") {
            page.cbAccount->SetText(value);
            Changed(page.cbAccount);
        } else if (name == u"password-file") {
            QFile file(value);
            if (!file.open(QIODevice::ReadOnly))
                Refuse(QStringLiteral("cannot read the password file %1").arg(value));
            // Only the first line counts, without its line end and outer blanks. The script names
            // just the file, so the password itself does not stand in the script.
            TypeInto(page.edtPassword->Name(), QString::fromUtf8(file.readLine()).trimmed());
        } else if (name == u"title") {
            TypeInto(page.edtTitle->Name(), value);
        } else if (name == u"tags") {
            TypeInto(page.edtTags->Name(), value);
        } else if (page.cbPrivate->Checked() != (value == u"yes")) {
            page.cbPrivate->Click();
        }
        Settle();
    }
}

// Clicks the sites named by the create line, then OK; with none named it just confirms. It reads
// m_convert, so it may run only while a create line does.
void TShotsRunner::AnswerShare(TfrmShare& dialog) {
    PictureDialog(dialog, QStringLiteral("share"));
    for (const QString& site : m_convert->Share)
        (site == u"facebook" ? dialog.btnFacebook : dialog.btnTwitter)->Click();
    dialog.btnOk->Click();
}

void TShotsRunner::AnswerShutDown(TfrmTurnOffComputer& dialog) {
    PictureDialog(dialog, QStringLiteral("shutdown"));
    (m_convert->ShutDownNow ? dialog.btnOk : dialog.btnCancel)->Click();
}

void TShotsRunner::PictureDialog(TWinControl& control, const QString& name) {
    if (m_shots.isEmpty()) return;
    try {
        SavePicture(control, name);
    } catch (const std::exception& error) {
        // Kept as text instead of thrown on: the dialogs are pictured from inside event handlers,
        // and an exception must not pass through Qt's event loop. A later error replaces an
        // earlier one.
        m_dialogError = QString::fromUtf8(error.what());
    }
}

void TShotsRunner::InterruptStep() {
    TConvertWatch& watch = *m_convert;
    TfrmConvert& window = *watch.Window;
    if (window.State() != csConverting && window.State() != csUploading) return;
    const int percent = window.pbStep->Position() * 100 / std::max(1, window.pbStep->Max());
    // Progress can skip values, hence "at or past": with PauseAt 40 and steps from 37 to 43 it
    // fires at 43 and logs "pause 43". Emptying PauseAt makes it fire once.
    if (watch.PauseAt && percent >= *watch.PauseAt) {
        m_log << QStringLiteral("pause %1").arg(percent);
        watch.PauseAt.reset();
        QPointer<TfrmConvert> alive(&window);
        QTimer::singleShot(0, &window, [this, alive, ms = watch.PauseMs] {
            if (!alive) return;
            alive->btnOk->Click();
            // The OK button pauses at the first click and resumes at the second. The window may be
            // closed during the wait, so it is held by a QPointer and is the timer's context as
            // well.
            QTimer::singleShot(ms, alive, [this, alive] {
                m_log << QStringLiteral("resume");
                alive->btnOk->Click();
            });
        });
    }
    if (watch.CancelAt && percent >= *watch.CancelAt) {
        m_log << QStringLiteral("cancel %1").arg(percent);
        watch.CancelAt.reset();
        // Queued like the pause, to leave the converter's event first. If both fall due in one
        // observation, the pause click is queued ahead of the cancel.
        QTimer::singleShot(0, &window, [&window] { window.btnCancel->Click(); });
    }
}
