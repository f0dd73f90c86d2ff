// The renderer's side of the export job (TExportJob, the one the output page's progress window
// runs): it hears the job's events and answers its questions as the command line says. Every DVD
// builder event is printed as "event NAME ARGS" and every question as "ask KEY -> ANSWER": Yes to
// the erase questions when erasing is allowed, else Cancel or No, and No to burning again. When a
// step succeeds it prints the line the caller asked for (the file, folder or image made). An
// interrupt stops the DVD steps before they start, and the DVD build and the image write, which
// hold the caller until they end, at their next progress report; the caller stops the others.
// The progress bar is drawn while converting.
#pragma once

#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "ProgressBar.h"
#include "output/ExportJob.h"

namespace quellaryrender {

// Runs the Qt event loop for `ms` milliseconds: the job's reports are delivered in it.
void RunEventLoopFor(int ms);

class RenderSteps : public IExportListener {
public:
    RenderSteps(std::FILE* out, bool allowErase, const volatile std::sig_atomic_t& interrupted);

    // The line printed when `step` succeeds.
    void PrintWhenDone(TExportStep step, const std::string& line) { m_lines[step] = line; }
    // Draws the converting progress on `bar` for a run of `frames` frames.
    void ShowOn(ProgressBar& bar, double frames);
    // Draws the progress as reported last (while converting).
    void ShowProgress();

    // How the job failed; none when it finished.
    const std::optional<TExportEnd>& Failure() const { return m_failure; }

    bool StepDone(TExportStep step) override;
    void ConvertProgress(int progress) override { m_progress = progress; }
    void BuildProgress(std::int32_t done, std::int32_t total, std::int32_t extra) override;
    void BuildFinished(std::int32_t value) override;
    void ImageProgress(std::int32_t percent, std::int32_t totalLowByte) override;
    void Erasing() override;
    void BurnStarted() override;
    void BurnProgress(std::int32_t percent) override;
    void BurnFinished() override;
    void BurnError(const QString& text) override;
    bool GoOn() override { return !m_interrupted; }
    std::optional<TBurnPromptAnswer> DiscQuestion(const QString& key, TBurnPromptButtons buttons,
                                                  TBurnPromptIcon icon) override;
    bool BurnAgain(const QString& error) override;
    void Failed(const TExportEnd& end) override;

private:
    void Print(const QString& line);
    TBurnPromptAnswer Answer(const QString& key, TBurnPromptButtons buttons);
    // The bar's line ends (drawn once more first when asked), once.
    void EndBar(bool drawLast);

    std::FILE* m_out;
    bool m_allowErase;
    const volatile std::sig_atomic_t& m_interrupted;
    std::map<TExportStep, std::string> m_lines;
    ProgressBar* m_bar = nullptr;
    double m_frames = 0.0;
    int m_progress = 0;
    std::optional<TExportEnd> m_failure;
};

}  // namespace quellaryrender
