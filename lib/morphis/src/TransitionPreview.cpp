#include "TransitionPreview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <type_traits>

#include "MorphisLog.h"
#include "TransitionManager.h"
#include "win/codepage.h"
#include "win/guard.h"
#include "win/rect.h"

namespace {

constexpr std::int64_t kUnitsPerSecond = 10000000;  // 100-ns units
constexpr std::int64_t kMaxFrame = std::numeric_limits<std::int32_t>::max();
constexpr DWORD kOpaqueBlack = 0xFF000000;
constexpr INT kScaleBilinear = 0;  // PixScale in one step

// Whole seconds of `duration` times the rate, within 0..2^31-1.
std::uint32_t FrameCountOf(std::int64_t duration, std::uint32_t rate) {
    const std::int64_t seconds = duration / kUnitsPerSecond;
    if (seconds <= 0) return 0;
    return static_cast<std::uint32_t>(seconds > kMaxFrame / rate ? kMaxFrame : seconds * rate);
}

// The frame shown at `time`, truncated toward zero; frame 0 before the start.
std::uint32_t FrameAt(std::int64_t time, std::uint32_t rate) {
    const double frame = std::trunc(static_cast<double>(time) / kUnitsPerSecond * rate);
    return static_cast<std::uint32_t>(std::clamp(frame, 0.0, static_cast<double>(kMaxFrame)));
}

bool NamesFile(const char16_t* path) {
    if (!path || !*path) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(win::Utf16ToUtf8(path), error);
}

// Where a picture of sourceWidth x sourceHeight is drawn in a box of width x height: as large as
// it fits whole, centred on the axis it leaves room on (the half of an odd gap rounded down).
struct FitRect {
    std::int32_t x, y, width, height;
};
FitRect FitInto(std::int64_t sourceWidth, std::int64_t sourceHeight, std::int32_t width,
                std::int32_t height) {
    if (sourceHeight * width > sourceWidth * height) {
        const auto fitted = static_cast<std::int32_t>(sourceWidth * height / sourceHeight);
        return {(width - fitted) >> 1, 0, fitted, height};
    }
    const auto fitted = static_cast<std::int32_t>(sourceHeight * width / sourceWidth);
    return {0, (height - fitted) >> 1, width, fitted};
}

// The picture file fitted into width x height on opaque black (a transparent picture is drawn
// over the black), its rows top-down in memory as the window shows them; empty when the file
// cannot be read.
OwnedPicture FittedPicture(const char16_t* path, std::int32_t width, std::int32_t height) {
    OwnedPicture loaded(PixCreate());
    INT fullSize[2] = {};
    if (!loaded || !PixLoadToFit(loaded.get(), path, width, height, fullSize)) return {};
    OwnedPicture canvas = NewPicture(width, height);
    if (!canvas || !PixFill(canvas.get(), kOpaqueBlack)) return {};
    const FitRect fit = FitInto(fullSize[0], fullSize[1], width, height);
    if (fit.width >= 1 && fit.height >= 1) {
        OwnedPicture scaled = NewPicture(fit.width, fit.height);
        if (!scaled || !PixScale(loaded.get(), scaled.get(), kScaleBilinear)) return {};
        // Pixara's rows run bottom-up: the fitted rectangle's bottom row is the canvas's row
        // height - y - fitted height counted from its first row in memory.
        if (!PixDrawOver(canvas.get(), scaled.get(), fit.x, height - fit.y - fit.height)) return {};
    }
    return OwnedPicture(PixFlip(canvas.get(), 1));
}

TransitionImage Describe(PixImage* picture) {
    return {PixBits(picture), PixWidth(picture), PixHeight(picture), PixStride(picture), 0, 0};
}

}  // namespace

CTransitionPreview::CTransitionPreview(CTransitionManager* manager, IVideoWindowHost* host)
    : m_manager(manager), m_host(host) {}

template <class Work>
bool CTransitionPreview::OnWindowThread(Work&& work) {
    const VideoWindowProc run = [](void* context) {
        win::GuardedCall([&] { (*static_cast<std::remove_reference_t<Work>*>(context))(); });
    };
    return SUCCEEDED(m_host->CallOnWindowThread(run, &work, kWindowCallTimeoutMs));
}

std::int32_t CTransitionPreview::ReadyToPlay(HWND hostWindow, const char16_t* pathA,
                                             const char16_t* pathB, std::uint32_t rate) {
    HWND window = nullptr;
    std::int32_t width = 0, height = 0;
    bool docked = false;
    if (!OnWindowThread([&] { docked = Dock(hostWindow, &window, &width, &height); }) || !docked)
        return 0;
    if (width < 1 || height < 1) return 0;
    if (!NamesFile(pathA) || !NamesFile(pathB)) {
        MorphisLog(u"%ls or %ls don't exist...", pathA ? pathA : u"", pathB ? pathB : u"");
        return 0;
    }
    OwnedPicture pictureA = FittedPicture(pathA, width, height);
    OwnedPicture pictureB = pictureA ? FittedPicture(pathB, width, height) : OwnedPicture();
    OwnedPicture output = NewPicture(width, height);
    if (!pictureB || !output || !PixFill(output.get(), kOpaqueBlack)) return 0;
    {
        // The pictures replaced are freed after the lock is released.
        std::lock_guard lock(m_lock);
        m_pictureA.swap(pictureA);
        m_pictureB.swap(pictureB);
        m_output.swap(output);
        m_frames = {Describe(m_pictureA.get()), Describe(m_pictureB.get()),
                    Describe(m_output.get())};
        m_currentFrame = 0;
        m_frameRate = rate ? rate : kDefaultFrameRate;
    }
    m_host->Invalidate(window);
    return 1;
}

bool CTransitionPreview::Dock(HWND hostWindow, HWND* window, std::int32_t* width,
                              std::int32_t* height) {
    if (!m_host->IsWindow(hostWindow)) return false;
    if (m_window && hostWindow == m_hostWindow) {
        MorphisLog(u"Allready set play transition window....");
    } else {
        std::int32_t clientWidth = 0, clientHeight = 0;
        if (FAILED(m_host->GetClientSize(hostWindow, &clientWidth, &clientHeight))) return false;
        const RECT bounds{0, 0, clientWidth, clientHeight};
        HWND made = nullptr;
        if (FAILED(m_host->CreateFrameWindow(hostWindow, &bounds, this, &made))) return false;
        // The window in the previous host goes, and its timer with it.
        if (m_window) m_host->DestroyFrameWindow(m_window);
        m_window = made;
        m_hostWindow = hostWindow;
        m_dockedWidth = clientWidth;
        m_dockedHeight = clientHeight;
    }
    *window = m_window;
    *width = m_dockedWidth;
    *height = m_dockedHeight;
    return true;
}

std::int32_t CTransitionPreview::Play(const TransitionParam& transition, std::int64_t duration) {
    return OnWindowThread([&] {
        std::uint32_t periodMs = 0;
        {
            std::lock_guard lock(m_lock);
            m_transition = transition;
            m_frameCount = FrameCountOf(duration, m_frameRate);
            periodMs = std::max<std::uint32_t>(1, 1000 / m_frameRate);
        }
        if (m_window) m_host->StartTimer(m_window, periodMs, &Tick, this);
    });
}

std::int32_t CTransitionPreview::Stop() {
    return OnWindowThread([&] {
        if (m_window) m_host->StopTimer(m_window);
        bool drawn = false;
        {
            std::lock_guard lock(m_lock);
            drawn = RenderLocked(0);
            m_currentFrame = 0;
        }
        if (drawn) InvalidateWindow();
    });
}

std::int32_t CTransitionPreview::Pause() {
    return OnWindowThread([&] {
        if (m_window) m_host->StopTimer(m_window);
    });
}

std::int32_t CTransitionPreview::SeekTo(std::int64_t time) {
    return OnWindowThread([&] {
        bool drawn = false;
        {
            std::lock_guard lock(m_lock);
            m_currentFrame = FrameAt(time, m_frameRate);
            drawn = RenderLocked(m_currentFrame);
        }
        if (drawn) InvalidateWindow();
    });
}

bool CTransitionPreview::TearDown() {
    if (!IsBound()) return true;
    const bool destroyed = OnWindowThread([this] {
        if (m_window) m_host->DestroyFrameWindow(m_window);
        m_window = nullptr;
        m_hostWindow = nullptr;
    });
    if (destroyed) return true;
    std::lock_guard lock(m_lock);
    m_retired = true;
    return false;
}

bool CTransitionPreview::RenderLocked(std::uint32_t index) {
    // A seek may have gone past the last frame: the effect never gets a position beyond it.
    return m_manager->ComputeFrame(&m_frames, &m_transition, std::min(index, m_frameCount),
                                   m_frameCount) != 0;
}

void CTransitionPreview::Tick(void* context) {
    win::GuardedCall([&] { static_cast<CTransitionPreview*>(context)->ShowNextFrame(); });
}

void CTransitionPreview::ShowNextFrame() {
    bool drawn = false;
    bool ended = true;
    {
        std::lock_guard lock(m_lock);
        if (!m_retired) {
            drawn = RenderLocked(m_currentFrame++);
            ended = m_currentFrame > m_frameCount;
            if (ended) m_currentFrame = 0;
        }
    }
    if (drawn) InvalidateWindow();
    if (ended) m_host->StopTimer(m_window);
}

void CTransitionPreview::InvalidateWindow() {
    if (m_window) m_host->Invalidate(m_window);
}

void CTransitionPreview::SetViewSize(std::int32_t, std::int32_t) {
    // The pictures keep the size taken when the preview docked; the window shows the output
    // unscaled and black where it does not reach.
}

bool CTransitionPreview::LockFrame(VideoFrameView* frame) {
    if (!frame) return false;
    m_lock.lock();
    if (!m_output) {
        m_lock.unlock();
        return false;
    }
    *frame = {PixBits(m_output.get()), PixWidth(m_output.get()), PixHeight(m_output.get()),
              PixStride(m_output.get())};
    return true;
}

void CTransitionPreview::UnlockFrame() {
    m_lock.unlock();
}
