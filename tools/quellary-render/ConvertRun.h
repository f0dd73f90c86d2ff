// One conversion of a project's timeline through the converter wrapper (TMediaConverter), wired
// as the output page wires it: the project renders at the output's render size, the wrapper gets
// the encoder record, the output file, the project's video stream (when the record has a
// picture size) and audio stream, and the duration. The wrapper's events arrive through the Qt
// event loop, which Wait runs; quellary-render and the end-to-end benchmark drive it.
#pragma once

#include <QEventLoop>
#include <QSize>
#include <QString>
#include <memory>
#include <string>

#include "base/com/ComPtr.h"
#include "enginor/EngineInterfaces.h"
#include "output/MediaConverter.h"

namespace quellaryrender {

// Runs the Qt event loop for `ms` milliseconds: the wrapper's, the builder's and the burner's
// reports are delivered in it.
void RunEventLoopFor(int ms);

class ConvertRun : public TObject {
public:
    ConvertRun();
    // Stops a run still going; the output stays where it is.
    ~ConvertRun() override;

    // Sets the project's render size and takes its streams; the answer is the duration in
    // seconds the page uses for sizes and the run (the longer stream's), 0 for an empty project.
    double Prepare(ITimeline* timeline, QSize renderSize);
    // Starts converting seconds `from` .. `to` of the project into `output`; empty on success,
    // else why nothing runs.
    std::string Start(const TEncParams& params, const QString& output, double from, double to);
    // Runs the event loop for up to `ms` milliseconds, returning as soon as the run ends; true
    // while the run goes on.
    bool Wait(int ms);
    void Stop();

    bool Failed() const { return m_failed; }
    const QString& FailureText() const { return m_failureText; }
    // 0..10000 as reported last.
    int Progress() const { return m_progress; }

private:
    void Progressed(TObject* sender, int progress);
    void Finished(TObject* sender);
    void Failure(TObject* sender, HRESULT hr, const QString& text);
    // The run has finished or failed: a Wait in progress returns.
    void Ended();

    std::unique_ptr<TMediaConverter> m_converter;
    ComPtr<IMediaStream> m_video;
    ComPtr<IMediaStream> m_audio;
    QEventLoop* m_waiting = nullptr;  // the loop of the Wait in progress
    bool m_ended = false;
    bool m_failed = false;
    int m_progress = 0;
    QString m_failureText;
};

}  // namespace quellaryrender
