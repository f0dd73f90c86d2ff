/*
 * Runs one conversion at a time and passes its reports to the caller's callback. The setters store
 * settings under m_lock; StartRun copies them into a new ConversionRun, so later changes reach the
 * next run only. The run's threads call Progress, StateChanged, Finished and Failed, which update
 * m_state or the records and go out through Report. Stop takes the run out under the lock and ends
 * it after releasing the lock. The callback and the frame record have locks of their own, so
 * reports do not need m_lock.
 */
#include "MediaConverter.h"

#include <libyuv/scale.h>

#include <cmath>

#include "EncParamCheck.h"
#include "ResizePlan.h"
#include "base/com/FixedText.h"
#include "base/com/Guid.h"
#include "base/media/PlanarFrameBuffer.h"
#include "factorion/StageInterfaces.h"
#include "win/codepage.h"
#include "win/guard.h"

CMediaConverter::CMediaConverter() : CUnknown(nullptr), m_params(new CMediaEncParam()) {
    m_record.size = sizeof m_record;
    m_failure.size = sizeof m_failure;
}

CMediaConverter::~CMediaConverter() {
    // The run's threads report into this object's members, so the run has to end before they are
    // destroyed.
    Stop();
}

HRESULT CMediaConverter::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_IMediaConverter))
        return HandOutInterface(static_cast<IMediaConverter*>(this), out);
    if (IsSameGuid(iid, IID_IVideoInput)) return HandOutInterface(&m_videoPin, out);
    if (IsSameGuid(iid, IID_IAudioInput)) return HandOutInterface(&m_audioPin, out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CMediaConverter::SetOutputFile(const WCHAR* path) {
    if (!path) return E_POINTER;
    std::lock_guard guard(m_lock);
    m_path = path;
    return S_OK;
}

HRESULT CMediaConverter::GetEncParam(IMediaEncParam** params) {
    if (!params) return E_POINTER;
    return HandOutInterface(static_cast<IMediaEncParam*>(m_params.Get()),
                            reinterpret_cast<void**>(params));
}

HRESULT CMediaConverter::SetRange(double start, double stop) {
    // Written as a negated condition so that NaN is refused as well: every ordered comparison with
    // NaN is false.
    if (!(start >= 0.0 && stop > start && std::isfinite(stop))) return E_INVALIDARG;
    std::lock_guard guard(m_lock);
    m_start = start;
    m_stop = stop;
    return S_OK;
}

HRESULT CMediaConverter::GetState(INT* state) {
    if (!state) return E_POINTER;
    *state = m_state;
    return S_OK;
}

HRESULT CMediaConverter::SetCallback(ConverterCallback callback, void* user) {
    std::lock_guard guard(m_callbackLock);
    m_callback = callback;
    m_user = user;
    return S_OK;
}

HRESULT CMediaConverter::LockFrameRecord(void* record, INT lock) {
    if (record != &m_record) return E_INVALIDARG;
    std::lock_guard guard(m_recordLock);
    if (lock) {
        // Holds are counted, so the record stays untouched until the last of several readers lets
        // go.
        ++m_recordHolders;
        return S_OK;
    }
    if (m_recordHolders == 0) return E_FAIL;
    --m_recordHolders;
    return S_OK;
}

HRESULT CMediaConverter::Start() {
    return win::GuardedCall(E_FAIL, [&] { return StartRun(); });
}

HRESULT CMediaConverter::StartRun() {
    // Declared before the guard and so destroyed after it: the previous run is torn down with
    // m_lock already released.
    std::unique_ptr<ConversionRun> ended;
    std::lock_guard guard(m_lock);
    if (m_run && !m_run->Ended()) return E_FAIL;
    ended = std::move(m_run);
    m_failureReported = false;
    RunSettings settings;
    settings.params = m_params->Record();
    CorrectEncParams(settings.params);
    win::EncodeUtf8(m_path, settings.path);
    settings.video = m_video;
    settings.audio = m_audio;
    settings.start = m_start;
    settings.stop = m_stop;
    auto run =
        std::make_unique<ConversionRun>(std::move(settings), static_cast<RunReports&>(*this));
    std::u16string error;
    const HRESULT hr = m_path.empty() ? E_INVALIDARG : run->Open(error);
    if (FAILED(hr)) {
        // This reports on the caller's own thread with m_lock held. The mutex is recursive, so a
        // callback that sets another path or range from here does not block.
        Failed(hr, m_path.empty() ? u"No output file is set" : error);
        return hr;
    }
    // Set before Launch, so that a state reported by the run's threads is not overwritten with
    // RUNNING.
    m_state = CONVERT_STATE_RUNNING;
    m_run = std::move(run);
    m_run->Launch();
    return S_OK;
}

HRESULT CMediaConverter::Pause() {
    std::lock_guard guard(m_lock);
    if (!m_run || !m_run->Pause()) return S_FALSE;
    m_state = CONVERT_STATE_PAUSED;
    return S_OK;
}

HRESULT CMediaConverter::Resume() {
    std::lock_guard guard(m_lock);
    if (!m_run || !m_run->Resume()) return S_FALSE;
    m_state = CONVERT_STATE_RUNNING;
    return S_OK;
}

HRESULT CMediaConverter::Stop() {
    std::unique_ptr<ConversionRun> run;
    {
        std::lock_guard guard(m_lock);
        // Emptying m_run under the lock lets one caller take the run; a second Stop finds none and
        // returns S_FALSE.
        run = std::move(m_run);
    }
    if (!run) return S_FALSE;
    // Joined outside the lock: a callback that calls Pause or GetState does not wait on it.
    const HRESULT hr = win::GuardedCall(E_FAIL, [&] { return run->Stop(); });
    if (hr == S_OK) m_state = CONVERT_STATE_IDLE;  // stopped while going
    return hr;
}

void CMediaConverter::Report(INT kind, INT code, void* data) {
    ConverterCallback callback;
    void* user;
    {
        // The pair is copied under the lock and called without it, so a callback may call
        // SetCallback itself.
        std::lock_guard guard(m_callbackLock);
        callback = m_callback;
        user = m_user;
    }
    if (callback) callback(user, kind, code, data);
}

void CMediaConverter::Progress(INT permyriad, const PlanarFrame* frame, std::int64_t index,
                               LONGLONG time) {
    // The report goes out even when the update was skipped; the record then still has its earlier
    // contents.
    UpdateFrameRecord(frame, index, time);
    Report(CONVERT_KIND_PROGRESS, permyriad, &m_record);
}

void CMediaConverter::UpdateFrameRecord(const PlanarFrame* frame, std::int64_t index,
                                        LONGLONG time) {
    std::unique_lock guard(m_recordLock, std::try_to_lock);
    if (!guard || m_recordHolders > 0) return;  // a reader holds it: this preview is skipped
    ++m_record.sequence;
    m_record.time = time;
    m_record.frame = INT(index);
    if (!frame) return;
    win::GuardedCall([&] { MakePreview(*frame, time); });
}

void CMediaConverter::MakePreview(const PlanarFrame& frame, LONGLONG time) {
    const ResizePlan plan = PlanResize(frame.width, frame.height, 0.0, CONVERT_PREVIEW_WIDTH,
                                       CONVERT_PREVIEW_HEIGHT, RESIZE_STYLE_FIT);
    LayOutBlackPlanarFrame(plan.target.width, plan.target.height, m_previewPlanes, m_preview);
    m_preview.kind = SAMPLE_KIND_VIDEO;
    m_preview.time = m_preview.time2 = time;
    const PlanarFrame& to = m_preview.planar;
    libyuv::I420Scale(frame.y, frame.yStride, frame.u, frame.uStride, frame.v, frame.vStride,
                      frame.width, frame.height, to.y, to.yStride, to.u, to.uStride, to.v,
                      to.vStride, to.width, to.height, libyuv::kFilterBox);
    m_record.sample = &m_preview;
}

void CMediaConverter::StateChanged(INT state) {
    m_state = state;
    // The callback gets the address of this plain copy, since m_state is atomic and other calls
    // may change it meanwhile.
    m_reportedState = state;
    Report(CONVERT_KIND_EVENT, CONVERT_EVENT_STATE, &m_reportedState);
}

void CMediaConverter::Finished() {
    m_state = CONVERT_STATE_FINISHED;
    Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FINISHED, nullptr);
}

void CMediaConverter::Failed(HRESULT hr, const std::u16string& text) {
    // The atomic exchange lets one failure through even when several threads fail at once; later
    // ones leave m_failure as it is.
    if (m_failureReported.exchange(true)) return;
    m_state = CONVERT_STATE_FAILED;
    m_failure.hr = hr;
    StoreFixedText(text, m_failure.text, std::size(m_failure.text));
    Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FAILED, &m_failure);
}
