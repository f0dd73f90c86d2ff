#include "theme/ThemeMgr.h"

#include <QDir>
#include <algorithm>
#include <mutex>

#include "core/AppLog.h"
#include "core/OnlineService.h"
#include "jqcontrols/HttpGet.h"
#include "kqcontrols/KQXmlDocument.h"
#include "theme/OnlineReply.h"
#include "theme/package/ThemeAlias.h"
#include "vcl/Dispatcher.h"
#include "vcl/SysUtils.h"

namespace {

// The process-wide download thread; read and written on the main thread only.
TDownloadThemeThread* g_downloadThread = nullptr;

// The names of the description entries, in the order they are kept and written.
const char* const kDetailNames[] = {"Alians",  "GUID", "Description",
                                    "Version", "Type", "TypeCaption"};

QString CacheFolderOf(const QString& alias) {
    if (!IsValidThemeAlias(alias.toStdString())) return {};
    return OnlineCacheRoot() + alias;
}

QString FileInFolder(const QString& folder, const char* name) {
    return folder.isEmpty() ? QString() : folder + u'/' + QLatin1String(name);
}

std::int32_t ClampToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, INT32_MAX));
}

// Holds the running download thread's queue lock, if a thread runs, while an item's addresses
// or alias change: the thread copies them under that lock.
class TItemWriteLock {
public:
    TItemWriteLock() : m_thread(g_downloadThread) {
        if (m_thread) m_thread->Queue.LockList();
    }
    ~TItemWriteLock() {
        if (m_thread) m_thread->Queue.UnlockList();
    }
    TItemWriteLock(const TItemWriteLock&) = delete;
    TItemWriteLock& operator=(const TItemWriteLock&) = delete;

private:
    TDownloadThemeThread* m_thread;
};

// The manager an item's report goes to: the item's while the item lives and its manager is not
// being destroyed.
TThemeMgr* ReportTarget(const std::shared_ptr<TThemeItemLife>& life, TThemeItem*& item) {
    item = life ? life->Item.load() : nullptr;
    if (!item || !item->Mgr || item->Mgr->Closing()) return nullptr;
    return item->Mgr;
}

}  // namespace

TDownloadThemeThread* DownloadThemeThread() {
    return g_downloadThread;
}

// ---------------------------------------------------------------------------------------------
// TThemeItem

TThemeItem::TThemeItem(TThemeMgr* mgr) : Mgr(mgr), m_life(std::make_shared<TThemeItemLife>()) {
    m_life->Item = this;
}

TThemeItem::~TThemeItem() {
    CancelDownload();
    m_life->Item = nullptr;
}

void TThemeItem::RequestDownload(std::uint8_t steps) {
    if (steps == 0) return;
    Flags.fetch_or(steps);
    if (g_downloadThread && g_downloadThread->Push(this)) return;
    // None runs, or the one running is ending: it frees itself and a new one takes over.
    g_downloadThread = new TDownloadThemeThread(Mgr);
    g_downloadThread->Push(this);
}

void TThemeItem::CancelDownload() {
    Flags = 0;
    if (g_downloadThread) g_downloadThread->CancelItem(this);
}

QString TThemeItem::GetCacheFolder() const {
    return CacheFolderOf(Alias);
}

QString TThemeItem::GetZipPath() const {
    return FileInFolder(GetCacheFolder(), "Template.zip");
}

QString TThemeItem::GetThumbnailPath() const {
    return FileInFolder(GetCacheFolder(), "Thumbnail.jpg");
}

bool TThemeItem::EnsureFolder() const {
    const QString folder = GetCacheFolder();
    return !folder.isEmpty() && QDir().mkpath(folder);
}

void TThemeItem::SetAddresses(const QString& preview, const QString& attachment,
                              const QString& download) {
    TItemWriteLock lock;
    Preview = preview;
    Attachment = attachment;
    Download = download;
}

void TThemeItem::SetAlias(const QString& alias) {
    TItemWriteLock lock;
    Alias = alias;
}

void TThemeItem::ReadDetails(IXMLNode* root) {
    if (!root) return;
    Key = ReplyText(root, QStringLiteral("guid"));
    SetAlias(ReplyText(root, QStringLiteral("alians")));
    Details.BeginUpdate();
    Details.Clear();
    for (const char* name : kDetailNames) {
        const QString entry = QLatin1String(name);
        Details.Add(entry + u'=' + ReplyText(root, entry));
    }
    Details.EndUpdate();
}

bool TThemeItem::WriteTemplateIni(const QString& folder) const {
    if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
    const XmlPtr<IXMLDocument> document = TXMLDocument::CreateWithRoot(QStringLiteral("Template"));
    document->SetEncoding(QStringLiteral("utf-8"));
    const XmlPtr<IXMLElement> root = document->GetDocumentElement();
    for (std::int32_t index = 0; index < Details.Count(); ++index) {
        const QString line = Details.Get(index);
        const qsizetype split = line.indexOf(u'=');
        const QString name = split < 0 ? line : line.left(split);
        // An entry that cannot be an element name (kept lists may hold anything) is left out.
        if (!IsValidIdent(name)) continue;
        root->AddChild(name)->SetText(split < 0 ? QString() : line.mid(split + 1));
    }
    return SaveXMLDocument(document.Get(), folder + QStringLiteral("/Template.ini"));
}

// ---------------------------------------------------------------------------------------------
// TThemeMgr

TThemeMgr::TThemeMgr() = default;

TThemeMgr::~TThemeMgr() {
    m_closing = true;
    HttpCancelOwner(this);
    if (TDownloadThemeThread* thread = g_downloadThread) {
        g_downloadThread = nullptr;
        delete thread;
    }
    Items.Clear();
}

TThemeItem* TThemeMgr::AddItem() {
    auto* item = new TThemeItem(this);
    Items.Add(item);
    return item;
}

TThemeItem* TThemeMgr::FindItem(const QString& key) const {
    return FindItemByKey(Items, key);
}

bool TThemeMgr::Refresh() {
    return HttpGetXML(RequestAddress(OnlineListUrl(kThemeListCategory)),
                      THttpXMLDoneEvent(this, &TThemeMgr::ListLoaded), kMaxOnlineReplyBytes);
}

void TThemeMgr::ListLoaded(TObject*, std::uint8_t state, IXMLDocument* document) {
    if (state != htsSuccess || !document) return;
    ReadList(document->GetDocumentElement().Get(), true);
}

void TThemeMgr::ReadList(IXMLNode* root, bool update) {
    ForEachReplyItem(root, [this, update](IXMLNode* node) {
        const QString key = node->GetAttribute(QStringLiteral("group_name")).trimmed();
        const QString idText = node->GetAttribute(QStringLiteral("id")).trimmed();
        std::int32_t id = 0;
        if (key.isEmpty() || !ParseDecimalId(idText, id)) {
            WriteLog(QStringLiteral("Online themes: list item skipped (key \"%1\", id \"%2\")")
                         .arg(key, idText),
                     llWarning);
            return;
        }
        TThemeItem* item = update ? FindItem(key) : nullptr;
        if (!item) item = AddItem();
        item->Key = key;
        item->ZebId = id;
        item->SetAddresses(ReplyAddress(node, QStringLiteral("preview")),
                           ReplyAddress(node, QStringLiteral("attachment")),
                           ReplyAddress(node, QStringLiteral("download")));
        const QString details = ReplyAddress(node, QStringLiteral("src"));
        if (!details.isEmpty())
            HttpGetXML(RequestAddress(details), THttpXMLDoneEvent(this, &TThemeMgr::DetailLoaded),
                       kMaxOnlineReplyBytes);
    });
}

void TThemeMgr::DetailLoaded(TObject*, std::uint8_t state, IXMLDocument* document) {
    if (state != htsSuccess || !document) return;
    const XmlPtr<IXMLElement> root = document->GetDocumentElement();
    if (!root || !SameText(root->NodeName(), QStringLiteral("template"))) return;
    const QString guid = ReplyText(root.Get(), QStringLiteral("guid"));
    TThemeItem* item = guid.isEmpty() ? nullptr : FindItem(guid);
    if (!item) return;
    const QString alias = ReplyText(root.Get(), QStringLiteral("alians"));
    if (!IsValidThemeAlias(alias.toStdString())) {
        WriteLog(QStringLiteral("Online themes: theme %1 refused, its name cannot be a folder name")
                     .arg(guid),
                 llWarning);
        return;
    }
    item->ReadDetails(root.Get());
    if (OnThemeLoaded) OnThemeLoaded(this, item);
}

// ---------------------------------------------------------------------------------------------
// TDownloadThemeThread

// What a pass needs of its item, copied under the queue lock when the item is taken.
struct TDownloadThemeThread::TJob {
    TThemeItem* Item = nullptr;  // identity only: never read outside the queue lock
    std::shared_ptr<TThemeItemLife> Life;
    QString Preview;
    QString Attachment;
    QString Download;
    QString Folder;
};

// The latest progress of the running download, waiting to be reported on the main thread: one
// report is queued at a time and carries the latest values when it runs.
struct TDownloadThemeThread::TProgressRelay {
    std::mutex Mutex;
    std::atomic<bool> Pending{false};
    std::shared_ptr<TThemeItemLife> Life;
    std::uint8_t Stage = 0;
    std::int64_t Position = 0;
    std::int64_t Total = 0;

    void Report() {
        std::shared_ptr<TThemeItemLife> life;
        std::uint8_t stage;
        std::int64_t position;
        std::int64_t total;
        {
            std::lock_guard lock(Mutex);
            Pending = false;
            life = Life;
            stage = Stage;
            position = Position;
            total = Total;
        }
        TThemeItem* item = nullptr;
        TThemeMgr* mgr = ReportTarget(life, item);
        if (mgr && mgr->OnProgress)
            mgr->OnProgress(mgr, item, stage, ClampToInt32(position), ClampToInt32(total));
    }
};

TDownloadThemeThread::TDownloadThemeThread(TThemeMgr* mgr)
    : TKQThread(true), Mgr(mgr), m_relay(std::make_shared<TProgressRelay>()) {
    Client.Timeout = 60000;
    Client.AcceptCompressed = true;
    Client.OnProgress = THttpProgressEvent(this, &TDownloadThemeThread::ClientProgress);
    OnTerminate = TNotifyEvent(this, &TDownloadThemeThread::ThreadTerminated);
    SetFreeOnTerminate(true);
}

TDownloadThemeThread::~TDownloadThemeThread() {
    SetFreeOnTerminate(false);
    Terminate();
    Signal.SetEvent();
    Client.Disconnect();
    StopThread();
}

bool TDownloadThemeThread::Push(TThemeItem* item) {
    Queue.LockList();
    const bool accepted = m_accepting;
    if (accepted) {
        ++m_pending;
        Queue.Push(item);
    }
    Queue.UnlockList();
    if (!accepted) return false;
    // Set also while the thread works: a wake-up never gets lost between its look at the queue
    // and its wait (it resets the signal only under the queue lock, finding the queue empty).
    Signal.SetEvent();
    if (Suspended()) Resume();
    return true;
}

void TDownloadThemeThread::CancelItem(TThemeItem* item) {
    Queue.LockList();
    if (item && m_current == item) {
        // The thread no longer touches the item; its running request ends with state 3.
        m_current = nullptr;
        m_cancelCurrent = true;
        Client.Cancel();
    }
    while (Queue.Remove(item) >= 0) --m_pending;
    Queue.UnlockList();
}

TThemeItem* TDownloadThemeThread::Current() {
    Queue.LockList();
    TThemeItem* current = m_current;
    Queue.UnlockList();
    return current;
}

bool TDownloadThemeThread::TakeNext(TJob& job) {
    Queue.LockList();
    const bool found = Queue.Count() > 0;
    if (found) {
        TThemeItem* item = static_cast<TThemeItem*>(Queue.Pop());
        m_current = item;
        m_cancelCurrent = false;
        job.Item = item;
        job.Life = item->Life();
        job.Preview = FetchableAddress(item->Preview);
        job.Attachment = FetchableAddress(item->Attachment);
        job.Download = FetchableAddress(item->Download);
        job.Folder = CacheFolderOf(item->Alias);
    } else {
        Signal.ResetEvent();
    }
    Queue.UnlockList();
    return found;
}

std::uint8_t TDownloadThemeThread::CurrentFlags() {
    Queue.LockList();
    const std::uint8_t flags = m_current ? m_current->Flags.load() : 0;
    Queue.UnlockList();
    return flags;
}

void TDownloadThemeThread::ClearCurrentFlags(std::uint8_t steps) {
    Queue.LockList();
    if (m_current) m_current->Flags.fetch_and(static_cast<std::uint8_t>(~steps));
    Queue.UnlockList();
}

void TDownloadThemeThread::Execute() {
    m_processed = 0;
    m_pending = Queue.Count();
    while (!Terminated()) {
        try {
            TJob job;
            if (TakeNext(job)) {
                ProcessItem(job);
                Queue.LockList();
                m_current = nullptr;
                Queue.UnlockList();
                continue;
            }
            m_waiting = true;
            Signal.WaitFor(IdleTimeout);
            m_waiting = false;
            // Idle for the whole time, or woken with nothing left to do (a cancel took it): the
            // thread ends, taking no more work from now on.
            Queue.LockList();
            if (Queue.Count() == 0) StopAccepting();
            Queue.UnlockList();
        } catch (...) {
            HandleException();
            StopAccepting();
        }
    }
    StopAccepting();
}

void TDownloadThemeThread::StopAccepting() {
    Queue.LockList();
    m_accepting = false;
    m_current = nullptr;
    Terminate();
    Queue.UnlockList();
}

void TDownloadThemeThread::ProcessItem(TJob& job) {
    std::uint8_t flags = CurrentFlags();
    const QString thumbnail = FileInFolder(job.Folder, "Thumbnail.jpg");
    const QString package = FileInFolder(job.Folder, "Template.zip");
    // A step whose address (or file) is missing can never run: its request is dropped.
    std::uint8_t dropped = 0;
    if ((flags & kThemeStepThumbnail) && (job.Preview.isEmpty() || thumbnail.isEmpty()))
        dropped |= kThemeStepThumbnail;
    if ((flags & kThemeStepNotice) && job.Download.isEmpty()) dropped |= kThemeStepNotice;
    if ((flags & kThemeStepPackage) && (job.Attachment.isEmpty() || package.isEmpty()))
        dropped |= kThemeStepPackage;
    if (dropped) ClearCurrentFlags(dropped);
    flags &= static_cast<std::uint8_t>(~dropped);

    std::uint8_t step;
    std::uint8_t stage;
    if (flags & kThemeStepThumbnail) {
        step = kThemeStepThumbnail;
        stage = kThemeStageThumbnail;
    } else if (flags & kThemeStepNotice) {
        step = kThemeStepNotice;
        stage = kThemeStageNotice;
    } else if (flags & kThemeStepPackage) {
        step = kThemeStepPackage;
        stage = kThemeStagePackage;
    } else {
        ++m_processed;
        return;
    }
    if (step != kThemeStepNotice) QDir().mkpath(job.Folder);
    {
        std::lock_guard lock(m_relay->Mutex);
        m_relay->Life = job.Life;
        m_relay->Stage = stage;
    }
    m_stage = stage;
    for (int failures = 0;;) {
        m_position = 0;
        m_total = 0;
        const bool done =
            !m_cancelCurrent && !Terminated() && RunStep(job, stage) && !m_cancelCurrent;
        std::uint8_t status = hsCompleted;
        if (!done) {
            const std::uint8_t state = Client.GetState();
            // A request that completed but whose file could not be written is a failure too.
            status = m_cancelCurrent || Terminated()            ? std::uint8_t(hsClosed)
                     : state == hsCompleted || state > hsClosed ? std::uint8_t(hsBusy)
                                                                : state;
        }
        m_status = status;
        // The bit goes before the report, so the report's handler sees the step done.
        if (done) ClearCurrentFlags(step);
        ReportState(job, stage, status);
        if (done) break;
        if (++failures >= 3 || Terminated() || CurrentFlags() == 0) break;
    }
    ++m_processed;
}

bool TDownloadThemeThread::RunStep(const TJob& job, std::uint8_t stage) {
    try {
        switch (stage) {
            case kThemeStageThumbnail:
                Client.MaxFileBodySize = kMaxThumbnailBytes;
                return Client.DownloadFile(RequestAddress(job.Preview),
                                           FileInFolder(job.Folder, "Thumbnail.jpg"), true, false);
            case kThemeStagePackage:
                Client.MaxFileBodySize = kMaxPackageBytes;
                return Client.DownloadFile(RequestAddress(job.Attachment),
                                           FileInFolder(job.Folder, "Template.zip"), true, false);
            default: {
                // The notice's reply means nothing to us.
                Client.MaxBodySize = kMaxOnlineReplyBytes;
                std::string reply;
                return Client.GetText(RequestAddress(job.Download), reply);
            }
        }
    } catch (...) {
        // A file that cannot be made fails the attempt like a failed request.
        return false;
    }
}

void TDownloadThemeThread::ReportState(const TJob& job, std::uint8_t stage, std::uint8_t status) {
    Synchronize([life = job.Life, stage, status] {
        TThemeItem* item = nullptr;
        TThemeMgr* mgr = ReportTarget(life, item);
        if (mgr && mgr->OnItemState) mgr->OnItemState(mgr, item, stage, status);
    });
}

void TDownloadThemeThread::ClientProgress(TObject*, std::int64_t position, std::int64_t total) {
    m_position = position;
    m_total = total;
    // A cancel that came before the request began (the client forgets it when a request
    // starts) takes effect at the first data.
    if (m_cancelCurrent || Terminated()) Client.Cancel();
    {
        std::lock_guard lock(m_relay->Mutex);
        m_relay->Position = position;
        m_relay->Total = total;
    }
    if (m_relay->Pending.exchange(true)) return;
    TThread::Queue(this, [relay = m_relay] { relay->Report(); });
}

void TDownloadThemeThread::ThreadTerminated(TObject*) {
    if (g_downloadThread == this) g_downloadThread = nullptr;
}
