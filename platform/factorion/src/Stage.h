// CStage: what the factory's audio and video stages share. A stage is one object that answers
// its input pin, its output pin and its settings interface, and is itself the output stream: the
// output shares the stage's interlocked count, so releasing every reference frees the stage and
// its input's reference together, with no cycle between them.
//
// The output describes itself as the input's description with the stage's change (Describe),
// and by default seeks, steps and tells its position as the input does. Without an input it
// answers E_FAIL, -1.0, a null sample, 0 from Next and 0.0 from Position. The stream interface is
// handed out through GetOutput only: QueryInterface answers the pins and the settings.
#pragma once

#include "InputDescription.h"
#include "base/com/ComPtr.h"
#include "base/com/Guid.h"
#include "base/com/Unknown.h"
#include "base/media/StreamInfo.h"
#include "base/media/StreamInterfaces.h"
#include "win/guard.h"

struct VideoPins {
    using Input = IVideoInput;
    using Output = IVideoOutput;
    static constexpr const IID& inputIid = IID_IVideoInput;
    static constexpr const IID& outputIid = IID_IVideoOutput;
};

struct AudioPins {
    using Input = IAudioInput;
    using Output = IAudioOutput;
    static constexpr const IID& inputIid = IID_IAudioInput;
    static constexpr const IID& outputIid = IID_IAudioOutput;
};

template <class Pins, class Settings, const IID& settingsIid>
class CStage : public scombase::CUnknown,
               public Pins::Input,
               public Pins::Output,
               public Settings,
               public IMediaStream {
public:
    CStage() : CUnknown(nullptr) {}

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsSameGuid(iid, Pins::inputIid))
            return HandOutInterface(static_cast<typename Pins::Input*>(this), out);
        if (IsSameGuid(iid, Pins::outputIid))
            return HandOutInterface(static_cast<typename Pins::Output*>(this), out);
        if (IsSameGuid(iid, settingsIid))
            return HandOutInterface(static_cast<Settings*>(this), out);
        return CUnknown::NonDelegatingQueryInterface(iid, out);
    }

    // The input pin: keeps a reference to `stream`, releases the one replaced; null detaches.
    HRESULT SetInput(IMediaStream* stream) override {
        m_input = ComPtr<IMediaStream>(stream);
        InputChanged();
        return S_OK;
    }

    // The output pin: this object as the stream, with a reference.
    HRESULT GetOutput(IMediaStream** stream) override {
        if (!stream) return E_INVALIDARG;
        return HandOutInterface(static_cast<IMediaStream*>(this), reinterpret_cast<void**>(stream));
    }

    HRESULT GetStreamInfo(IStreamInfo** info) override {
        if (!info) return E_INVALIDARG;
        *info = nullptr;
        return win::GuardedCall(E_OUTOFMEMORY, [&]() -> HRESULT {
            StreamDesc desc{};
            if (!ReadInputDescription(desc)) return E_FAIL;
            Describe(desc);
            ComPtr<CStreamInfo> description(new CStreamInfo());
            const HRESULT hr = description->SetStreamDesc(&desc);
            if (FAILED(hr)) return hr;
            return description->QueryInterface(IID_IStreamInfo, reinterpret_cast<void**>(info));
        });
    }

    HRESULT SetFormat(INT) override { return E_NOTIMPL; }
    double Seek(double seconds, INT flag) override {
        return m_input ? m_input->Seek(seconds, flag) : -1.0;
    }
    INT Next() override { return m_input ? m_input->Next() : 0; }
    double Position() override { return m_input ? m_input->Position() : 0.0; }

protected:
    IMediaStream* Input() const { return m_input.Get(); }

    // The input's description as a record; false without an input or when it gives none.
    bool ReadInputDescription(StreamDesc& desc) const {
        ComPtr<IStreamInfo> info;
        if (!m_input || FAILED(m_input->GetStreamInfo(info.Put())) || !info) return false;
        desc = ReadStreamDesc(info.Get());
        return true;
    }

    // The stage's change to the input's description.
    virtual void Describe(StreamDesc& desc) = 0;
    // Called after the input was replaced or detached.
    virtual void InputChanged() {}

private:
    ComPtr<IMediaStream> m_input;
};
