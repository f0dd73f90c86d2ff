/*
 * Takes a converted MPEG file to disc by way of one builder and the shared burner that JQBurner
 * returns. The constructor binds the builder's events, the burner's prompt and a message window to
 * this object; Build, CreateImage and Burn then start the work and turn its result into an empty
 * string or a reason. Burn also has to run the event loop, because it learns of the end through
 * m_burnFinished, m_burnFailed and m_burnError, which the handlers set. The destructor undoes the
 * bindings.
 */
#include "DiscSteps.h"

#include <QFile>

#include "ConvertRun.h"
#include "factorion/DVDInterfaces.h"
#include "vcl/Strings.h"

namespace quellaryrender {
namespace {

const char* AnswerText(TBurnPromptAnswer answer) {
    switch (answer) {
        case TBurnPromptAnswer::Retry:
            return "Retry";
        case TBurnPromptAnswer::Cancel:
            return "Cancel";
        case TBurnPromptAnswer::Yes:
            return "Yes";
        case TBurnPromptAnswer::No:
            return "No";
    }
    // Reached when the value is none of the four above, as the switch has no default.
    return "";
}

}  // namespace

DiscSteps::DiscSteps(std::FILE* out, bool allowErase)
    : m_out(out), m_allowErase(allowErase), m_builder(std::make_unique<TDVDBuilder>()) {
    // Messages posted to this window arrive in WndProc, which is how a failed burn or a refused
    // disc reaches Burn.
    m_window = AllocateHWnd(TWndMethod(this, &DiscSteps::WndProc));
    TJQBurner* burner = JQBurner();
    burner->OwnerWindow = m_window;
    // The lambda captures this, so it must not stay in the burner after this object is gone; the
    // destructor clears it.
    burner->Prompt = [this](const QString& key, TBurnPromptButtons buttons, TBurnPromptIcon) {
        return Answer(key, buttons);
    };
    m_builder->OnBuildProgress = TDVDBuildProgressEvent(this, &DiscSteps::BuildProgress);
    m_builder->OnBuildFinished = TDVDBuildFinishedEvent(this, &DiscSteps::BuildFinished);
    m_builder->OnImageProgress = TDVDImageProgressEvent(this, &DiscSteps::ImageProgress);
    m_builder->OnErasing = TDVDStepEvent(this, &DiscSteps::Erasing);
    m_builder->OnBurnStart = TDVDStepEvent(this, &DiscSteps::BurnStart);
    m_builder->OnBurnProgress = TDVDBurnProgressEvent(this, &DiscSteps::BurnProgress);
    m_builder->OnBurnFinished = TDVDStepEvent(this, &DiscSteps::BurnFinished);
    m_builder->OnBurnError = TDVDBurnErrorEvent(this, &DiscSteps::BurnError);
}

DiscSteps::~DiscSteps() {
    // The builder's events point at this object, so it goes first, while the window and the prompt
    // still exist.
    m_builder.reset();
    TJQBurner* burner = JQBurner();
    // The burner is not owned here and must forget the window before the handle is freed.
    burner->OwnerWindow = nullptr;
    burner->Prompt = nullptr;
    DeallocateHWnd(m_window);
}

bool DiscSteps::ChooseDrive(const QString& drive) {
    TJQBurner* burner = JQBurner();
    const TStringList* devices = burner->Devices();
    // The length test matters because the loop compares prefixes: a bare ":" or a longer text
    // never gets that far.
    if (!devices || drive.size() != 2 || !drive.endsWith(QLatin1Char(':'))) return false;
    for (std::int32_t k = 0; k < devices->Count(); ++k)
        if (devices->Get(k).startsWith(drive, Qt::CaseInsensitive)) {
            // The first two characters of the list's entry are passed on, not the caller's text,
            // so "d:" selects an entry starting with "D:" in the list's own spelling. The choice
            // counts only if the burner then has a handle.
            burner->SetDevice(devices->Get(k).left(2));
            return burner->HasHandle();
        }
    return false;
}

std::string DiscSteps::CheckDisc() {
    TJQBurner* burner = JQBurner();
    // Cleared first, so that an approval given for an earlier check does not carry over to this
    // one.
    burner->EraseApproved = false;
    return burner->CheckDisc(true)
               ? std::string()
               : "the disc in " + burner->Device().toStdString() + " cannot be burned";
}

std::string DiscSteps::Build(const QString& mpegFile, int tvStandard) {
    m_builder->SetVideoStandard(tvStandard == 1 ? DVD_TV_PAL : DVD_TV_NTSC);
    m_builder->SetVideoMode(DVD_VIDEO_WIDE_NO_PANSCAN);
    const HRESULT built = m_builder->Build(mpegFile);
    // Anything but S_OK is a failure here, other success codes such as S_FALSE included. The code
    // is shown as eight hex digits, for example 0x80004005 for E_FAIL.
    if (built != S_OK) {
        const QStringList records = m_builder->BuildRecords();
        return m_builder->DVDFolder().toStdString() + ": the DVD folder cannot be built (" +
               QString::asprintf("0x%08X", unsigned(built)).toStdString() + ")" +
               (records.isEmpty() ? std::string()
                                  : "; what went wrong is in " + records.join(", ").toStdString());
    }
    // Reached only after a successful build; a failed one returns above and keeps the MPEG file.
    QFile::remove(mpegFile);
    return {};
}

std::string DiscSteps::CreateImage() {
    TJQBurner* burner = JQBurner();
    // The builder does the writing when it has a DVD folder, else the burner is called directly.
    // The error text comes from the burner's LastResult in both cases.
    const bool written = BuilderHasFolder() ? m_builder->CreateImage() : burner->CreateImage();
    if (written) return {};
    return burner->ImageFile.toStdString() + ": the image cannot be written (" +
           TDVDBuilder::BurnErrorText(burner->LastResult).toStdString() + ")";
}

std::string DiscSteps::Burn(const volatile std::sig_atomic_t& interrupted) {
    TJQBurner* burner = JQBurner();
    // Reset before the burn starts, or the loop below would take the end of an earlier burn for
    // the end of this one.
    m_burnFinished = m_burnFailed = false;
    m_burnError.clear();
    if (!(BuilderHasFolder() ? m_builder->Burn() : burner->Burn()))
        return "the disc in " + burner->Device().toStdString() + " cannot be burned";
    // The wait ends only when the burner has stopped and one of the end flags is set, since the
    // event may still be queued when Burning turns false. Slices of 50 ms deliver the events and
    // let an interrupt be noticed soon.
    while (!interrupted && (burner->Burning() || (!m_burnFinished && !m_burnFailed)))
        RunEventLoopFor(50);
    if (interrupted) return "interrupted";
    // A burn that reports both an error text and its finish counts as failed.
    if (m_burnFinished && m_burnError.isEmpty()) return {};
    return "the burn on " + burner->Device().toStdString() + " failed" +
           (m_burnError.isEmpty() ? std::string() : " (" + m_burnError.toStdString() + ")");
}

void DiscSteps::Print(const QString& line) {
    std::fprintf(m_out, "%s\n", line.toUtf8().constData());
    // Flushed line by line, so that a reader of a pipe or file sees each event when it happens.
    std::fflush(m_out);
}

TBurnPromptAnswer DiscSteps::Answer(const QString& key, TBurnPromptButtons buttons) {
    const bool eraseQuestion = key == QLatin1String("INF_DiscHasDataBefore") ||
                               key == QLatin1String("INF_DiscHasDataAfter");
    // Cancel stays the answer for every button set other than YesNo, even for an erase question.
    // With YesNo, "INF_DiscHasDataBefore" gives Yes if erasing is allowed, and "INF_BurnFail"
    // gives No either way.
    TBurnPromptAnswer answer = TBurnPromptAnswer::Cancel;
    if (buttons == TBurnPromptButtons::YesNo)
        answer = eraseQuestion && m_allowErase ? TBurnPromptAnswer::Yes : TBurnPromptAnswer::No;
    Print(QStringLiteral("ask %1 -> %2").arg(key, QLatin1String(AnswerText(answer))));
    return answer;
}

// The burn thread's end as the progress window hears it: a failed burn asks whether to burn
// again (answered No here), a refused disc ends the run.
void DiscSteps::WndProc(TMessage& message) {
    if (message.Msg == WM_BURNFAILED) {
        // The returned answer is dropped; the call is made for the "ask" line it prints.
        Answer(QStringLiteral("INF_BurnFail"), TBurnPromptButtons::YesNo);
        m_burnFailed = true;
    } else if (message.Msg == WM_DISCREFUSED) {
        m_burnFailed = true;
    }
}

void DiscSteps::BuildProgress(std::int32_t done, std::int32_t total, std::int32_t extra) {
    Print(QStringLiteral("event BuildProgress %1 %2 %3").arg(done).arg(total).arg(extra));
}

void DiscSteps::BuildFinished(std::int32_t value) {
    Print(QStringLiteral("event BuildFinished %1").arg(value));
}

void DiscSteps::ImageProgress(std::int32_t percent, std::int32_t totalLowByte) {
    Print(QStringLiteral("event ImageProgress %1 %2").arg(percent).arg(totalLowByte));
}

void DiscSteps::Erasing() {
    Print(QStringLiteral("event Erasing"));
}

void DiscSteps::BurnStart() {
    Print(QStringLiteral("event BurnStart"));
}

void DiscSteps::BurnProgress(std::int32_t percent) {
    Print(QStringLiteral("event BurnProgress %1").arg(percent));
}

void DiscSteps::BurnFinished() {
    Print(QStringLiteral("event BurnFinished"));
    m_burnFinished = true;
}

void DiscSteps::BurnError(const QString& text) {
    Print(QStringLiteral("event BurnError ") + text);
    // Kept for Burn, which puts it into its reason once the wait is over.
    m_burnError = text;
}

}  // namespace quellaryrender
