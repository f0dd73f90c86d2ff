// CDVDBuildHelper: the factory's DVD helper (IDVDBuildHelper, with its video and audio settings
// as parts). It keeps the settings and the titles added since the last build; Build writes
// dvdauthor's instructions beside the target folder, runs dvdauthor on the caller's thread and
// turns its status lines into the callback's progress.
//
// Releasing the last reference during a build (from the callback, or from another thread) kills
// dvdauthor; the build then reaps it, makes no further callback and frees the helper on its way
// out, answering E_ABORT.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "DvdauthorXml.h"
#include "base/com/Unknown.h"
#include "factorion/DVDInterfaces.h"

class DvdauthorRun;

class CDVDBuildHelper final : public scombase::CUnknown, public IDVDBuildHelper {
public:
    CDVDBuildHelper();

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

    HRESULT Unused3() override { return E_NOTIMPL; }
    HRESULT Unused4() override { return E_NOTIMPL; }
    HRESULT Unused5() override { return E_NOTIMPL; }
    HRESULT GetVideoSettings(IDVDVideoSettings** settings) override;
    HRESULT GetAudioSettings(IDVDAudioSettings** settings) override;
    HRESULT Unused8() override { return E_NOTIMPL; }
    HRESULT SetChapterInterval(INT interval) override;
    HRESULT Unused10() override { return E_NOTIMPL; }
    HRESULT Unused11() override { return E_NOTIMPL; }
    HRESULT Unused12() override { return E_NOTIMPL; }
    HRESULT Unused13() override { return E_NOTIMPL; }
    HRESULT Unused14() override { return E_NOTIMPL; }
    HRESULT AddTitle(BSTR mpegFile, IDVDTitle** title) override;
    HRESULT Unused16() override { return E_NOTIMPL; }
    HRESULT SetCallback(IDVDBuildCallback* callback) override;
    HRESULT Build(BSTR folder) override;

private:
    // A settings part: its IUnknown is the helper's.
    template <class Settings>
    class Part : public Settings {
    public:
        explicit Part(CDVDBuildHelper& owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** out) override {
            return m_owner.GetOwner()->QueryInterface(iid, out);
        }
        ULONG AddRef() override { return m_owner.GetOwner()->AddRef(); }
        ULONG Release() override { return m_owner.GetOwner()->Release(); }
        HRESULT Unused3() override { return E_NOTIMPL; }
        HRESULT Unused5() override { return E_NOTIMPL; }

    protected:
        CDVDBuildHelper& m_owner;
    };

    class VideoSettings final : public Part<IDVDVideoSettings> {
    public:
        using Part::Part;
        HRESULT SetTvStandard(INT standard) override;
        HRESULT SetVideoMode(INT mode) override;
    };

    class AudioSettings final : public Part<IDVDAudioSettings> {
    public:
        using Part::Part;
        HRESULT SetFormat(INT format) override;
        HRESULT SetChannels(INT channels) override;
        HRESULT Unused7() override { return E_NOTIMPL; }
        HRESULT Unused8() override { return E_NOTIMPL; }
        HRESULT Unused9() override { return E_NOTIMPL; }
        HRESULT Unused10() override { return E_NOTIMPL; }
        HRESULT Unused11() override { return E_NOTIMPL; }
        HRESULT SetSampleRate(INT rate) override;
        HRESULT Unused13() override { return E_NOTIMPL; }
        HRESULT SetLanguage(BSTR language) override;
    };

    // The build after the call's own checks; its result.
    HRESULT Author(BSTR folder, const DvdAuthoring& authoring);
    // Runs dvdauthor, reporting its progress; its result.
    HRESULT RunDvdauthor(const std::string& folder, const std::string& instructions,
                         const std::string& log, std::int64_t titleBytes);
    // The callback to report through, or null once the helper was released.
    IDVDBuildCallback* Listener();

    std::mutex m_lock;  // the settings, the titles and the callback
    DvdAuthoring m_authoring{DVD_TV_NTSC, 2, 48000, "en", {}};
    IDVDBuildCallback* m_callback = nullptr;
    VideoSettings m_video{*this};
    AudioSettings m_audio{*this};

    std::atomic<ULONG> m_references{0};
    std::mutex m_runLock;  // the build against the last Release
    bool m_building = false;
    std::atomic<bool> m_released{false};
    DvdauthorRun* m_run = nullptr;
};
