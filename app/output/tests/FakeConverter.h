// Stand-ins for the object factory's converter, parameter check and stages, installed through the
// wrapper's factory seam. Every call they receive is written to one log as text
// ("resizer SetSize 320 180"), so a test reads the order of the wrapper's calls across objects.
// The converter reports through the wrapper's callback when the test tells it to, and shows its
// frame record's sample only while the record is held (LockFrameRecord).
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "factorion/ConverterInterfaces.h"
#include "factorion/StageInterfaces.h"

namespace fakeconverter {

using CallLog = std::vector<std::string>;

// A named stream of a given length that logs its seeks.
class RecordingStream final : public IMediaStream, public CBaseObject {
public:
    RecordingStream(std::string name, double seconds, CallLog& log);
    const std::string& Name() const { return m_name; }
    // The name of a recording stream, "null" for none.
    static std::string NameOf(IMediaStream* stream);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT GetStreamInfo(IStreamInfo** info) override;
    HRESULT SetFormat(INT) override { return E_NOTIMPL; }
    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override { return nullptr; }
    INT Next() override { return 0; }
    double Position() override { return 0.0; }

private:
    std::string m_name;
    double m_seconds;
    CallLog& m_log;
};

// One stage of either kind: it logs its settings and its input, and hands out a recording
// stream of its own as its output.
class FakeStage final : public IAudioProcess,
                        public IVideoSlider,
                        public IVideoResizer,
                        public IVideoInput,
                        public IAudioInput,
                        public IVideoOutput,
                        public IAudioOutput,
                        public CBaseObject {
public:
    FakeStage(std::string name, CallLog& log);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT SetSampleRate(INT samplesPerSecond) override;
    HRESULT SetChannels(INT channels) override;
    HRESULT SetFrameRate(double framesPerSecond) override;
    HRESULT SetSize(INT width, INT height) override;
    HRESULT SetResizeStyle(INT style) override;
    HRESULT SetInterpolation(INT filter) override;
    HRESULT Unused4() override { return E_NOTIMPL; }
    HRESULT Unused6() override { return E_NOTIMPL; }
    HRESULT SetInput(IMediaStream* stream) override;
    HRESULT GetOutput(IMediaStream** stream) override;

private:
    HRESULT Log(const std::string& call);

    std::string m_name;
    CallLog& m_log;
    ComPtr<RecordingStream> m_output;
};

// Adjusts every record it checks: a GOP length in the video part, the sample depth in the audio
// part.
class FakeCheck final : public ICheckEncParams, public CBaseObject {
public:
    static constexpr INT kGopSize = 15;
    static constexpr INT kBitsPerSample = 16;

    explicit FakeCheck(CallLog& log) : m_log(log) {}
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT Check(TEncParams* params) override;

private:
    CallLog& m_log;
};

class FakeConverter final : public IMediaConverter, public IMediaEncParam, public CBaseObject {
public:
    explicit FakeConverter(CallLog& log);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    // IMediaConverter
    HRESULT SetOutputFile(const WCHAR* path) override;
    HRESULT GetEncParam(IMediaEncParam** params) override;
    HRESULT SetRange(double start, double stop) override;
    HRESULT GetState(INT* value) override;
    HRESULT SetCallback(ConverterCallback function, void* user) override;
    HRESULT LockFrameRecord(void* record, INT lock) override;
    HRESULT Start() override;
    HRESULT Pause() override;
    HRESULT Resume() override;
    HRESULT Stop() override;
    // IMediaEncParam
    HRESULT SetContainer(DWORD code) override;
    HRESULT Unused4() override { return E_NOTIMPL; }
    HRESULT Unused5() override { return E_NOTIMPL; }
    HRESULT Unused6() override { return E_NOTIMPL; }
    HRESULT Unused7() override { return E_NOTIMPL; }
    HRESULT Unused8() override { return E_NOTIMPL; }
    HRESULT SetStreamParams(INT kind, const TEncStreamDesc* desc) override;

    // Calls the wrapper's callback as the converter's thread does; answers what it answered.
    INT Report(INT kind, INT code, void* data);
    // A progress report of `progress` with the frame record.
    INT ReportProgress(INT progress) { return Report(CONVERT_KIND_PROGRESS, progress, &record); }

    // The frame the record shows while held: planar 4:2:0 of width x height in one colour.
    void SetFrame(INT width, INT height, BYTE y, BYTE u, BYTE v);

    HRESULT startResult = S_OK;
    // A failing Start reports this failure through the callback first, as the real one does.
    bool reportOnFailedStart = false;
    ConverterFailure failure{sizeof(ConverterFailure), E_FAIL, {}};
    INT state = CONVERT_STATE_IDLE;
    // The thread the last Start ran on, and its nice value then.
    std::thread::id startThread;
    int startNice = 0;
    ConverterFrameRecord record{sizeof(ConverterFrameRecord), 0, 0, 0, 0, nullptr};
    MediaSample sample{};
    bool hasSample = true;                    // whether the held record shows the sample
    int holders = 0;                          // LockFrameRecord holds not let go
    int holds = 0;                            // LockFrameRecord holds taken in all
    std::vector<TEncStreamDesc> descriptors;  // as handed over, in order
    ComPtr<IMediaStream> videoInput;
    ComPtr<IMediaStream> audioInput;

private:
    // The converter's input pins, answered for IVideoInput and IAudioInput.
    struct Pin final : IVideoInput, IAudioInput {
        Pin(FakeConverter& owner, const char* kind, ComPtr<IMediaStream>& input)
            : owner(owner), kind(kind), input(input) {}
        HRESULT QueryInterface(REFIID iid, void** out) override {
            return owner.QueryInterface(iid, out);
        }
        ULONG AddRef() override { return owner.AddRef(); }
        ULONG Release() override { return owner.Release(); }
        HRESULT SetInput(IMediaStream* stream) override;
        FakeConverter& owner;
        const char* kind;
        ComPtr<IMediaStream>& input;
    };

    HRESULT Log(const std::string& call, HRESULT result = S_OK);

    CallLog& m_log;
    ConverterCallback m_callback = nullptr;
    void* m_user = nullptr;
    Pin m_videoPin{*this, "video", videoInput};
    Pin m_audioPin{*this, "audio", audioInput};
    std::vector<BYTE> m_planes;
};

// The fakes the wrappers made while it is installed get: one converter, one check and a stage of
// each kind, all kept here.
class FakeWorld {
public:
    FakeWorld();
    ~FakeWorld();

    static HRESULT Create(const GUID* clsid, IUnknown* outer, uint32_t context, const GUID* iid,
                          void** out);

    CallLog log;
    ComPtr<FakeConverter> converter;
    ComPtr<FakeCheck> check;
    ComPtr<FakeStage> audioProcess;
    ComPtr<FakeStage> videoSlider;
    ComPtr<FakeStage> videoResizer;
    bool converterMissing = false;  // the factory cannot make the converter
};

// A four-character code as text ("AAC ").
std::string CodeText(DWORD code);

}  // namespace fakeconverter
