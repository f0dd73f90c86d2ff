/*
 * Re-times video by repeating or skipping input frames. A new rate or input only raises a change
 * counter; the next streaming or describing call settles it through Retiming, choosing between
 * pass-through and re-timing. While re-timing, Next advances the output's frame number and steps
 * the input until its count catches up, and GetSample restamps the frame the input then shows.
 */
#include "VideoSlider.h"

#include <cmath>

#include "base/com/Trace.h"

namespace {

constexpr double kTicksPerSecond = 10000000.0;  // 100-ns units
constexpr double kSameRate = 0.001;
constexpr double kMinRate = 1.0;
constexpr double kMaxRate = 1000.0;

}  // namespace

HRESULT CVideoSlider::SetFrameRate(double framesPerSecond) {
    // Negated so that NaN, which fails both comparisons, is refused too.
    if (!(framesPerSecond >= kMinRate && framesPerSecond <= kMaxRate)) return E_INVALIDARG;
    m_rate = framesPerSecond;
    ++m_changes;
    return S_OK;
}

void CVideoSlider::Settle() {
    // The count is read before the rate, while SetFrameRate writes the rate before raising the
    // count, so a change arriving midway is settled by the next call, not lost.
    const unsigned changes = m_changes;
    if (changes == m_settledChanges) return;
    m_settledChanges = changes;
    m_retiming = false;
    m_outputRate = m_rate;
    StreamDesc desc{};
    if (m_outputRate <= 0.0 || !ReadInputDescription(desc)) return;
    m_inputRate = desc.VideoInfo.FrameRate;
    if (!(m_inputRate > 0.0) || std::abs(m_inputRate - m_outputRate) < kSameRate) return;
    if (SUCCEEDED(Input()->SetFormat(static_cast<INT>(std::lround(m_outputRate * 1000.0))))) return;
    m_retiming = true;
    m_inputFrame = std::llround(Input()->Position());
    // Input frame 50 at 25 fps becomes output frame 60 at 30 fps, the same moment.
    m_frame = std::llround(m_inputFrame * m_outputRate / m_inputRate);
}

bool CVideoSlider::Retiming() {
    Settle();
    return m_retiming;
}

LONGLONG CVideoSlider::InputFrameOf(LONGLONG outputFrame) const {
    // From 25 to 30 fps, output frames 0 to 6 show input frames 0, 1, 2, 3, 3, 4, 5.
    return static_cast<LONGLONG>(std::floor(outputFrame * m_inputRate / m_outputRate + 0.5));
}

void CVideoSlider::Describe(StreamDesc& desc) {
    if (!Retiming()) return;
    desc.VideoInfo.FrameRate = m_outputRate;
    desc.VideoInfo.TotalFrame =
        static_cast<INT>(std::llround(desc.VideoInfo.TotalFrame * m_outputRate / m_inputRate));
}

double CVideoSlider::Seek(double seconds, INT flag) {
    if (!Input() || !Retiming()) return CStage::Seek(seconds, flag);
    const double reached = Input()->Seek(seconds, flag);
    if (reached < 0.0) return reached;
    // The output's number follows the time asked for and the input's where it landed; Next evens
    // out any gap.
    m_frame = std::llround(seconds * m_outputRate);
    m_inputFrame = std::llround(Input()->Position());
    return reached;
}

MediaSample* CVideoSlider::GetSample() {
    if (!Input()) return nullptr;
    if (!Retiming()) return Input()->GetSample();
    const MediaSample* input = Input()->GetSample();
    if (!input) return nullptr;
    if (input->kind != SAMPLE_KIND_VIDEO) {
        TRACE_LINE(u"Cannot re-time a sample of kind %d", input->kind);
        return nullptr;
    }
    m_output = *input;
    m_output.time = static_cast<LONGLONG>(std::llround(m_frame * kTicksPerSecond / m_outputRate));
    m_output.time2 = m_output.time;
    m_output.duration = static_cast<INT>(std::llround(kTicksPerSecond / m_outputRate));
    return &m_output;
}

INT CVideoSlider::Next() {
    if (!Input() || !Retiming()) return CStage::Next();
    ++m_frame;
    INT more = 1;
    // With no step due, the input frame is shown again and the answer stays 1; after several steps
    // the last answer counts.
    for (const LONGLONG target = InputFrameOf(m_frame); m_inputFrame < target; ++m_inputFrame)
        more = Input()->Next();
    return more;
}

double CVideoSlider::Position() {
    if (!Input() || !Retiming()) return CStage::Position();
    return static_cast<double>(m_frame);
}
