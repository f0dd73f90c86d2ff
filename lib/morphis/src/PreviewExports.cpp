// The preview exports of libMorphis: the window host the program installs, the one preview
// object, and wrappers that answer 0 without a usable preview. No C++ exception crosses them.
#include <atomic>
#include <vector>

#include "TransitionManager.h"
#include "TransitionPreview.h"
#include "morphis/Morphis.h"
#include "win/guard.h"

namespace {

std::atomic<IVideoWindowHost*> g_host{nullptr};
std::atomic<CTransitionPreview*> g_preview{nullptr};

// Previews whose windows could not be destroyed in time: their windows may still paint from
// them, so they live on (reachable) until a later DeInitPreviewTransition destroys the windows.
std::vector<CTransitionPreview*> g_retiredPreviews;

// Runs a request on the preview; 0 when there is none or it has no manager or host.
template <class Request>
std::int32_t OnPreview(Request&& request) {
    return win::GuardedCall(0, [&] {
        CTransitionPreview* preview = g_preview.load();
        return preview && preview->IsBound() ? request(*preview) : 0;
    });
}

}  // namespace

extern "C" {

void SetTransitionPreviewHost(IVideoWindowHost* host) {
    g_host.store(host);
}

std::int32_t InitPreviewTransition() {
    return win::GuardedCall(0, [] {
        CTransitionPreview* preview = g_preview.load();
        if (!preview) {
            preview = new CTransitionPreview(CurrentTransitionManager(), g_host.load());
            g_preview.store(preview);
        }
        return preview->IsBound() ? 1 : 0;
    });
}

void DeInitPreviewTransition() {
    win::GuardedCall([] {
        // Previews retired earlier go now when their window thread takes the call.
        if (CTransitionPreview* preview = g_preview.exchange(nullptr))
            g_retiredPreviews.push_back(preview);
        std::erase_if(g_retiredPreviews, [](CTransitionPreview* preview) {
            if (!preview->TearDown()) return false;
            delete preview;
            return true;
        });
    });
}

std::int32_t ReadyToPlayTransition(HWND host, const char16_t* pathA, const char16_t* pathB,
                                   std::uint32_t rate) {
    return OnPreview(
        [&](CTransitionPreview& preview) { return preview.ReadyToPlay(host, pathA, pathB, rate); });
}

std::int32_t PlayTransition(const TransitionParam* transition, std::int64_t duration) {
    if (!transition) return 0;
    return OnPreview(
        [&](CTransitionPreview& preview) { return preview.Play(*transition, duration); });
}

std::int32_t StopTransition() {
    return OnPreview([](CTransitionPreview& preview) { return preview.Stop(); });
}

std::int32_t PauseTransition() {
    return OnPreview([](CTransitionPreview& preview) { return preview.Pause(); });
}

std::int32_t SeekTransitionTo(std::int64_t time) {
    return OnPreview([&](CTransitionPreview& preview) { return preview.SeekTo(time); });
}

}  // extern "C"
