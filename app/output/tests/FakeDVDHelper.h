// A fake DVD helper for the builder's tests: it logs every call, fails the operations a test
// names, counts its references and, when asked to build, works as the real helper does: it writes
// its records beside the folder, reports through the callback (progress, then Finished(3,
// result)), stops when the progress is answered with E_ABORT, and when the build succeeds
// writes the folder's VIDEO_TS/VIDEO_TS.IFO and removes its records.
#pragma once

#include <QString>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "factorion/DVDInterfaces.h"
#include "factorion/Factorion.h"

namespace fakedvd {

// Declared ahead because Counted keeps a reference to the helper, while the helper holds Counted
// objects as members.
class FakeHelper;

// Counts references; never deletes (each fake lives in the test).
template <class Interface>
class Counted : public Interface {
public:
    explicit Counted(FakeHelper& owner) : m_owner(owner) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    // Starts at 0, not 1, since the test owns the object: a count back at 0 means that every
    // reference handed out was released.
    int refs = 0;

protected:
    HRESULT Call(const std::string& line);
    FakeHelper& m_owner;
};

// Reads up to the terminating zero and does not use the length stored with a BSTR. Null becomes
// "(null)", so it stays distinct from an empty string in the log.
inline std::string Text(BSTR text) {
    return text ? QString::fromUtf16(text).toStdString() : std::string("(null)");
}

// Settings go through the owner's Call, so they share its log and can be made to fail by name, for
// example with an entry for "SetVideoMode".
class FakeVideo : public Counted<IDVDVideoSettings> {
public:
    using Counted::Counted;
    HRESULT Unused3() override { return E_NOTIMPL; }
    HRESULT SetTvStandard(INT value) override {
        return Call("SetTvStandard " + std::to_string(value));
    }
    HRESULT Unused5() override { return E_NOTIMPL; }
    HRESULT SetVideoMode(INT value) override {
        return Call("SetVideoMode " + std::to_string(value));
    }
};

class FakeAudio : public Counted<IDVDAudioSettings> {
public:
    using Counted::Counted;
    HRESULT Unused3() override { return E_NOTIMPL; }
    HRESULT SetFormat(INT value) override { return Call("SetFormat " + std::to_string(value)); }
    HRESULT Unused5() override { return E_NOTIMPL; }
    HRESULT SetChannels(INT value) override { return Call("SetChannels " + std::to_string(value)); }
    HRESULT Unused7() override { return E_NOTIMPL; }
    HRESULT Unused8() override { return E_NOTIMPL; }
    HRESULT Unused9() override { return E_NOTIMPL; }
    HRESULT Unused10() override { return E_NOTIMPL; }
    HRESULT Unused11() override { return E_NOTIMPL; }
    HRESULT SetSampleRate(INT value) override {
        return Call("SetSampleRate " + std::to_string(value));
    }
    HRESULT Unused13() override { return E_NOTIMPL; }
    HRESULT SetLanguage(BSTR language) override { return Call("SetLanguage " + Text(language)); }
};

class FakeTitle : public Counted<IDVDTitle> {
public:
    using Counted::Counted;
    HRESULT GetFile(BSTR*) override { return E_NOTIMPL; }
};

// The settings objects and the title are members, so pointers handed out are good only as long as
// the helper lives.
class FakeHelper : public IDVDBuildHelper {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT Unused3() override { return E_NOTIMPL; }
    HRESULT Unused4() override { return E_NOTIMPL; }
    HRESULT Unused5() override { return E_NOTIMPL; }
    // When a failure is scripted, the out pointer is left untouched and no reference is counted.
    HRESULT GetVideoSettings(IDVDVideoSettings** settings) override {
        const HRESULT hr = Call("GetVideoSettings");
        if (SUCCEEDED(hr)) {
            video.AddRef();
            *settings = &video;
        }
        return hr;
    }
    HRESULT GetAudioSettings(IDVDAudioSettings** settings) override {
        const HRESULT hr = Call("GetAudioSettings");
        if (SUCCEEDED(hr)) {
            audio.AddRef();
            *settings = &audio;
        }
        return hr;
    }
    HRESULT Unused8() override { return E_NOTIMPL; }
    HRESULT SetChapterInterval(INT interval) override {
        return Call("SetChapterInterval " + std::to_string(interval));
    }
    HRESULT Unused10() override { return E_NOTIMPL; }
    HRESULT Unused11() override { return E_NOTIMPL; }
    HRESULT Unused12() override { return E_NOTIMPL; }
    HRESULT Unused13() override { return E_NOTIMPL; }
    HRESULT Unused14() override { return E_NOTIMPL; }
    // Every added file gets the same title object, so two calls that ask for it bring title.refs
    // to 2. With a null `added` the call is logged and no reference is taken.
    HRESULT AddTitle(BSTR file, IDVDTitle** added) override {
        const HRESULT hr = Call("AddTitle " + Text(file));
        if (SUCCEEDED(hr) && added) {
            title.AddRef();
            *added = &title;
        }
        return hr;
    }
    HRESULT Unused16() override { return E_NOTIMPL; }
    // The pointer is kept without a reference, so the callback must outlive its registration or be
    // cleared with null first.
    HRESULT SetCallback(IDVDBuildCallback* set) override {
        callback = set;
        return Call(set ? "SetCallback" : "SetCallback null");
    }
    // The outcome comes from buildResult and the callback's answer; an entry for "Build" in
    // failures has no effect on it.
    HRESULT Build(BSTR folder) override {
        Call("Build " + Text(folder));
        const std::filesystem::path built = Text(folder);
        // The suffixes are appended to the folder's path, so the records lie next to the folder
        // and not inside it.
        const std::string records[] = {built.string() + DVD_BUILD_INSTRUCTIONS_SUFFIX,
                                       built.string() + DVD_BUILD_LOG_SUFFIX};
        // Each temporary stream closes at the end of its statement, so both records are complete
        // on disk before the first callback runs.
        for (const std::string& record : records) std::ofstream(record) << "record";
        HRESULT result = buildResult;
        if (callback) {
            // Only the answer to this report can abort the build; the answer to the next one is
            // ignored.
            if (callback->Progress(DVD_CALLBACK_BUILD, 3, 10, DVD_PASS_READ) == E_ABORT)
                result = E_ABORT;
            // These two reports carry other operation codes. A listener must filter on
            // DVD_CALLBACK_BUILD, or it would take Finished(2, 0) for a successful end of the
            // build.
            callback->Progress(1, 4, 10, DVD_PASS_READ);
            callback->Finished(2, 0);
            // Sent from inside Build and before VIDEO_TS is written, so a listener can't expect
            // the finished folder at this point.
            callback->Finished(DVD_CALLBACK_BUILD, result);
        }
        // After an abort or any result other than S_OK, the records stay on disk and no VIDEO_TS
        // is made.
        if (result != S_OK) return result;
        std::filesystem::create_directories(built / "VIDEO_TS");
        std::ofstream(built / "VIDEO_TS" / "VIDEO_TS.IFO") << "DVDVIDEO-VMG";
        for (const std::string& record : records) std::filesystem::remove(record);
        return result;
    }

    // The key is the text before the first space: "AddTitle a b.mpg" is looked up as "AddTitle",
    // and a line without a space is used whole. The line is logged even if the call then fails.
    HRESULT Call(const std::string& line) {
        log.push_back(line);
        const std::string name = line.substr(0, line.find(' '));
        const auto failure = failures.find(name);
        return failure == failures.end() ? S_OK : failure->second;
    }

    int refs = 0;
    std::vector<std::string> log;
    std::map<std::string, HRESULT> failures;  // by operation name
    HRESULT buildResult = S_OK;
    IDVDBuildCallback* callback = nullptr;
    FakeVideo video{*this};
    FakeAudio audio{*this};
    FakeTitle title{*this};
};

// Defined down here because the body needs the complete FakeHelper.
template <class Interface>
HRESULT Counted<Interface>::Call(const std::string& line) {
    return m_owner.Call(line);
}

// The factory the builder is made with: it hands out `Current()` (failing as its "create" entry
// says).
inline FakeHelper*& Current() {
    // A static in an inline function is one object for the whole program, so the test and the
    // factory see the same pointer. It is null until a test sets it, and must not outlast the
    // helper it points to.
    static FakeHelper* helper = nullptr;
    return helper;
}

inline HRESULT Create(const GUID* clsid, IUnknown*, uint32_t, const GUID* iid, void** out) {
    *out = nullptr;
    FakeHelper* helper = Current();
    // Without a current helper, or for another class or interface, nothing is logged; the "create"
    // line appears only for a matching request.
    if (!helper || std::memcmp(clsid, &CLSID_DVDBuildHelper, sizeof(GUID)) != 0 ||
        std::memcmp(iid, &IID_IDVDBuildHelper, sizeof(GUID)) != 0)
        return E_NOINTERFACE;
    const HRESULT hr = helper->Call("create");
    if (FAILED(hr)) return hr;
    helper->AddRef();
    *out = helper;
    return S_OK;
}

}  // namespace fakedvd
