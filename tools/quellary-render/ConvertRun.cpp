/*
 * Takes a timeline through one conversion: Prepare keeps its streams in members, Start hands them
 * to the converter, and Wait spins a local event loop in which the converter's events land. The
 * event handlers record the outcome in members, and Ended quits the loop of a Wait in progress.
 * Prepare has to come before Start, because Start passes on whatever streams the members hold.
 */
#include "ConvertRun.h"

#include <QEventLoop>
#include <QTimer>

#include "core/Global.h"

namespace quellaryrender {

void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

ConvertRun::ConvertRun() : m_converter(std::make_unique<TMediaConverter>()) {
    m_converter->OnProgress = TConvertProgressEvent(this, &ConvertRun::Progressed);
    m_converter->OnFinished = TNotifyEvent(this, &ConvertRun::Finished);
    m_converter->OnFailed = TConvertFailedEvent(this, &ConvertRun::Failure);
}

ConvertRun::~ConvertRun() {
    Stop();
}

double ConvertRun::Prepare(ITimeline* timeline, QSize renderSize) {
    timeline->SetOutputFormat(1, renderSize.width(), renderSize.height());
    m_video.Reset();
    m_audio.Reset();
    // With a zero width m_video stays null after the Reset, so the duration is asked for with no
    // video stream.
    if (renderSize.width() != 0) timeline->GetVideoStream(m_video.Put());
    timeline->GetAudioStream(m_audio.Put());
    return GetMaxStreamDuration(m_video.Get(), m_audio.Get());
}

std::string ConvertRun::Start(const TEncParams& params, const QString& output, double from,
                              double to) {
    // An m_ended left true by an earlier run would make Wait return at once, also the Wait(0)
    // below.
    m_ended = m_failed = false;
    m_progress = 0;
    if (!m_converter->SetEncParams(params)) return "the converter refuses the encoder parameters";
    if (!m_converter->SetOutputFile(output)) return "the converter refuses the output file";
    m_converter->SetVideoStream(params.Width != 0 ? m_video.Get() : nullptr);
    m_converter->SetAudioStream(m_audio.Get());
    m_converter->RangeStart = from;
    m_converter->Duration = to + kConvertEndMargin;
    if (m_converter->Start()) return {};
    // The failure's event is posted; take its text.
    Wait(0);
    return m_failureText.isEmpty() ? std::string("the converter does not start")
                                   : m_failureText.toStdString();
}

bool ConvertRun::Wait(int ms) {
    // An end delivered before this call found no loop to quit, so without this test Wait would sit
    // out its full time.
    if (m_ended) return false;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    m_waiting = &loop;
    loop.exec();
    // The loop dies with this call; a pointer left behind would have a later Ended quit a
    // destroyed object.
    m_waiting = nullptr;
    return !m_ended;
}

void ConvertRun::Ended() {
    m_ended = true;
    if (m_waiting) m_waiting->quit();
}

void ConvertRun::Stop() {
    m_converter->Stop();
}

void ConvertRun::Progressed(TObject*, int progress) {
    m_progress = progress;
}

void ConvertRun::Finished(TObject*) {
    Ended();
}

void ConvertRun::Failure(TObject*, HRESULT, const QString& text) {
    m_failed = true;
    m_failureText = text;
    Ended();
}

}  // namespace quellaryrender
