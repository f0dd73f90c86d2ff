// The disc burner: TJQBurner, the program's one burner over the disc library Discora. It lists
// the burning engines and the writable drives, holds one Discora handle for the chosen engine
// and drive, classifies the inserted disc and talks the user through a disc that cannot be used,
// erases a rewritable disc, burns a prepared DVD folder on a thread of its own, writes the folder
// into an ISO image, locks the tray and ejects the disc.
//
// The start-up makes it (JQBurner, before the encoder plug-ins are set up), the output page
// chooses its drive and fills in the folder, label, image path and expected size, the DVD builder
// drives image and burn for the progress window, and the program frees it at exit
// (FreeJQBurner).
//
// Discora is called through a table of its functions (TDiscoraFunctions): the program's burner
// uses libDiscora's own, tests hand the next burner fakes. Questions to the user go through
// Prompt, which the program binds to its message box; without one every question is answered
// Cancel or No.
//
// Threads: BurnThreadBody runs on the burn thread, everything else on the main thread. LastResult
// is atomic and cleared before every Discora call, so a failure is never taken for the result of
// a later call. OnProgress is read and replaced under a lock, so a receiver that unhooks itself
// hears nothing afterwards. Freeing the burner cancels a running burn and waits for its thread.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "discora/Discora.h"
#include "vcl/Exceptions.h"
#include "vcl/Handles.h"
#include "vcl/Method.h"
#include "vcl/Object.h"

class TStringList;

// Posted to the burner's OwnerWindow (WParam 0, LParam 0).
inline constexpr UINT WM_DISCREFUSED = 1727;  // the disc check before a burn was refused
inline constexpr UINT WM_BURNFAILED = 1728;   // the burn failed

// Discora's functions as the burner calls them: one table, filled from libDiscora
// (DiscoraLibrary) or by a test.
struct TDiscoraFunctions {
    decltype(&::GetDVDBurnEngine) GetDVDBurnEngine = nullptr;
    decltype(&::JQBurnGetDeviceInformation) JQBurnGetDeviceInformation = nullptr;
    decltype(&::JQBurnGetDriveType) JQBurnGetDriveType = nullptr;
    decltype(&::DVDBurnCreate) DVDBurnCreate = nullptr;
    decltype(&::DVDBurnDestroy) DVDBurnDestroy = nullptr;
    decltype(&::DVDBurn_GetDiscInformation) DVDBurn_GetDiscInformation = nullptr;
    decltype(&::DVDBurn_GetDiscSpace) DVDBurn_GetDiscSpace = nullptr;
    decltype(&::DVDBurn_TrayLock) DVDBurn_TrayLock = nullptr;
    decltype(&::DVDBurn_Erase) DVDBurn_Erase = nullptr;
    decltype(&::DVDBurn_FromTreeToDisc) DVDBurn_FromTreeToDisc = nullptr;
    decltype(&::DVDBurn_FromTreeToImage) DVDBurn_FromTreeToImage = nullptr;
    decltype(&::DVDBurn_Eject) DVDBurn_Eject = nullptr;
    decltype(&::DVDBurn_Cancel) DVDBurn_Cancel = nullptr;
};

// libDiscora's own functions.
const TDiscoraFunctions& DiscoraLibrary();

// What GetDiscType finds.
enum TDiscCheckResult : std::int32_t {
    dcrUnknown = 0,        // disc information not available
    dcrOK = 1,             // usable
    dcrNoDisc = 2,         // no disc
    dcrNotSupported = 3,   // medium not supported
    dcrHasData = 4,        // rewritable disc holds data (can be erased)
    dcrDVDRHasData = 5,    // write-once DVD holds data
    dcrNoEnoughSpace = 6,  // not enough space
    dcrIsCD = 7,           // a CD
    dcrIsBD = 8,           // a Blu-ray disc
};
// The log text of a check result ("Disc OK", ...).
QString DiscCheckResultText(TDiscCheckResult result);

// The rewritable capacity of DVD types 6 to 9, in bytes.
inline constexpr std::int64_t kRewritableDVDCapacity = 4700LL * 1000000LL;
// Engine indexes (DiscoraEngine): the first is the one burns fall back from.
inline constexpr std::int32_t kBurnEngineFirst = 0;
inline constexpr std::int32_t kBurnEngineFallback = 1;
// The user value of a burn's and an image write's Discora calls (an erase carries the handle).
inline constexpr std::uint32_t kBurnUserImage = 0;
inline constexpr std::uint32_t kBurnUserBurn = 1;

// A question to the user: the language key of its text, its buttons and its icon.
enum class TBurnPromptButtons { RetryCancel, YesNo };
enum class TBurnPromptIcon { Exclamation, Question, Information };
enum class TBurnPromptAnswer { Retry, Cancel, Yes, No };
using TBurnPrompt = std::function<TBurnPromptAnswer(const QString& key, TBurnPromptButtons buttons,
                                                    TBurnPromptIcon icon)>;

// A disc operation without a Discora handle (no drive chosen, or Discora refused it); the
// message is the text of "INF_BurnIsNil".
VCL_EXCEPTION_CLASS(EBurnIsNil, Exception);

// (event code, the call's user value, the total, the amount done), as Discora gives them.
using TBurnProgressEvent = TMethodEvent<void(std::int32_t event, std::uint32_t user,
                                             std::int64_t* total, std::int64_t* done)>;

class TJQBurner : public TObject {
public:
    // Logs its creation, then loads the engines and the devices; no handle yet. The burner made
    // last is the one Discora's progress callbacks reach.
    explicit TJQBurner(const TDiscoraFunctions& discora);
    // Cancels a running burn and waits for its thread, then destroys the handle.
    ~TJQBurner() override;

    // The Discora handle; raises EBurnIsNil when there is none.
    DiscoraHandle Handle() const;
    bool HasHandle() const { return m_handle.load() != 0; }
    void CreateHandle();
    void DestroyHandle();

    std::int32_t Engine() const { return m_engine.load(); }
    void SetEngine(std::int32_t engine);
    const QString& Device() const { return m_device; }
    // `drive` is "X:" (the part of a device-list entry up to and including its ":").
    void SetDevice(const QString& drive);

    void LoadEngines();
    void LoadDevices();
    // The engine names ("StarBurn", "WinBurn", "Nero"): null until an engine query succeeded.
    const TStringList* Engines() const { return m_engines.get(); }
    // "X:" + the device name of every drive that writes DVD or Blu-ray discs: null until loaded.
    const TStringList* Devices() const { return m_devices.get(); }

    bool GetDiscInformation(TDiscInformation& info);
    bool GetDiscSpace(TDiscSpace& space);
    bool LockTray(bool lock);
    bool EjectDisc();

    TDiscCheckResult GetDiscType();
    // True when the disc may be burned, after talking the user through every other case.
    bool CheckDisc(bool askBefore);
    // Erases a non-blank erasable disc; true on success or when nothing needed erasing.
    bool EraseIfNeeded(DiscoraCallback callback, std::uint32_t user);
    // Burns `folder`; a failure on the first engine is tried once more on the fallback engine,
    // and the burner is back on the first engine afterwards.
    bool FromTreeToDisc(const QString& folder, const QString& label, DiscoraCallback callback,
                        std::uint32_t user);
    // Writes Folder into ImageFile; the progress comes through the callback on this thread.
    bool CreateImage();
    // Stops the image writes running (from a handler of their progress, or another thread):
    // they fail, and their partial image goes.
    void StopImage();
    // Checks the disc (CheckDisc(false)) and starts the burn thread; a refused check posts
    // WM_DISCREFUSED to OwnerWindow. False when the check was refused or a burn still runs.
    bool Burn();
    bool Burning() const { return m_burning.load(); }
    // The burn: tray locked, disc erased when needed, folder burned, tray unlocked, then the disc
    // ejected, or WM_BURNFAILED posted to OwnerWindow.
    void BurnThreadBody();

    // Discora's progress callback: hands its arguments unchanged to OnProgress of the burner
    // made last. Answers non-zero.
    static std::int32_t BurnerCallback(std::int32_t event, std::uint32_t user, std::int64_t* total,
                                       std::int64_t* done);

    // Replaced and read under the burner's lock: once SetOnProgress has returned, the previous
    // handler is not running and is not called again.
    void SetOnProgress(const TBurnProgressEvent& handler);
    // Unhooks `handler` when it is still the one set (a newer receiver stays).
    void ClearOnProgress(const TBurnProgressEvent& handler);
    TBurnProgressEvent OnProgress() const;

    QString Folder;
    QString VolumeLabel;
    QString ImageFile;
    std::int64_t RequiredSize = 0;
    bool EraseApproved = false;
    HWND OwnerWindow = nullptr;
    // The result of the last Discora call, 0 for success.
    std::atomic<std::int32_t> LastResult{0};
    TBurnPrompt Prompt;

private:
    // Clears LastResult, makes the call and keeps its result there.
    template <class Function, class... Arguments>
    std::int32_t Call(Function function, Arguments... arguments);
    bool BurnOnce(const QString& folder, const QString& label, DiscoraCallback callback,
                  std::uint32_t user);
    TBurnPromptAnswer Ask(const QString& key, TBurnPromptButtons buttons, TBurnPromptIcon icon);
    // Ejects and asks `key` with Retry and Cancel; Retry checks again.
    bool EjectAndRetry(bool eject, const QString& key, bool askBefore);
    bool CheckDiscWithData(bool askBefore);
    void PostToOwner(UINT message);
    void BurnThreadProc();
    void StopBurn();

    const TDiscoraFunctions m_discora;
    std::atomic<DiscoraHandle> m_handle{0};
    std::atomic<std::int32_t> m_engine{kBurnEngineFirst};
    QString m_device;
    std::unique_ptr<TStringList> m_engines;
    std::unique_ptr<TStringList> m_devices;

    // Held while the handle is replaced and while a stop cancels it, so a stop never misses a
    // handle the burn thread is about to use.
    std::mutex m_handleLock;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::atomic<bool> m_burning{false};

    mutable std::recursive_mutex m_progressLock;
    TBurnProgressEvent m_onProgress;
};

// The process-wide burner, made on first use over libDiscora (or the functions given to
// SetJQBurnerDiscora).
TJQBurner* JQBurner();
// Frees the process-wide burner (the program at exit, before its application object goes); the
// next JQBurner makes a new one.
void FreeJQBurner();
// The functions the next process-wide burner calls; null restores libDiscora's.
void SetJQBurnerDiscora(const TDiscoraFunctions* discora);
