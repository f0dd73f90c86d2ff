#include "views/BoardThumbs.h"

#include <QPainter>

#include <algorithm>
#include <utility>

#include "views/ThumbDecoder.h"

namespace {

// Halves with exact averages while the picture is at least twice the size, as the photo views'
// better qualities do.
constexpr int kBoardThumbQuality = 2;

}  // namespace

TThumbResult DecodeBoardThumb(const TThumbRequest& request) {
    TThumbResult result = DecodeThumb(request);
    if (result.status != TThumbStatus::Decoded) return result;
    QImage composed(result.picture.size(), QImage::Format_ARGB32);
    composed.fill(Qt::black);
    {
        QPainter painter(&composed);
        painter.drawImage(0, 0, result.picture);
    }
    result.picture = std::move(composed);
    return result;
}

TBoardThumbs::TBoardThumbs(TThumbDecoder decoder) : m_decoder(std::move(decoder)) {}

TBoardThumbs::TBoardThumbs() : TBoardThumbs(DecodeBoardThumb) {}

TBoardThumbs::~TBoardThumbs() {
    Stop();
}

TBitmap* TBoardThumbs::Thumbnail(TQuelItem* cell, TResourceItem* item, QSize size) {
    if (!item) return nullptr;
    if (item->ThumbnailLoaded()) return item->GetThumbnail();
    if (Pending(item)) return nullptr;
    const QString file = item->ThumbnailFile();
    if (file.isEmpty() || !cell) return item->GetThumbnail();
    const int id = ++m_lastId;
    m_wanted[id] = TWanted{cell, item};
    Queue(TThumbRequest{id, file, size.expandedTo(QSize(1, 1)), kBoardThumbQuality});
    return nullptr;
}

bool TBoardThumbs::Pending(const TResourceItem* item) const {
    return std::any_of(m_wanted.begin(), m_wanted.end(),
                       [item](const auto& wanted) { return wanted.second.item == item; });
}

void TBoardThumbs::Stop() {
    m_wanted.clear();
    TThumbThread* thread = std::exchange(m_thread, nullptr);
    if (!thread) return;
    thread->SetFreeOnTerminate(false);
    thread->Stop();
    delete thread;
}

void TBoardThumbs::Queue(const TThumbRequest& request) {
    if (m_thread && m_thread->Add(request)) return;
    // None yet, or it ended itself after its idle time: a new one.
    TThumbThread* old = std::exchange(m_thread, nullptr);
    if (old) {
        old->SetFreeOnTerminate(false);
        old->Stop();
        delete old;
    }
    auto* thread =
        new TThumbThread(m_decoder, [this](const TThumbResult& result) { Arrived(result); });
    thread->SetFreeOnTerminate(true);
    thread->OnTerminate = TNotifyEvent(this, &TBoardThumbs::ThreadTerminated);
    m_thread = thread;
    m_thread->Add(request);
}

void TBoardThumbs::Arrived(const TThumbResult& result) {
    const auto found = m_wanted.find(result.request.id);
    if (found == m_wanted.end()) return;
    const TWanted wanted = found->second;
    m_wanted.erase(found);
    // A cell freed meanwhile, or one that shows another item now: its item may be gone too.
    if (!wanted.cell || wanted.cell->Data != wanted.item) return;
    if (wanted.item->ThumbnailLoaded() || wanted.item->ThumbnailFile() != result.request.path)
        return;
    if (result.status == TThumbStatus::Decoded)
        wanted.item->SetThumbnail(result.picture);
    else
        wanted.item->GetThumbnail();  // what the thread could not decode is read as ever
    wanted.cell->Invalidate();
}

void TBoardThumbs::ThreadTerminated(TObject* sender) {
    if (sender == m_thread) m_thread = nullptr;
}
