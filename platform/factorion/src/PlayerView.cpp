/*
 * Links the engine, which draws frames in Show, with the window side, which reports its size and
 * locks finished frames. The two meet in the packed size and the triple buffer, so neither waits
 * on a lock of this class. m_playerLock guards just the way back to the player.
 */
#include "PlayerView.h"

#include "MediaPlayer.h"
#include "base/com/Guid.h"
#include "win/rect.h"

namespace {

// Views larger than this draw nothing.
constexpr std::int64_t kMaxViewSide = 16384;

// A side out of range becomes 0 while the other is kept: 20000 x 720 packs as 0 x 720.
std::uint64_t PackSize(std::int64_t width, std::int64_t height) {
    if (width < 0 || width > kMaxViewSide) width = 0;
    if (height < 0 || height > kMaxViewSide) height = 0;
    return static_cast<std::uint64_t>(width) << 32 | static_cast<std::uint64_t>(height);
}

}  // namespace

CPlayerView::CPlayerView(CMediaPlayer& player, IVideoWindowHost* host)
    : CUnknown(nullptr), m_player(&player), m_host(host) {}

HRESULT CPlayerView::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_IPlayerView))
        return HandOutInterface(static_cast<IPlayerView*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CPlayerView::SetInput(INT pin, IMediaStream* stream) {
    if (pin != PLAYER_VIEW_VIDEO_PIN) return E_INVALIDARG;
    // Held through the call into the player, so ForgetPlayer waits for a call under way and the
    // pointer stays valid during it. ForgetPlayer must therefore not be called from inside
    // SetVideoInput.
    std::lock_guard guard(m_playerLock);
    if (!m_player) return E_FAIL;
    return m_player->SetVideoInput(stream);
}

HRESULT CPlayerView::GetIndex(INT* index) {
    if (!index) return E_POINTER;
    *index = m_index;
    return S_OK;
}

HRESULT CPlayerView::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = m_window;
    return m_window ? S_OK : S_FALSE;
}

void CPlayerView::SetViewSize(int32_t width, int32_t height) {
    m_size = PackSize(width, height);
}

bool CPlayerView::LockFrame(VideoFrameView* frame) {
    return m_frames.Lock(frame);
}

void CPlayerView::UnlockFrame() {
    m_frames.Unlock();
}

HRESULT CPlayerView::Open(HWND parent, const RECT* bounds) {
    if (!bounds) return E_POINTER;
    // Widened before subtracting, so extreme bounds cannot overflow. The size is stored before the
    // window is made, so a SetViewSize during its creation is not overwritten.
    m_size = PackSize(std::int64_t{bounds->right} - bounds->left,
                      std::int64_t{bounds->bottom} - bounds->top);
    if (!m_host) return S_OK;
    return m_host->CreateFrameWindow(parent, bounds, this, &m_window);
}

void CPlayerView::ForgetPlayer() {
    std::lock_guard guard(m_playerLock);
    m_player = nullptr;
}

void CPlayerView::Close() {
    m_index = 0;
    if (m_host && m_window) m_host->DestroyFrameWindow(m_window);
    m_window = nullptr;
}

void CPlayerView::Show(FrameDrawer& drawer, const MediaSample& sample, PictureSize display) {
    // One load gives a width and height that belong together, even if the window is resized
    // meanwhile.
    const std::uint64_t size = m_size;
    const auto width = static_cast<INT>(size >> 32);
    const auto height = static_cast<INT>(size & 0xFFFFFFFFu);
    // When nothing was drawn, the slot is not published and the last published frame stays
    // current.
    if (!drawer.DrawLetterboxed(sample, display, width, height, m_frames.DrawingSlot())) return;
    m_frames.Publish();
    if (m_host && m_window) m_host->Invalidate(m_window);
}
