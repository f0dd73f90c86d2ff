// A stand-in for the object factory's player engine, installed through the wrapper's factory
// seam: it records the calls the wrapper makes, answers a state the test sets, and makes its view
// a plain windowed control on the parent, so the wrapper's view handling runs without the real
// engine. The volume and sound stages come from the real factory.
#pragma once

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/com/Guid.h"
#include "factorion/FactorionLoader.h"
#include "factorion/PlayerInterfaces.h"
#include "player/MediaPlayer.h"
#include "vcl/Controls.h"

// One object answers all four interfaces, so the player, its sound input, the view manager and the
// view share one reference count and one set of public fields, which the tests read and set
// directly.
class FakeEngine final : public IMediaPlayer,
                         public IAudioInput,
                         public IPlayerViewMgr,
                         public IPlayerView,
                         public CBaseObject {
public:
    // The engine the next TMediaPlayer gets (one reference is handed to it).
    static FakeEngine*& Next() {
        // A plain pointer that holds no reference: whoever sets it keeps the engine alive, and
        // sets it back to null once the player is made, or the next player would get the same
        // engine.
        static FakeEngine* next = nullptr;
        return next;
    }
    static HRESULT Create(const GUID* clsid, IUnknown* outer, uint32_t context, const GUID* iid,
                          void** out) {
        // Only the player class is diverted, and only while Next() is set. With Next() null the
        // real factory makes the player too, which is how a test runs on the real engine.
        if (!IsSameGuid(*clsid, CLSID_MediaPlayer) || !Next())
            return CreateFactorionObject(clsid, outer, context, iid, out);
        return Next()->QueryInterface(*iid, out);
    }

    // The QPointer reads null if the control was destroyed before the engine, and deleting null
    // does nothing.
    ~FakeEngine() override { delete view.data(); }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        // Each cast picks the base the IID names. With several bases these pointers differ in
        // address, so handing out a plain `this` as void* would call through the wrong table.
        return AnswerQueryInterface(iid, out,
                                    {{IID_IMediaPlayer, static_cast<IMediaPlayer*>(this)},
                                     {IID_IAudioInput, static_cast<IAudioInput*>(this)},
                                     {IID_IPlayerViewMgr, static_cast<IPlayerViewMgr*>(this)},
                                     {IID_IPlayerView, static_cast<IPlayerView*>(this)}});
    }
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    // IMediaPlayer
    HRESULT GetDuration(double* seconds) override {
        *seconds = duration;
        return S_OK;
    }
    HRESULT SetRange(double start, double stop) override {
        calls.push_back("SetRange");
        rangeStart = start;
        rangeStop = stop;
        return S_OK;
    }
    HRESULT SetCallback(PlayerCallback fn, void* userValue) override {
        // Clearing gets its own name in the log, so a test can check that it comes before Stop.
        calls.push_back(fn ? "SetCallback" : "SetCallback(null)");
        callback = fn;
        user = userValue;
        return S_OK;
    }
    HRESULT GetViewManager(IPlayerViewMgr** manager) override {
        // The manager is this same object, so the caller gets a counted reference that it must
        // release.
        AddRef();
        *manager = this;
        return S_OK;
    }
    HRESULT GetState(INT* value) override {
        *value = state;
        return S_OK;
    }
    // Play and Resume both end in the playing state; only the name in `calls` tells them apart.
    HRESULT Stop() override { return Record("Stop", PLAYER_STATE_STOPPED); }
    HRESULT Play() override { return Record("Play", PLAYER_STATE_PLAYING); }
    HRESULT Pause() override { return Record("Pause", PLAYER_STATE_PAUSED); }
    HRESULT Resume() override { return Record("Resume", PLAYER_STATE_PLAYING); }
    // The position is logged even when the call fails: with `failing` set, Seek(5.0) returns
    // E_FAIL, yet `seeks` ends in 5.0 and GetPosition answers it. The state does not change.
    HRESULT Seek(double seconds, INT flag) override {
        calls.push_back("Seek");
        seeks.push_back(seconds);
        seekFlags.push_back(flag);
        return failing ? E_FAIL : S_OK;
    }
    HRESULT GetPosition(double* seconds) override {
        *seconds = seeks.empty() ? 0.0 : seeks.back();
        return S_OK;
    }
    HRESULT Unused14() override { return E_NOTIMPL; }
    HRESULT Unused15() override { return E_NOTIMPL; }
    // Kept out of `calls`, so a repaint cannot upset a test that compares the whole log.
    HRESULT Redraw(INT frame) override {
        redraws.push_back(frame);
        return S_OK;
    }
    HRESULT SaveFrame(const SnapshotParams*, const char16_t*) override { return E_FAIL; }

    // IAudioInput (the player's sound input)
    HRESULT SetInput(IMediaStream* stream) override {
        audioInput = ComPtr<IMediaStream>(stream);
        return S_OK;
    }

    // IPlayerViewMgr
    HRESULT CreateView(HWND parent, const RECT* bounds, IPlayerView** out) override {
        auto* parentControl = FindControl(parent);
        // An unknown parent is refused before a control is made or `out` is written.
        if (!parentControl) return E_INVALIDARG;
        // Made without an owner; the engine's destructor deletes it.
        view = new TCustomControl(nullptr);
        view->SetParent(parentControl);
        view->SetBoundsRect(*bounds);
        AddRef();
        *out = this;
        return S_OK;
    }
    HRESULT GetViewCount(INT* count) override {
        *count = view ? 1 : 0;
        return S_OK;
    }
    HRESULT RemoveView(INT) override { return E_NOTIMPL; }

    // IPlayerView
    HRESULT SetInput(INT pin, IMediaStream* stream) override {
        // This overload belongs to the view and takes only the video pin; the one without a pin is
        // the sound input.
        if (pin != PLAYER_VIEW_VIDEO_PIN) return E_INVALIDARG;
        videoInput = ComPtr<IMediaStream>(stream);
        return S_OK;
    }
    HRESULT GetIndex(INT* index) override {
        *index = 1;
        return S_OK;
    }
    HRESULT Unused5() override { return E_NOTIMPL; }
    HRESULT Unused6() override { return E_NOTIMPL; }
    HRESULT Unused7() override { return E_NOTIMPL; }
    HRESULT Unused8() override { return E_NOTIMPL; }
    HRESULT GetWindow(HWND* window) override {
        *window = view ? view->Handle() : nullptr;
        // S_FALSE passes SUCCEEDED, so a caller has to look at the handle as well as the result.
        return view ? S_OK : S_FALSE;
    }

    // A report as the engine thread makes it.
    void Report(intptr_t wParam, double position) {
        // Runs on the caller's thread, and does nothing once the callback is cleared. The callback
        // gets the address of a parameter that is gone when Report returns, so it must copy the
        // value.
        if (callback) callback(user, PLAYER_NOTIFY, wParam, &position);
    }

    INT state = PLAYER_STATE_STOPPED;
    double duration = 12.0;
    // Makes Stop, Play, Pause, Resume and Seek fail; the other calls do not look at it.
    bool failing = false;
    double rangeStart = 0.0;
    double rangeStop = 0.0;
    PlayerCallback callback = nullptr;
    void* user = nullptr;
    std::vector<std::string> calls;
    std::vector<double> seeks;
    std::vector<INT> seekFlags;  // beside seeks
    std::vector<INT> redraws;
    ComPtr<IMediaStream> videoInput;
    ComPtr<IMediaStream> audioInput;
    QPointer<TCustomControl> view;

private:
    HRESULT Record(const char* name, INT newState) {
        // Logged before the failure check, so a failed call still shows in `calls` while the state
        // stays as it was.
        calls.push_back(name);
        if (failing) return E_FAIL;
        state = newState;
        return S_OK;
    }
};
