// TClipThumbs: the make page's thumbnail worker. It is the only caller of the engine clips'
// GetThumbnail while the page runs: the engine's picture stays valid only until the next call,
// so the worker copies it at once and posts the copy to the main thread.
//
// The page queues requests by cell id (never a wrapper's address: a rebuild frees every wrapper,
// and a result whose cell is gone finds nothing). A request holds a reference to its engine clip
// until it is built or dropped. The newest request is served first, so the cells just laid out
// or painted (those in view) come before older ones; a request of a queued id moves it to the
// front; KeepOnly and Drop take requests out of the queue.
//
// Engine turns: while paused, the worker builds only during a Lend. The adding worker owns the
// engine while it runs; it lends the worker a turn while it waits (see TfraMake::AddMediaFiles),
// so at any time only one of them is inside the engine. The reference a build held is dropped
// inside the same turn.
//
// The receiver runs on the main thread; Stop (also run by the destructor) ends the worker, and
// nothing is delivered after it returns.
#pragma once

#include <QImage>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/com/ComPtr.h"
#include "core/KQClip.h"
#include "enginor/EngineInterfaces.h"
#include "kqcontrols/KQThread.h"

class TClipThumbs : public TKQThread {
public:
    // The picture is null when the clip has no thumbnail.
    using TReceiver = std::function<void(std::uint64_t id, const QImage& picture)>;
    // Made suspended at a lower priority; the first Request starts it. Main thread.
    explicit TClipThumbs(TReceiver receiver);
    ~TClipThumbs() override;

    // ---- main thread ----
    // Queues the clip's build at the front (a queued request of the id moves there). While that
    // id is being built: nothing, unless `outdated` (the clip changed), which drops the picture
    // in hand and queues the id again.
    void Request(std::uint64_t id, IClip* clip, bool outdated = false);
    void Drop(std::uint64_t id);
    // Drops every queued request whose id is not listed.
    void KeepOnly(const std::vector<std::uint64_t>& ids);
    // Pausing waits for the build in hand; afterwards the worker builds only during a Lend.
    void SetPaused(bool paused);
    // Ends the worker and waits for it; queued requests and undelivered results are dropped.
    void Stop();

    // ---- the thread that owns the engine while the worker is paused ----
    // Lets the paused worker build until its queue is empty or `budget` has passed; returns
    // once it is back at rest. The caller must keep off the engine meanwhile. Nothing when the
    // worker is not paused.
    void Lend(std::chrono::milliseconds budget);

    // Nothing queued and nothing being built.
    bool Idle();
    std::vector<std::uint64_t> QueuedIds();

protected:
    void Execute() override;
    // Builds one picture; CopyClipThumbnail by default.
    virtual QImage Build(IClip* clip);

private:
    struct TRequest {
        std::uint64_t id = 0;
        ComPtr<IClip> clip;
    };
    std::optional<TRequest> TakeNext();

    TReceiver m_receiver;
    // Cleared by Stop: results still queued for the main thread are dropped.
    std::shared_ptr<std::atomic<bool>> m_delivering;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TRequest> m_queue;  // the next at the front
    std::optional<std::uint64_t> m_building;
    bool m_buildOutdated = false;  // the picture in hand is not delivered
    bool m_paused = false;
    bool m_lending = false;
};
