// TThumbThread: the photo view's thumbnail decoder. The main thread hands it requests {item id,
// path, placed size, quality}; it decodes each picture (with the decoder its owner hands it)
// reduced for the size it is placed at and posts the result to the main thread, where the view
// draws and stores it (image lists and widgets are main-thread objects: the thread never touches
// them, nor the items, which it knows only by id; a receiver drops results of ids that are gone).
//
// The newest request is served first. The thread waits the start delay (5 ms) whenever it
// starts or wakes, so that a burst of requests is queued before building starts; the thread ends
// itself after 20 s without requests (a later request goes to a new thread). Stop (also run by the
// destructor) ends it and drops everything not yet delivered: once Stop returns no result arrives.
// An owner that lets the thread free itself (FreeOnTerminate) forgets it in OnTerminate, which runs
// on the main thread before the thread is freed.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "kqcontrols/KQThread.h"

struct TThumbRequest {
    int id = 0;       // the item's id, never its address
    QString path;     // the picture file
    QSize size;       // the rectangle the picture is placed in
    int quality = 0;  // the view's ThumbQuality, 0 to 7
};

enum class TThumbStatus {
    Decoded,  // picture holds the reduced picture
    Missing,  // no such file, or a folder: the error picture
    InUse,    // the file exists but cannot be opened: nothing is stored, it is due again
    Refused,  // not a picture the decoder reads: the file's shell icon
};

struct TThumbResult {
    TThumbRequest request;
    TThumbStatus status = TThumbStatus::Missing;
    QImage picture;  // ARGB32, top row first; never larger than request.size either way
    QSize fullSize;  // the whole upright picture's size, when decoded
    std::chrono::milliseconds buildTime{0};  // how long the thread took over it
};

// Decodes one request into a picture no larger than request.size either way. The toolkit holds
// no picture decoder: the owner of a view hands it one (the program's is DecodeThumb of
// app/views, over the image library). Runs on the thread.
using TThumbDecoder = std::function<TThumbResult(const TThumbRequest&)>;

// The thread's time: the start delay's sleep and the idle wait. Tests give their own.
class TThumbClock {
public:
    virtual ~TThumbClock() = default;
    virtual std::chrono::milliseconds Now() const;
    virtual void Sleep(std::chrono::milliseconds delay);
    // Waits on `changed` (lock held) until `done` answers true or Now() reaches `deadline`.
    virtual void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                           std::chrono::milliseconds deadline, const std::function<bool()>& done);
};

class TThumbThread : public TKQThread {
public:
    using TReceiver = std::function<void(const TThumbResult&)>;

    static constexpr std::chrono::milliseconds kStartDelay{5};
    static constexpr std::chrono::milliseconds kIdleEnd{20000};

    // Made suspended at a lower priority; the first Add starts it. `decoder` builds each
    // request (without one every file is refused); `receiver` runs on the main thread for every
    // result; `drained` (may be empty) runs there each time the queue has been worked off. A null
    // clock is the real one.
    TThumbThread(TThumbDecoder decoder, TReceiver receiver, std::function<void()> drained = {},
                 std::shared_ptr<TThumbClock> clock = nullptr);
    ~TThumbThread() override;

    // Queues the request unless its id is being built; a queued request of the same id is
    // replaced in its place. Starts the thread or wakes it. False when the thread has ended (it
    // ended itself after its idle time, or was stopped): the request goes to a new thread.
    bool Add(const TThumbRequest& request);
    // Takes a request of the id out of the queue (one being built still delivers, and its
    // receiver drops it).
    void Remove(int id);
    // Ends the thread and waits for it; nothing is delivered after it returns. Main thread.
    void Stop();
    // Wakes an idle thread to look at the clock again (a test clock that moved on).
    void TimeChanged();

    bool Idle() const { return m_waiting; }

protected:
    void Execute() override;
    // Builds one request; the decoder by default.
    virtual TThumbResult Build(const TThumbRequest& request);

private:
    std::optional<TThumbRequest> TakeNewest();
    void Deliver(TThumbResult result);
    // Waits for a request up to the idle time; false when the time ran out.
    bool WaitForWork();

    TThumbDecoder m_decoder;
    TReceiver m_receiver;
    std::function<void()> m_drained;
    std::shared_ptr<TThumbClock> m_clock;
    // Cleared by Stop: results still queued for the main thread are dropped.
    std::shared_ptr<std::atomic<bool>> m_delivering;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TThumbRequest> m_queue;  // the newest at the back
    std::optional<int> m_building;
    std::atomic<bool> m_waiting{false};
};
