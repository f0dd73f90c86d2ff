// TBoardThumbs: the thumbnails the theme page's boards (TQuelView) draw in their cells. A cell's
// resource item (TResourceItem) whose thumbnail is a file has it decoded on a worker thread
// (TThumbThread), so that a board's paint never waits for a picture decoder: until the picture
// arrives the cell paints without it, then the picture becomes the item's cached thumbnail and
// the cell paints again. An item whose thumbnail comes from the resource's pixels (already in
// memory) is loaded where it is asked for, as is one whose file the thread could not decode.
// The page owns one for its boards; results for cells freed meanwhile are dropped.
#pragma once

#include <QPointer>
#include <QSize>
#include <QString>

#include <map>

#include "core/ResourceItem.h"
#include "kqcontrols/KQThumbThread.h"
#include "views/QuelItem.h"

class TBoardThumbs : public TObject {
public:
    // The decoder runs on the worker thread (DecodeBoardThumb unless a test gives its own).
    explicit TBoardThumbs(TThumbDecoder decoder);
    TBoardThumbs();
    ~TBoardThumbs() override;
    TBoardThumbs(const TBoardThumbs&) = delete;
    TBoardThumbs& operator=(const TBoardThumbs&) = delete;

    // The item's thumbnail for `cell`, whose picture area is `size`: the cached one, or null
    // while its file is being decoded (the cell is repainted once it arrives). Main thread.
    TBitmap* Thumbnail(TQuelItem* cell, TResourceItem* item, QSize size);
    // Whether a decode for the item is queued or running.
    bool Pending(const TResourceItem* item) const;
    // Ends the worker thread; results not yet delivered are dropped and asked for again.
    void Stop();

private:
    struct TWanted {
        QPointer<TQuelItem> cell;
        TResourceItem* item = nullptr;
    };

    void Queue(const TThumbRequest& request);
    void Arrived(const TThumbResult& result);
    void ThreadTerminated(TObject* sender);

    TThumbDecoder m_decoder;
    TThumbThread* m_thread = nullptr;
    std::map<int, TWanted> m_wanted;  // by request id
    int m_lastId = 0;
};

// Decodes a board's thumbnail file on the worker thread: the picture reduced to fit the
// request's size (never enlarged) and composed over opaque black, as a cached thumbnail is.
TThumbResult DecodeBoardThumb(const TThumbRequest& request);
