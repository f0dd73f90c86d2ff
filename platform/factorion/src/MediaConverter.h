// CMediaConverter: the factory's converter (IMediaConverter, with IVideoInput and IAudioInput for
// its two inputs). It keeps the settings, starts one ConversionRun per Start and turns the run's
// reports into the caller's callbacks: progress with the frame record, state changes, the
// natural end, and one failure report per run. The frame record and the failure record live as
// long as the converter.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ConversionRun.h"
#include "MediaEncParam.h"
#include "base/com/ComPtr.h"
#include "base/com/Unknown.h"
#include "factorion/ConverterInterfaces.h"

class CMediaConverter final : public scombase::CUnknown,
                              public IMediaConverter,
                              private RunReports {
public:
    CMediaConverter();
    ~CMediaConverter() override;

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT SetOutputFile(const WCHAR* path) override;
    HRESULT GetEncParam(IMediaEncParam** params) override;
    HRESULT SetRange(double start, double stop) override;
    HRESULT GetState(INT* state) override;
    HRESULT SetCallback(ConverterCallback callback, void* user) override;
    HRESULT LockFrameRecord(void* record, INT lock) override;
    HRESULT Start() override;
    HRESULT Pause() override;
    HRESULT Resume() override;
    HRESULT Stop() override;

private:
    // One input pin: its SetInput keeps the stream for the next run; IUnknown is the converter's.
    template <class Pin>
    class InputPin final : public Pin {
    public:
        InputPin(CMediaConverter& owner, ComPtr<IMediaStream>& stream)
            : m_owner(owner), m_stream(stream) {}
        HRESULT QueryInterface(REFIID iid, void** out) override {
            return m_owner.GetOwner()->QueryInterface(iid, out);
        }
        ULONG AddRef() override { return m_owner.GetOwner()->AddRef(); }
        ULONG Release() override { return m_owner.GetOwner()->Release(); }
        HRESULT SetInput(IMediaStream* stream) override {
            std::lock_guard guard(m_owner.m_lock);
            m_stream = ComPtr<IMediaStream>(stream);
            return S_OK;
        }

    private:
        CMediaConverter& m_owner;
        ComPtr<IMediaStream>& m_stream;
    };

    // RunReports, on the run's threads.
    void Progress(INT permyriad, const PlanarFrame* frame, std::int64_t index,
                  LONGLONG time) override;
    void StateChanged(INT state) override;
    void Finished() override;
    void Failed(HRESULT hr, const std::u16string& text) override;

    HRESULT StartRun();
    void Report(INT kind, INT code, void* data);
    // Rewrites the frame record unless a reader holds it (the preview is then skipped).
    void UpdateFrameRecord(const PlanarFrame* frame, std::int64_t index, LONGLONG time);
    // The record's sample: a copy of `frame` scaled to fit the preview size.
    void MakePreview(const PlanarFrame& frame, LONGLONG time);

    std::recursive_mutex m_lock;  // the settings and the run
    ComPtr<CMediaEncParam> m_params;
    ComPtr<IMediaStream> m_video;
    ComPtr<IMediaStream> m_audio;
    InputPin<IVideoInput> m_videoPin{*this, m_video};
    InputPin<IAudioInput> m_audioPin{*this, m_audio};
    std::u16string m_path;
    double m_start = 0.0;
    double m_stop = 0.0;  // 0: the inputs' length
    std::unique_ptr<ConversionRun> m_run;

    std::mutex m_callbackLock;
    ConverterCallback m_callback = nullptr;
    void* m_user = nullptr;
    std::atomic<INT> m_state{CONVERT_STATE_IDLE};
    INT m_reportedState = CONVERT_STATE_IDLE;  // the data of the last state report
    std::atomic<bool> m_failureReported{false};
    ConverterFailure m_failure{};

    std::mutex m_recordLock;
    INT m_recordHolders = 0;
    ConverterFrameRecord m_record{};
    MediaSample m_preview{};
    std::vector<BYTE> m_previewPlanes;
};
