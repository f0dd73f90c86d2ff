/*
 * Builds clip thumbnails on one worker thread and delivers them through the dispatcher's queue.
 * Request puts an id at the front of the queue, TakeNext hands the newest to Execute, and
 * m_building names the clip in work until the next TakeNext. m_mutex guards the queue and these
 * flags, and m_changed signals the changes of turn that SetPaused and Lend wait for. m_delivering
 * is shared with the queued calls, so one that runs after Stop does nothing.
 */
#include "make/ClipThumbs.h"

#include <algorithm>

#include "vcl/Dispatcher.h"

TClipThumbs::TClipThumbs(TReceiver receiver)
    : TKQThread(true),
      m_receiver(std::move(receiver)),
      m_delivering(std::make_shared<std::atomic<bool>>(true)) {
    SetPriority(tpLower);
}

TClipThumbs::~TClipThumbs() {
    Stop();
}

void TClipThumbs::Request(std::uint64_t id, IClip* clip, bool outdated) {
    if (!clip) return;
    {
        std::lock_guard lock(m_mutex);
        if (Terminated()) return;
        // A clip already in work is queued again only when its picture is outdated; Execute then
        // drops the one being made.
        if (m_building == id) {
            if (!outdated) return;
            m_buildOutdated = true;
        }
        std::erase_if(m_queue, [id](const TRequest& request) { return request.id == id; });
        m_queue.push_front(TRequest{id, ComPtr<IClip>(clip)});
    }
    m_changed.notify_all();
    Resume();
}

void TClipThumbs::Drop(std::uint64_t id) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_queue, [id](const TRequest& request) { return request.id == id; });
}

void TClipThumbs::KeepOnly(const std::vector<std::uint64_t>& ids) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_queue, [&ids](const TRequest& request) {
        return std::find(ids.begin(), ids.end(), request.id) == ids.end();
    });
}

void TClipThumbs::SetPaused(bool paused) {
    std::unique_lock lock(m_mutex);
    m_paused = paused;
    m_changed.notify_all();
    // On return no build is running, and none starts until the pause ends or Lend is called.
    if (paused) m_changed.wait(lock, [this] { return !m_building; });
}

void TClipThumbs::Lend(std::chrono::milliseconds budget) {
    std::unique_lock lock(m_mutex);
    if (!m_paused || Suspended()) return;
    m_lending = true;
    m_changed.notify_all();
    m_changed.wait_for(lock, budget,
                       [this] { return (m_queue.empty() && !m_building) || Terminated(); });
    m_lending = false;
    // The budget ends the taking of new clips; a build already begun is waited for, so the call
    // can last longer.
    m_changed.wait(lock, [this] { return !m_building; });
}

bool TClipThumbs::Idle() {
    std::lock_guard lock(m_mutex);
    return m_queue.empty() && !m_building;
}

std::vector<std::uint64_t> TClipThumbs::QueuedIds() {
    std::lock_guard lock(m_mutex);
    std::vector<std::uint64_t> ids;
    for (const TRequest& request : m_queue) ids.push_back(request.id);
    return ids;
}

void TClipThumbs::Stop() {
    m_delivering->store(false);
    // The queue is emptied into a local so that the clips' references are let go outside the lock,
    // after the thread has stopped.
    std::deque<TRequest> dropped;
    {
        std::lock_guard lock(m_mutex);
        Terminate();
        dropped.swap(m_queue);
    }
    m_changed.notify_all();
    StopThread();
}

std::optional<TClipThumbs::TRequest> TClipThumbs::TakeNext() {
    std::unique_lock lock(m_mutex);
    m_building.reset();
    m_buildOutdated = false;
    m_changed.notify_all();
    m_changed.wait(
        lock, [this] { return Terminated() || (!m_queue.empty() && (!m_paused || m_lending)); });
    if (Terminated()) return std::nullopt;
    TRequest request = std::move(m_queue.front());
    m_queue.pop_front();
    m_building = request.id;
    return request;
}

QImage TClipThumbs::Build(IClip* clip) {
    return CopyClipThumbnail(clip);
}

void TClipThumbs::Execute() {
    try {
        while (std::optional<TRequest> request = TakeNext()) {
            QImage picture = Build(request->clip.Get());
            // Still inside the turn: the reference may be the clip's last.
            request->clip.Reset();
            if (std::lock_guard lock(m_mutex); m_buildOutdated) continue;
            ::Queue([delivering = m_delivering, receiver = m_receiver, id = request->id,
                     picture = std::move(picture)] {
                if (*delivering) receiver(id, picture);
            });
        }
    } catch (...) {
        {
            std::lock_guard lock(m_mutex);
            Terminate();
            m_queue.clear();
        }
        HandleException();
    }
    // Also reached after an exception: without it SetPaused would wait for a build that never
    // ends.
    std::lock_guard lock(m_mutex);
    m_building.reset();
    m_changed.notify_all();
}
