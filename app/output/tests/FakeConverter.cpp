/*
 * Records the calls made on a set of COM objects as text lines in one shared log, and answers them
 * with results a test can preset. FakeWorld owns the log and the objects and makes itself known
 * through g_world, which lets the static Create pick the object for a class id. The objects append
 * to the world's log by reference, so the order of lines is the order of calls across all of them.
 * Converter reports run the stored callback directly on the thread that calls Report or a failing
 * Start.
 */
#include "FakeConverter.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/com/Guid.h"
#include "base/media/PlanarFrameBuffer.h"
#include "base/media/StreamInfo.h"
#include "factorion/FactorionLoader.h"
#include "win/codepage.h"

namespace fakeconverter {
namespace {

// Create has no user argument to carry a world, so it reads this pointer. It is set while a
// FakeWorld lives; Create must not run outside that time, and only one world can be current.
FakeWorld* g_world = nullptr;

// %g keeps six significant digits and drops trailing zeros, so 10.0 logs as "10" and 23.976023 as
// "23.976". Expected log lines must use this form.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// The lowest byte is the first character: 0x20434141 gives 0x41, 0x41, 0x43, 0x20, which is "AAC
// ".
std::string CodeText(DWORD code) {
    std::string text(4, ' ');
    for (int index = 0; index < 4; ++index) text[index] = char((code >> (8 * index)) & 0xFF);
    return text;
}

// ---- RecordingStream ----

RecordingStream::RecordingStream(std::string name, double seconds, CallLog& log)
    : m_name(std::move(name)), m_seconds(seconds), m_log(log) {}

// The dynamic_cast separates recording streams from other implementations, which are reported as
// "unknown" instead of being misread.
std::string RecordingStream::NameOf(IMediaStream* stream) {
    if (!stream) return "null";
    const auto* recording = dynamic_cast<RecordingStream*>(stream);
    return recording ? recording->Name() : "unknown";
}

HRESULT RecordingStream::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
}

// Only the length is filled in; the other fields of the description stay zero. The caller receives
// its own reference through QueryInterface, while the local ComPtr lets go of its own on return.
HRESULT RecordingStream::GetStreamInfo(IStreamInfo** info) {
    if (!info) return E_INVALIDARG;
    StreamDesc desc{};
    desc.StreamLength = m_seconds;
    ComPtr<CStreamInfo> description(new CStreamInfo());
    description->SetStreamDesc(&desc);
    return description->QueryInterface(IID_IStreamInfo, reinterpret_cast<void**>(info));
}

// The time is neither clamped nor remembered: Seek(12) on a 10 second stream logs "Seek 12" and
// answers 12, while Position stays 0.
double RecordingStream::Seek(double seconds, INT) {
    m_log.push_back(m_name + " Seek " + Number(seconds));
    return seconds;
}

// ---- FakeStage ----

FakeStage::FakeStage(std::string name, CallLog& log)
    : m_name(std::move(name)),
      m_log(log),
      m_output(new RecordingStream(m_name + " output", 10.0, log)) {}

// Each interface is a separate base with its own vtable, so every cast must name the base that
// belongs to the id; a wrong pairing would send calls to the wrong methods.
HRESULT FakeStage::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_IAudioProcess, static_cast<IAudioProcess*>(this)},
                                 {IID_IVideoSlider, static_cast<IVideoSlider*>(this)},
                                 {IID_IVideoResizer, static_cast<IVideoResizer*>(this)},
                                 {IID_IVideoInput, static_cast<IVideoInput*>(this)},
                                 {IID_IAudioInput, static_cast<IAudioInput*>(this)},
                                 {IID_IVideoOutput, static_cast<IVideoOutput*>(this)},
                                 {IID_IAudioOutput, static_cast<IAudioOutput*>(this)}});
}

// The setters end here, so a stage accepts any value and the test judges the logged text.
HRESULT FakeStage::Log(const std::string& call) {
    m_log.push_back(m_name + " " + call);
    return S_OK;
}

HRESULT FakeStage::SetSampleRate(INT samplesPerSecond) {
    return Log("SetSampleRate " + std::to_string(samplesPerSecond));
}

HRESULT FakeStage::SetChannels(INT channels) {
    return Log("SetChannels " + std::to_string(channels));
}

HRESULT FakeStage::SetFrameRate(double framesPerSecond) {
    return Log("SetFrameRate " + Number(framesPerSecond));
}

HRESULT FakeStage::SetSize(INT width, INT height) {
    return Log("SetSize " + std::to_string(width) + " " + std::to_string(height));
}

HRESULT FakeStage::SetResizeStyle(INT style) {
    return Log("SetResizeStyle " + std::to_string(style));
}

HRESULT FakeStage::SetInterpolation(INT filter) {
    return Log("SetInterpolation " + std::to_string(filter));
}

// The stream is logged by name and not kept. A chain of stages can be read from the names, as in
// "resizer SetInput slider output".
HRESULT FakeStage::SetInput(IMediaStream* stream) {
    return Log("SetInput " + RecordingStream::NameOf(stream));
}

// Each call hands out the same stream with a reference the caller must release. The call itself is
// not logged.
HRESULT FakeStage::GetOutput(IMediaStream** stream) {
    if (!stream) return E_INVALIDARG;
    *stream = m_output.Get();
    (*stream)->AddRef();
    return S_OK;
}

// ---- FakeCheck ----

HRESULT FakeCheck::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_ICheckEncParams, static_cast<ICheckEncParams*>(this)}});
}

// Changes the caller's record in place and answers S_FALSE, which passes SUCCEEDED but differs
// from S_OK, so a caller that compares with S_OK sees an adjusted record as something else.
HRESULT FakeCheck::Check(TEncParams* params) {
    m_log.push_back("check Check");
    params->GopSize = kGopSize;
    params->BitsPerSample = kBitsPerSample;
    return S_FALSE;
}

// ---- FakeConverter ----

FakeConverter::FakeConverter(CallLog& log) : m_log(log) {}

// Only requests for the two inputs are logged. Pins forward their QueryInterface here, so a
// request made on a pin is logged as well.
HRESULT FakeConverter::QueryInterface(REFIID iid, void** out) {
    if (IsSameGuid(iid, IID_IVideoInput)) m_log.push_back("converter QueryInterface video");
    if (IsSameGuid(iid, IID_IAudioInput)) m_log.push_back("converter QueryInterface audio");
    // The inputs are answered by separate pin objects because both interfaces declare the same
    // SetInput; one override in the converter could not tell video from audio.
    return AnswerQueryInterface(iid, out,
                                {{IID_IMediaConverter, static_cast<IMediaConverter*>(this)},
                                 {IID_IMediaEncParam, static_cast<IMediaEncParam*>(this)},
                                 {IID_IVideoInput, static_cast<IVideoInput*>(&m_videoPin)},
                                 {IID_IAudioInput, static_cast<IAudioInput*>(&m_audioPin)}});
}

// Passes the result through, so a method can log and answer in one expression, and a refused call
// is in the log too.
HRESULT FakeConverter::Log(const std::string& call, HRESULT result) {
    m_log.push_back("converter " + call);
    return result;
}

HRESULT FakeConverter::SetOutputFile(const WCHAR* path) {
    return Log("SetOutputFile " + win::Utf16ToUtf8(path));
}

// The parameter interface is the converter itself, so its reference counts on the converter and
// the caller has to release it.
HRESULT FakeConverter::GetEncParam(IMediaEncParam** params) {
    Log("GetEncParam");
    AddRef();
    *params = this;
    return S_OK;
}

// A range needs a start of at least 0 and a stop after it: 0 to 10 is accepted, 5 to 5 answers
// E_INVALIDARG.
HRESULT FakeConverter::SetRange(double start, double stop) {
    return Log("SetRange " + Number(start) + " " + Number(stop),
               start >= 0.0 && stop > start ? S_OK : E_INVALIDARG);
}

// Not logged, so polling the state does not disturb the expected order of calls.
HRESULT FakeConverter::GetState(INT* value) {
    *value = state;
    return S_OK;
}

HRESULT FakeConverter::SetCallback(ConverterCallback function, void* user) {
    m_callback = function;
    m_user = user;
    return Log(function ? "SetCallback" : "SetCallback null");
}

// Holds are counted: after two locks, one unlock leaves holders at 1 and the sample visible, and
// the second hides it. Only the address of this converter's own record is accepted.
HRESULT FakeConverter::LockFrameRecord(void* held, INT lock) {
    if (held != &record) return E_INVALIDARG;
    if (lock) {
        ++holders;
        ++holds;
        record.sample = hasSample ? &sample : nullptr;
        return S_OK;
    }
    // An unlock without a hold fails and leaves the count at 0 instead of going negative.
    if (holders == 0) return E_FAIL;
    if (--holders == 0) record.sample = nullptr;
    return S_OK;
}

HRESULT FakeConverter::Start() {
    Log("Start");
    startThread = std::this_thread::get_id();
    // On Linux the nice value belongs to the thread, and PRIO_PROCESS with a thread id reads that
    // thread's value, not the main thread's.
    startNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (SUCCEEDED(startResult)) {
        state = CONVERT_STATE_RUNNING;
        return startResult;
    }
    // Runs inside Start on the caller's thread, so the callback sees the failure before Start has
    // returned. The state is left as it was.
    if (reportOnFailedStart) Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FAILED, &failure);
    return startResult;
}

HRESULT FakeConverter::Pause() {
    return Log("Pause");
}

HRESULT FakeConverter::Resume() {
    return Log("Resume");
}

HRESULT FakeConverter::Stop() {
    state = CONVERT_STATE_IDLE;
    return Log("Stop");
}

HRESULT FakeConverter::SetContainer(DWORD code) {
    return Log("SetContainer " + CodeText(code));
}

// The descriptor is copied into the list, so a test can read it after the caller's own struct is
// gone.
HRESULT FakeConverter::SetStreamParams(INT kind, const TEncStreamDesc* desc) {
    descriptors.push_back(*desc);
    return Log("SetStreamParams " + std::to_string(kind) + " " + CodeText(desc->code) + " " +
               std::to_string(desc->size));
}

HRESULT FakeConverter::Pin::SetInput(IMediaStream* stream) {
    // `input` refers to the converter's videoInput or audioInput, so this assignment fills the
    // public member and holds the stream there.
    input = ComPtr<IMediaStream>(stream);
    return owner.Log(std::string(kind) + " SetInput " + RecordingStream::NameOf(stream));
}

INT FakeConverter::Report(INT kind, INT code, void* data) {
    return m_callback ? m_callback(m_user, kind, code, data) : 0;
}

void FakeConverter::SetFrame(INT width, INT height, BYTE y, BYTE u, BYTE v) {
    sample = MediaSample{};
    // The layout must come first, because the plane pointers and strides used below are read from
    // the sample it fills.
    LayOutBlackPlanarFrame(width, height, m_planes, sample);
    const PlanarFrame& frame = sample.planar;
    // Chroma rows round up for odd heights: a height of 5 has 3 rows. The fill covers whole
    // strides, padding included, and one size serves both chroma planes.
    const std::size_t chromaSize = std::size_t(frame.uStride) * ((height + 1) / 2);
    std::memset(frame.y, y, std::size_t(frame.yStride) * height);
    std::memset(frame.u, u, chromaSize);
    std::memset(frame.v, v, chromaSize);
}

// ---- FakeWorld ----

FakeWorld::FakeWorld()
    : converter(new FakeConverter(log)),
      check(new FakeCheck(log)),
      audioProcess(new FakeStage("audio", log)),
      videoSlider(new FakeStage("slider", log)),
      videoResizer(new FakeStage("resizer", log)) {
    // The log is declared before the objects in the class, so it exists when they take their
    // reference to it and is destroyed after the world's own pointers let go.
    g_world = this;
}

FakeWorld::~FakeWorld() {
    g_world = nullptr;
}

HRESULT FakeWorld::Create(const GUID* clsid, IUnknown* outer, uint32_t context, const GUID* iid,
                          void** out) {
    FakeWorld& world = *g_world;
    // The table is built on each call from the current world, so converterMissing can be changed
    // between calls. Stages and the converter inherit IUnknown along several paths, so the cast
    // has to name one of them.
    const struct {
        const CLSID& clsid;
        const char* name;
        IUnknown* object;
    } classes[] = {
        {CLSID_MediaConverter, "MediaConverter",
         world.converterMissing ? nullptr : static_cast<IMediaConverter*>(world.converter.Get())},
        {CLSID_CheckEncParams, "CheckEncParams", world.check.Get()},
        {CLSID_AudioProcess, "AudioProcess", static_cast<IAudioProcess*>(world.audioProcess.Get())},
        {CLSID_VideoSlider, "VideoSlider", static_cast<IVideoSlider*>(world.videoSlider.Get())},
        {CLSID_VideoResizer, "VideoResizer", static_cast<IVideoResizer*>(world.videoResizer.Get())},
    };
    for (const auto& entry : classes) {
        if (!IsSameGuid(*clsid, entry.clsid)) continue;
        // Logged before the object is looked at, so a refused creation still shows as "make
        // MediaConverter".
        world.log.push_back(std::string("make ") + entry.name);
        if (!entry.object) {
            *out = nullptr;
            return CLASS_E_CLASSNOTAVAILABLE;
        }
        // Creating a class twice gives the same object again, with the settings and log name it
        // already had.
        return entry.object->QueryInterface(*iid, out);
    }
    // Class ids outside the table go to the regular factory with all arguments unchanged, and
    // leave no line in the log.
    return CreateFactorionObject(clsid, outer, context, iid, out);
}

}  // namespace fakeconverter
