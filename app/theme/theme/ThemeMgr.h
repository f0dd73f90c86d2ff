// The online themes: TThemeMgr fetches the list of themes the web service offers and each theme's
// description, keeping one TThemeItem per theme; on request the process-wide download thread
// (TDownloadThemeThread) fetches a theme's thumbnail and package into its cache folder under
// OnlineCacheRoot(), and requests its download notice once the package is installed. The theme
// page owns one manager, reacts to its events and alone turns downloads into installed themes.
//
// Everything here is called on the main thread, where every event also runs: list and detail
// replies come through the download pool's done handlers, the thread's reports through the
// dispatcher. A report of the thread for an item freed meanwhile is dropped.
//
// Addresses named by the service's replies are kept only when they may be fetched
// (IsOnlineAddressAllowed); others count as empty. A theme's alias becomes a folder name and is
// checked first (IsValidThemeAlias): a theme whose alias fails is never announced.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "jqcontrols/HTTPClient.h"
#include "kqcontrols/KQThread.h"
#include "kqcontrols/KQxmldom.h"
#include "kqcontrols/ThreadedQueue.h"
#include "vcl/List.h"
#include "vcl/Method.h"
#include "vcl/Strings.h"
#include "vcl/SyncObjs.h"

class TThemeMgr;
class TThemeItem;
class TDownloadThemeThread;

// The download steps an item asks for (Flags) and the stage a report names.
enum : std::uint8_t {
    kThemeStepThumbnail = 1,
    kThemeStepPackage = 2,
    kThemeStepNotice = 4,
};
enum : std::uint8_t {
    kThemeStageThumbnail = 0,
    kThemeStagePackage = 1,
    kThemeStageNotice = 2,
};

// The most bytes a thumbnail and a package may have.
inline constexpr std::int64_t kMaxThumbnailBytes = std::int64_t(8) << 20;
inline constexpr std::int64_t kMaxPackageBytes = std::int64_t(1) << 30;

// procedure (Sender: TObject; Item: TThemeItem) of object
using TThemeItemEvent = TMethodEvent<void(TObject* sender, TThemeItem* item)>;
// procedure (Sender: TObject; Item: TThemeItem; Stage, Status: Byte) of object
using TThemeItemStateEvent =
    TMethodEvent<void(TObject* sender, TThemeItem* item, std::uint8_t stage, std::uint8_t status)>;
// procedure (Sender: TObject; Item: TThemeItem; Stage: Byte; Position, Total: Integer) of object.
// Total is 0 while the size of the download is unknown.
using TThemeItemProgressEvent =
    TMethodEvent<void(TObject* sender, TThemeItem* item, std::uint8_t stage, std::int32_t position,
                      std::int32_t total)>;

// What the download thread's reports hold of an item: the item while it lives, cleared by its
// destructor, so that a report that arrives later finds nothing.
struct TThemeItemLife {
    std::atomic<TThemeItem*> Item{nullptr};
};

class TThemeItem : public TObject {
public:
    explicit TThemeItem(TThemeMgr* mgr);
    // Cancels the item's download first.
    ~TThemeItem() override;

    // Flags |= steps, the download thread made when there is none, the item pushed onto its
    // queue. Nothing for 0.
    void RequestDownload(std::uint8_t steps);
    // Flags := 0; the running step of the item is cancelled (it ends with status 3) and the item
    // leaves the thread's queue.
    void CancelDownload();

    // OnlineCacheRoot() + Alias; empty while the alias is no usable folder name.
    QString GetCacheFolder() const;
    // The cache folder's "Template.zip" and "Thumbnail.jpg"; empty with the folder.
    QString GetZipPath() const;
    QString GetThumbnailPath() const;
    // Creates the cache folder with its parents; false when it has none or cannot be made.
    bool EnsureFolder() const;

    // Reads a theme description (the root element "template"): Key from "guid", Alias from
    // "alians", Details from the six description elements.
    void ReadDetails(IXMLNode* root);
    // Writes folder + "/Template.ini" from Details (root "Template", one element per entry,
    // UTF-8 with a byte-order mark, indented), creating the folder with its parents; false when
    // it could not be written.
    bool WriteTemplateIni(const QString& folder) const;

    TThemeMgr* const Mgr;
    // "Alians=...", "GUID=...", "Description=...", "Version=...", "Type=...", "TypeCaption=...".
    TStringList Details;
    // The template GUID.
    QString Key;
    // The theme's name: the name of its cache folder and of its template folder.
    QString Alias;
    std::int32_t ZebId = 0;
    // Addresses of the thumbnail, of the package and of the notice requested after installing.
    // Written on the main thread; while the download thread runs, through SetAddresses or
    // SetAlias, which the thread's copies wait for.
    QString Preview;
    QString Attachment;
    QString Download;
    // The steps still to do (kThemeStep...): set by requests, cleared by cancels and by the
    // thread as each step succeeds.
    std::atomic<std::uint8_t> Flags{0};

    void SetAddresses(const QString& preview, const QString& attachment, const QString& download);
    void SetAlias(const QString& alias);
    const std::shared_ptr<TThemeItemLife>& Life() const { return m_life; }

private:
    std::shared_ptr<TThemeItemLife> m_life;
};

class TThemeMgr : public TObject {
public:
    TThemeMgr();
    // Stops the download thread, cancels the list and detail requests, frees the items.
    ~TThemeMgr() override;

    // A new item of this manager, appended.
    TThemeItem* AddItem();
    // The first item whose Key equals `key` without regard to ASCII case; null when none.
    TThemeItem* FindItem(const QString& key) const;
    // Queues the request of the theme list. True.
    bool Refresh();

    // The done handlers of the list and detail requests.
    void ListLoaded(TObject* sender, std::uint8_t state, IXMLDocument* document);
    void DetailLoaded(TObject* sender, std::uint8_t state, IXMLDocument* document);
    // Reads a list reply: each "item" updates the item of its key (update) or a new one, and
    // its description is requested. An item without a key or whose id is not a decimal
    // integer is skipped.
    void ReadList(IXMLNode* root, bool update);

    // Whether the manager is being destroyed: reports that arrive meanwhile are dropped.
    bool Closing() const { return m_closing; }

    TObjList<TThemeItem> Items{true};
    TThemeItemEvent OnThemeLoaded;
    TThemeItemStateEvent OnItemState;
    TThemeItemProgressEvent OnProgress;

private:
    bool m_closing = false;
};

// The theme download thread: takes the items pushed onto its queue one by one and does one
// download step of each per pass (ProcessItem), trying a failed step up to three times. It ends
// by itself after 20 s without work and then frees itself; the process-wide reference
// (DownloadThemeThread) is cleared on the main thread when it ends.
//
// The thread reads an item only under the queue lock: it copies the addresses and the alias of
// the item it takes, and changes Flags only while the item is still its current one (cancelling
// or freeing the item clears that).
class TDownloadThemeThread : public TKQThread {
public:
    // Made suspended; Push starts it.
    explicit TDownloadThemeThread(TThemeMgr* mgr);
    // Terminates the thread, wakes it, disconnects the client and waits for the end.
    ~TDownloadThemeThread() override;

    // Appends the item; false when the thread no longer takes work (it is ending).
    bool Push(TThemeItem* item);
    // The item's running step is cancelled; its queued entries are removed.
    void CancelItem(TThemeItem* item);

    TThemeItem* Current();
    std::int32_t Processed() const { return m_processed; }
    std::int32_t Pending() const { return m_pending; }
    bool Waiting() const { return m_waiting; }
    std::uint8_t Stage() const { return m_stage; }
    std::uint8_t Status() const { return m_status; }
    std::int64_t Position() const { return m_position; }
    std::int64_t Total() const { return m_total; }

    TThemeMgr* const Mgr;
    TThreadedQueue Queue;
    THTTPClient Client;
    TEvent Signal{true, false};
    // How long a thread waits for work before it ends, in milliseconds (20 s).
    static inline std::atomic<std::uint32_t> IdleTimeout{20000};

protected:
    void Execute() override;

private:
    struct TJob;
    struct TProgressRelay;

    bool TakeNext(TJob& job);
    void ProcessItem(TJob& job);
    // Runs one attempt of a step; true when it succeeded.
    bool RunStep(const TJob& job, std::uint8_t stage);
    std::uint8_t CurrentFlags();
    void ClearCurrentFlags(std::uint8_t steps);
    void ReportState(const TJob& job, std::uint8_t stage, std::uint8_t status);
    void ClientProgress(TObject* sender, std::int64_t position, std::int64_t total);
    void ThreadTerminated(TObject* sender);
    // Under the queue lock: no push is taken from now on, and the thread ends.
    void StopAccepting();

    TThemeItem* m_current = nullptr;
    std::atomic<bool> m_cancelCurrent{false};
    bool m_accepting = true;
    std::atomic<std::int32_t> m_processed{0};
    std::atomic<std::int32_t> m_pending{0};
    std::atomic<bool> m_waiting{false};
    std::atomic<std::uint8_t> m_stage{0};
    std::atomic<std::uint8_t> m_status{0};
    std::atomic<std::int64_t> m_position{0};
    std::atomic<std::int64_t> m_total{0};
    std::shared_ptr<TProgressRelay> m_relay;
};

// The process-wide download thread, or null while none runs.
TDownloadThemeThread* DownloadThemeThread();
