/*
 * Listens to an export job for a command-line run: it prints the job's events, answers its
 * questions without a user, and keeps the failure for the caller. ConvertProgress only stores a
 * number; the bar is redrawn when the caller asks through ShowProgress, between ShowOn and the end
 * of the converting step or a failure. Output goes to the one stream given at construction.
 */
#include "RenderSteps.h"

#include <QEventLoop>
#include <QTimer>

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
    return "";
}

}  // namespace

void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The stream and the interrupt flag are borrowed, not copied: both must outlive this object, and
// GoOn reads the flag afresh on each call.
RenderSteps::RenderSteps(std::FILE* out, bool allowErase,
                         const volatile std::sig_atomic_t& interrupted)
    : m_out(out), m_allowErase(allowErase), m_interrupted(interrupted) {}

// The bar is borrowed until EndBar drops it, so it must live that long.
void RenderSteps::ShowOn(ProgressBar& bar, double frames) {
    m_bar = &bar;
    m_frames = frames;
}

void RenderSteps::ShowProgress() {
    // Progress is in ten-thousandths: 2500 of a 200-frame run shows frame 50.
    if (m_bar) m_bar->Show(m_progress, int(m_frames * m_progress / 10000.0));
}

void RenderSteps::EndBar(bool drawLast) {
    if (!m_bar) return;
    if (drawLast) ShowProgress();
    m_bar->Finish();
    // Clearing the pointer makes a second EndBar, or a late ShowProgress, do nothing.
    m_bar = nullptr;
}

bool RenderSteps::StepDone(TExportStep step) {
    // The bar's line is ended before the step's own line is printed, so the two do not run
    // together on a terminal.
    if (step == TExportStep::Converting) EndBar(true);
    if (const auto line = m_lines.find(step); line != m_lines.end() && !line->second.empty())
        std::fprintf(m_out, "%s\n", line->second.c_str());
    return true;
}

void RenderSteps::Failed(const TExportEnd& end) {
    // An interrupted run's bar ends where it was.
    EndBar(end.Failure != TExportFailure::Cancelled);
    m_failure = end;
}

void RenderSteps::Print(const QString& line) {
    std::fprintf(m_out, "%s\n", line.toUtf8().constData());
    // Flushed per line, so a program reading a pipe or file sees the event while the step still
    // runs.
    std::fflush(m_out);
}

// Yes needs three things: Yes/No buttons, one of the two erase keys, and erasing allowed. Other
// Yes/No questions get No, and any other button set gets Cancel, even for an erase key.
TBurnPromptAnswer RenderSteps::Answer(const QString& key, TBurnPromptButtons buttons) {
    const bool eraseQuestion = key == QLatin1String("INF_DiscHasDataBefore") ||
                               key == QLatin1String("INF_DiscHasDataAfter");
    TBurnPromptAnswer answer = TBurnPromptAnswer::Cancel;
    if (buttons == TBurnPromptButtons::YesNo)
        answer = eraseQuestion && m_allowErase ? TBurnPromptAnswer::Yes : TBurnPromptAnswer::No;
    Print(QStringLiteral("ask %1 -> %2").arg(key, QLatin1String(AnswerText(answer))));
    return answer;
}

std::optional<TBurnPromptAnswer> RenderSteps::DiscQuestion(const QString& key,
                                                           TBurnPromptButtons buttons,
                                                           TBurnPromptIcon) {
    return Answer(key, buttons);
}

// The key is not an erase key, so the answer is No even when erasing is allowed, and a failed burn
// is not repeated.
bool RenderSteps::BurnAgain(const QString&) {
    return Answer(QStringLiteral("INF_BurnFail"), TBurnPromptButtons::YesNo) ==
           TBurnPromptAnswer::Yes;
}

void RenderSteps::BuildProgress(std::int32_t done, std::int32_t total, std::int32_t extra) {
    Print(QStringLiteral("event BuildProgress %1 %2 %3").arg(done).arg(total).arg(extra));
}

void RenderSteps::BuildFinished(std::int32_t value) {
    Print(QStringLiteral("event BuildFinished %1").arg(value));
}

void RenderSteps::ImageProgress(std::int32_t percent, std::int32_t totalLowByte) {
    Print(QStringLiteral("event ImageProgress %1 %2").arg(percent).arg(totalLowByte));
}

void RenderSteps::Erasing() {
    Print(QStringLiteral("event Erasing"));
}

void RenderSteps::BurnStarted() {
    Print(QStringLiteral("event BurnStart"));
}

void RenderSteps::BurnProgress(std::int32_t percent) {
    Print(QStringLiteral("event BurnProgress %1").arg(percent));
}

void RenderSteps::BurnFinished() {
    Print(QStringLiteral("event BurnFinished"));
}

// The text is printed as it comes, so one with line breaks spans several output lines.
void RenderSteps::BurnError(const QString& text) {
    Print(QStringLiteral("event BurnError ") + text);
}

}  // namespace quellaryrender
