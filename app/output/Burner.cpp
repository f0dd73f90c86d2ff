/*
 * Checks, erases and burns optical discs through a table of Discora functions, and also writes
 * disc images. Disc calls need a handle, which SetEngine and SetDevice build anew when their value
 * changes. Burn checks the disc and prompts on the caller's thread, then starts a thread that
 * locks the tray, erases if needed, burns, unlocks and ejects. Failures reach the owner window as
 * posted messages, and progress goes from the library's callback through one global pointer to the
 * hooked handler. Stopping, handle replacement and the burn thread meet at m_handleLock and the
 * m_stopping flag.
 */
#include "output/Burner.h"

#include <exception>

#include "core/AppLog.h"
#include "core/Global.h"
#include "vcl/Strings.h"

namespace {

// The drive type the system gives an optical drive.
constexpr std::int32_t kDriveCDROM = 5;
// Engine identifiers as GetDVDBurnEngine gives them, and their names.
constexpr std::int32_t kEngineCount = 3;
const char* const kEngineNames[kEngineCount] = {"StarBurn", "WinBurn", "Nero"};

// The library's callback carries no object pointer, so the static BurnerCallback finds its burner
// here.
std::atomic<TJQBurner*> g_callbackBurner{nullptr};
std::unique_ptr<TJQBurner> g_burner;
const TDiscoraFunctions* g_discora = nullptr;

// The pointer aims into the string's own buffer, so the string must outlive the call it is passed
// to and stay unchanged meanwhile.
const char16_t* Wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// A result code as the log lines show it: hexadecimal, at least two digits.
QString Hex(std::int32_t code) {
    // The unsigned cast prints a negative code as its bit pattern: 5 gives 05, -1 gives FFFFFFFF.
    return QString::asprintf("%02X", static_cast<unsigned>(code));
}

void LogFailure(const QString& what, std::int32_t code) {
    WriteLog("!!==>>JQBurner " + what + " LastError Code: $" + Hex(code), llError);
}

QString EngineLogName(std::int32_t engine) {
    // An identifier outside the table is logged as its bare number, so 1 gives
    // JQBurnEngine_WinBurn but 7 gives 7.
    if (engine < 0 || engine >= kEngineCount) return QString::number(engine);
    return QStringLiteral("JQBurnEngine_") + kEngineNames[engine];
}

// GetDiscType asks this after the no-disc, CD and BD codes are dealt with, so false here ends as
// dcrNotSupported.
bool IsSupportedDVD(std::int32_t type) {
    switch (type) {
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 11:
        case 12:
        case 13:
        case 15:
        case 16:
            return true;
        default:
            return false;
    }
}

// With data on it, a disc of these types is refused even if the drive reports it as erasable.
bool IsWriteOnceDVD(std::int32_t type) {
    return type == 5 || type == 13 || type == 15 || type == 16;
}

// Judges a disc that will be erased by its full capacity rather than its free space. Types outside
// 6 to 9 give 0, which is too small for any positive RequiredSize.
std::int64_t RewritableCapacity(std::int32_t type) {
    return type >= 6 && type <= 9 ? kRewritableDVDCapacity : 0;
}

// The drive writes some DVD or Blu-ray medium: one of its capability words is set (every other
// word of the record's arrays).
bool WritesDVDOrBD(const TDeviceInformation& info) {
    for (int word = 0; word < DvdWriteCount; ++word)
        if (info.DvdWrite[2 * word] != 0) return true;
    for (int word = 0; word < BdWriteCount; ++word)
        if (info.BdWrite[2 * word] != 0) return true;
    return false;
}

QString DeviceName(const TDeviceInformation& info) {
    // A name that fills the whole array has no terminator, so the scan is bounded by the capacity
    // as well.
    constexpr int capacity = sizeof(info.DeviceName) / sizeof(info.DeviceName[0]);
    int length = 0;
    while (length < capacity && info.DeviceName[length] != 0) ++length;
    return QString::fromUtf16(info.DeviceName, length);
}

}  // namespace

const TDiscoraFunctions& DiscoraLibrary() {
    // The entries are matched by position, so they must keep the order of the fields in
    // TDiscoraFunctions.
    static const TDiscoraFunctions library{
        &::GetDVDBurnEngine,        &::JQBurnGetDeviceInformation,
        &::JQBurnGetDriveType,      &::DVDBurnCreate,
        &::DVDBurnDestroy,          &::DVDBurn_GetDiscInformation,
        &::DVDBurn_GetDiscSpace,    &::DVDBurn_TrayLock,
        &::DVDBurn_Erase,           &::DVDBurn_FromTreeToDisc,
        &::DVDBurn_FromTreeToImage, &::DVDBurn_Eject,
        &::DVDBurn_Cancel};
    return library;
}

QString DiscCheckResultText(TDiscCheckResult result) {
    switch (result) {
        case dcrUnknown:
            return QStringLiteral("Disc UnKnown");
        case dcrOK:
            return QStringLiteral("Disc OK");
        case dcrNoDisc:
            return QStringLiteral("No Disc");
        case dcrNotSupported:
            return QStringLiteral("Disc Not Supported");
        case dcrHasData:
            return QStringLiteral("Disc Has Data");
        case dcrDVDRHasData:
            return QStringLiteral("DVD-R Has Data");
        case dcrNoEnoughSpace:
            return QStringLiteral("Disc No Enough Space");
        case dcrIsCD:
            return QStringLiteral("Disc Is CD");
        case dcrIsBD:
            return QStringLiteral("Disc Is BD");
    }
    // A value outside the cases is still logged, as its number.
    return QString::number(result);
}

// ---- creation ----

TJQBurner::TJQBurner(const TDiscoraFunctions& discora) : m_discora(discora) {
    WriteLog("JQBurn -> JQBurner Create...", llInfo);
    LoadEngines();
    LoadDevices();
    // Published last, so callbacks reach the burner only once its lists are loaded. If two burners
    // exist, the newer one gets the callbacks.
    g_callbackBurner.store(this);
}

TJQBurner::~TJQBurner() {
    // The burn thread must be joined before the handle goes, or it could still be using a
    // destroyed one.
    StopBurn();
    DestroyHandle();
    TJQBurner* self = this;
    // Clears the pointer only if it still names this burner; one that a newer burner has stored
    // stays.
    g_callbackBurner.compare_exchange_strong(self, nullptr);
}

// Runs one library function and keeps its code in LastResult, which reads 0 while the call is
// under way. A null table entry gives DiscoraFailed instead of a crash. Arguments are evaluated
// first, so when Handle() throws, LastResult keeps its earlier value.
template <class Function, class... Arguments>
std::int32_t TJQBurner::Call(Function function, Arguments... arguments) {
    LastResult.store(0);
    const std::int32_t result = function ? function(arguments...) : DiscoraFailed;
    LastResult.store(result);
    return result;
}

// ---- handle, engine and drive ----

DiscoraHandle TJQBurner::Handle() const {
    // Throws instead of returning 0, so no disc call goes out without a handle. The message falls
    // back to the key when there is no translation.
    const DiscoraHandle handle = m_handle.load();
    if (handle != 0) return handle;
    const QString text = Translate("INF_BurnIsNil");
    throw EBurnIsNil(text.isEmpty() ? QStringLiteral("INF_BurnIsNil") : text);
}

void TJQBurner::CreateHandle() {
    std::lock_guard lock(m_handleLock);
    // Swapped to 0 before it is destroyed, so Handle() cannot hand out the old value during the
    // change.
    const DiscoraHandle old = m_handle.exchange(0);
    if (old != 0 && m_discora.DVDBurnDestroy) m_discora.DVDBurnDestroy(old);
    // A stopping burner makes no handle its burn thread could start on.
    if (m_stopping.load() || !m_discora.DVDBurnCreate) return;
    // Stored with the lock still held: StopBurn either finds this handle to cancel or has set
    // m_stopping before it could be made.
    m_handle.store(m_discora.DVDBurnCreate(m_engine.load(), Wide(m_device)));
}

void TJQBurner::DestroyHandle() {
    std::lock_guard lock(m_handleLock);
    const DiscoraHandle old = m_handle.exchange(0);
    if (old != 0 && m_discora.DVDBurnDestroy) m_discora.DVDBurnDestroy(old);
}

void TJQBurner::SetEngine(std::int32_t engine) {
    // An unchanged engine keeps the present handle. It also means that repeating a value does not
    // retry a creation that gave 0.
    if (engine == m_engine.load()) return;
    m_engine.store(engine);
    CreateHandle();
}

void TJQBurner::SetDevice(const QString& drive) {
    if (drive == m_device) return;
    // Must be set before CreateHandle, which opens the handle on m_device.
    m_device = drive;
    CreateHandle();
}

// ---- engines and devices ----

void TJQBurner::LoadEngines() {
    // Slots the library leaves unfilled stay -1 and are dropped by the range check below.
    std::int32_t engines[kEngineCount] = {-1, -1, -1};
    if (!m_discora.GetDVDBurnEngine || m_discora.GetDVDBurnEngine(engines, kEngineCount) == 0)
        return;
    if (!m_engines) m_engines = std::make_unique<TStringList>();
    m_engines->Clear();
    for (const std::int32_t engine : engines)
        if (engine >= 0 && engine < kEngineCount) m_engines->Add(kEngineNames[engine]);
}

void TJQBurner::LoadDevices() {
    if (!m_devices)
        m_devices = std::make_unique<TStringList>();
    else if (m_devices->Count() > 0)
        m_devices->Clear();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QString drive = QChar(letter) + QStringLiteral(":");
        // Only optical drives are queried for their capabilities.
        if (!m_discora.JQBurnGetDriveType ||
            m_discora.JQBurnGetDriveType(Wide(drive)) != kDriveCDROM)
            continue;
        // Zeroed so that capability words the library does not fill count as not writable.
        TDeviceInformation info{};
        const std::int32_t code = Call(m_discora.JQBurnGetDeviceInformation, Wide(drive), &info);
        if (code != 0) {
            LogFailure("JQBurnGetDeviceInformation Fail! Device: " + drive + ";", code);
            // A failing drive is skipped and the remaining letters are still tried.
            continue;
        }
        // The drive comes first in each entry, without a separator: drive E: with the name ABC
        // gives E:ABC.
        if (WritesDVDOrBD(info)) m_devices->Add(drive + DeviceName(info));
    }
    WriteLog("JQBurn -> BurnDevices: " + m_devices->Text(), llInfo);
}

// ---- one Discora call each ----

bool TJQBurner::GetDiscInformation(TDiscInformation& info) {
    const std::int32_t code = Call(m_discora.DVDBurn_GetDiscInformation, Handle(), &info);
    if (code != 0) LogFailure("GetDiscInformation Fail!", code);
    return code == 0;
}

bool TJQBurner::GetDiscSpace(TDiscSpace& space) {
    const std::int32_t code = Call(m_discora.DVDBurn_GetDiscSpace, Handle(), &space);
    if (code != 0) {
        LogFailure("GetDiscSpace Fail!", code);
        return false;
    }
    WriteLog(QString::asprintf(
                 "GetDiscSpace OK, Disc Space(bytes)... AvailableSpace: %lld; FreeSpace: %lld; "
                 "UsedSpace: %lld",
                 static_cast<long long>(space.AvailableSpace),
                 static_cast<long long>(space.FreeSpace), static_cast<long long>(space.UsedSpace)),
             llInfo);
    return true;
}

bool TJQBurner::LockTray(bool lock) {
    const std::int32_t code = Call(m_discora.DVDBurn_TrayLock, Handle(), lock ? -1 : 0);
    if (code != 0) LogFailure("LockDisc Fail!", code);
    return code == 0;
}

bool TJQBurner::EjectDisc() {
    const std::int32_t code = Call(m_discora.DVDBurn_Eject, Handle());
    if (code != 0) LogFailure("EjectDisc Fail!", code);
    return code == 0;
}

// ---- the disc check ----

TDiscCheckResult TJQBurner::GetDiscType() {
    // The order of the tests matters: the medium's kind is settled first, then whether it holds
    // data, and the size last. An information call that fails gives dcrUnknown.
    TDiscInformation info{};
    if (!GetDiscInformation(info)) return dcrUnknown;
    const bool blank = info.IsDiscBlank != 0;
    const bool erasable = info.IsErasable != 0;
    // The type and state are logged as signed bytes, so 255 shows as -1, while the tests below use
    // the unconverted type.
    WriteLog(QString::asprintf(">>>>TJQBurner.GetDiscType-DiscInfo: IsErasable = %s; IsDiscBlank = "
                               "%s; DiscType = %d; DiscState = %d",
                               erasable ? "True" : "False", blank ? "True" : "False",
                               static_cast<int>(static_cast<std::int8_t>(info.DiscType)),
                               static_cast<int>(static_cast<std::int8_t>(info.DiscState))),
             llInfo);
    const std::int32_t type = info.DiscType;
    if (type == DiscTypeNone) return dcrNoDisc;
    if (type == DiscTypeCdRom || type == DiscTypeCdRewritable) return dcrIsCD;
    // Tested before IsSupportedDVD, which does not list these codes and would turn them into
    // dcrNotSupported.
    if (type == 18 || type == 19 || type == 21 || type == 22) return dcrIsBD;
    if (!IsSupportedDVD(type)) return dcrNotSupported;
    if (!blank && IsWriteOnceDVD(type)) return dcrDVDRHasData;
    if (blank) {
        TDiscSpace space{};
        // An exact fit is accepted. If the space call fails, the size is not judged and the blank
        // disc counts as OK.
        if (GetDiscSpace(space) && RequiredSize > space.AvailableSpace) return dcrNoEnoughSpace;
        return dcrOK;
    }
    // For type 6, a RequiredSize equal to kRewritableDVDCapacity gives dcrHasData and one byte
    // more gives dcrNoEnoughSpace.
    if (erasable) return RewritableCapacity(type) >= RequiredSize ? dcrHasData : dcrNoEnoughSpace;
    return dcrOK;
}

TBurnPromptAnswer TJQBurner::Ask(const QString& key, TBurnPromptButtons buttons,
                                 TBurnPromptIcon icon) {
    // Without a Prompt handler the answer is the declining one, so the retry chain of the disc
    // check ends at once.
    if (Prompt) return Prompt(key, buttons, icon);
    return buttons == TBurnPromptButtons::YesNo ? TBurnPromptAnswer::No : TBurnPromptAnswer::Cancel;
}

bool TJQBurner::EjectAndRetry(bool eject, const QString& key, bool askBefore) {
    // The tray opens before the question, so the user can change the disc while the prompt is up.
    // Retry runs the whole check again, one call deeper, until a disc is accepted or the user
    // gives up.
    if (eject) EjectDisc();
    return Ask(key, TBurnPromptButtons::RetryCancel, TBurnPromptIcon::Exclamation) ==
               TBurnPromptAnswer::Retry &&
           CheckDisc(askBefore);
}

bool TJQBurner::CheckDiscWithData(bool askBefore) {
    // The early check stores its answer in EraseApproved, and a No ends it without ejecting. The
    // later check, made by Burn, skips the question if approval was given.
    if (askBefore) {
        EraseApproved = Ask("INF_DiscHasDataBefore", TBurnPromptButtons::YesNo,
                            TBurnPromptIcon::Question) == TBurnPromptAnswer::Yes;
        return EraseApproved;
    }
    if (EraseApproved) return true;
    if (Ask("INF_DiscHasDataAfter", TBurnPromptButtons::YesNo, TBurnPromptIcon::Question) ==
        TBurnPromptAnswer::Yes)
        return true;
    // Declining the erase at this stage offers a change of disc instead of ending the burn
    // outright.
    EjectDisc();
    return Ask("INF_PleaseInsertDisc", TBurnPromptButtons::RetryCancel,
               TBurnPromptIcon::Information) == TBurnPromptAnswer::Retry &&
           CheckDisc(false);
}

bool TJQBurner::CheckDisc(bool askBefore) {
    const TDiscCheckResult check = GetDiscType();
    bool result = false;
    switch (check) {
        case dcrOK:
            result = true;
            break;
        case dcrUnknown:
            result = EjectAndRetry(true, "INF_NoDisc", askBefore);
            break;
        case dcrNoDisc:
            result = EjectAndRetry(false, "INF_NoDisc", askBefore);
            break;
        case dcrNotSupported:
        case dcrDVDRHasData:
            result = EjectAndRetry(true, "INF_DiscCannotWrite", askBefore);
            break;
        case dcrNoEnoughSpace:
            result = EjectAndRetry(true, "INF_DiscSpaceNotEnough", askBefore);
            break;
        case dcrIsCD:
            result = EjectAndRetry(true, "INF_IsCDDisc", askBefore);
            break;
        case dcrIsBD:
            result = EjectAndRetry(true, "INF_IsBDDisc", askBefore);
            break;
        case dcrHasData:
            result = CheckDiscWithData(askBefore);
            break;
    }
    // Logged after the case is dealt with, so retries appear innermost first: an empty drive
    // followed by a good disc logs Disc OK before No Disc.
    WriteLog("TJQBurner.CheckDisc: Dealed DiscType = " + DiscCheckResultText(check), llInfo);
    return result;
}

// ---- erase, burn, image ----

bool TJQBurner::EraseIfNeeded(DiscoraCallback callback, std::uint32_t user) {
    TDiscInformation info{};
    // A blank disc that is not erasable also gives false, so false does not by itself mean a
    // failed erase; BurnThreadBody goes on to burn either way.
    if (!GetDiscInformation(info) || info.IsErasable == 0) return false;
    if (info.IsDiscBlank != 0) return true;
    WriteLog("JQBurn -> Start Erase Disc...", llInfo);
    const std::int32_t code = Call(m_discora.DVDBurn_Erase, Handle(), callback, user);
    if (code == 0)
        WriteLog("Erase disc OK!", llInfo);
    else
        LogFailure("Erase disc Failed!", code);
    return code == 0;
}

bool TJQBurner::BurnOnce(const QString& folder, const QString& label, DiscoraCallback callback,
                         std::uint32_t user) {
    const std::int32_t code =
        Call(m_discora.DVDBurn_FromTreeToDisc, Handle(), Wide(folder), Wide(label), callback, user);
    if (code == 0) return true;
    LogFailure("FromTreeToDisc Fail! Current BurnEngine is: " + EngineLogName(Engine()) + ";",
               code);
    return false;
}

bool TJQBurner::FromTreeToDisc(const QString& folder, const QString& label,
                               DiscoraCallback callback, std::uint32_t user) {
    if (BurnOnce(folder, label, callback, user)) return true;
    // A cancelled burn also comes back as failed, so m_stopping is checked to keep a stop from
    // starting a second attempt.
    if (Engine() != kBurnEngineFirst || m_stopping.load()) return false;
    WriteLog(">>>>Switch to JQBurnEngine_WinBurn and ReBurn...", llInfo);
    SetEngine(kBurnEngineFallback);
    // SetEngine has replaced the handle, and creation may have given none, which would make
    // Handle() throw.
    const bool burned = HasHandle() && BurnOnce(folder, label, callback, user);
    // Restored whatever the outcome, so the next burn starts with the first engine again. This
    // makes another new handle, which the unlock and eject that follow will use.
    SetEngine(kBurnEngineFirst);
    return burned;
}

bool TJQBurner::CreateImage() {
    // Needs no handle and runs on the caller's thread. The callback's user value is kBurnUserImage
    // here and kBurnUserBurn for a burn, so the handler can tell them apart.
    const std::int32_t code = Call(m_discora.DVDBurn_FromTreeToImage, Wide(Folder), Wide(ImageFile),
                                   Wide(VolumeLabel), &TJQBurner::BurnerCallback, kBurnUserImage);
    if (code != 0) LogFailure("FromTreeToImage Fail!", code);
    return code == 0;
}

void TJQBurner::StopImage() {
    // Handle 0 stands for the image writes.
    if (m_discora.DVDBurn_Cancel) m_discora.DVDBurn_Cancel(0);
}

void TJQBurner::PostToOwner(UINT message) {
    // Posting does not wait for the window's thread, which may itself be waiting in StopBurn for
    // the burn thread to end.
    if (OwnerWindow) PostMessage(OwnerWindow, message, 0, 0);
}

bool TJQBurner::Burn() {
    if (m_burning.load()) {
        WriteLog("JQBurn -> a burn is still running", llWarning);
        return false;
    }
    // Runs before the thread starts, so prompts appear on the caller's thread. With no handle,
    // EBurnIsNil leaves Burn from here.
    if (!CheckDisc(false)) {
        if (IsWindow(OwnerWindow)) PostToOwner(WM_DISCREFUSED);
        return false;
    }
    // Assigning to a std::thread that is still joinable would terminate the program, even if its
    // function has returned.
    if (m_thread.joinable()) m_thread.join();  // the previous burn has ended
    // Set before the thread starts: set afterwards, it could overwrite the clearing by a very
    // short burn and block all later ones.
    m_burning.store(true);
    m_thread = std::thread(&TJQBurner::BurnThreadProc, this);
    return true;
}

void TJQBurner::BurnThreadProc() {
    // An exception that leaves a thread function terminates the program, so whatever
    // BurnThreadBody lets through is caught here, and m_burning is cleared afterwards.
    try {
        BurnThreadBody();
    } catch (const std::exception& error) {
        WriteLog(QStringLiteral("JQBurn -> the burn stopped: ") + QString::fromUtf8(error.what()),
                 llError);
        if (!m_stopping.load()) PostToOwner(WM_BURNFAILED);
    }
    m_burning.store(false);
}

void TJQBurner::BurnThreadBody() {
    bool burned = false;
    try {
        LockTray(true);
        // The erase passes the handle as its callback's user value, unlike the burn below.
        EraseIfNeeded(&TJQBurner::BurnerCallback, Handle());
        WriteLog("JQBurn -> Start to Burn... Folder: " + Folder + "; Label: " + VolumeLabel,
                 llInfo);
        burned = FromTreeToDisc(Folder, VolumeLabel, &TJQBurner::BurnerCallback, kBurnUserBurn);
    } catch (const Exception& error) {
        WriteLog("JQBurn -> " + error.Message(), llError);
    }
    // Outside the try, so the tray is unlocked after an exception too, and before the eject.
    // HasHandle matters because a stop during the engine switch leaves no handle.
    if (HasHandle()) LockTray(false);
    if (burned) {
        WriteLog("Finish Burn to disc!", llInfo);
        if (HasHandle()) EjectDisc();
    } else if (!m_stopping.load()) {
        // A burn ended by StopBurn is not reported as a failure.
        PostToOwner(WM_BURNFAILED);
    }
}

void TJQBurner::StopBurn() {
    {
        // The lock keeps the handle from being destroyed while it is being cancelled.
        std::lock_guard lock(m_handleLock);
        m_stopping.store(true);
        const DiscoraHandle handle = m_handle.load();
        if (m_burning.load() && handle != 0 && m_discora.DVDBurn_Cancel)
            m_discora.DVDBurn_Cancel(handle);
    }
    // Joined after the lock is released, because the burn thread may need m_handleLock in
    // CreateHandle to finish; holding it here would deadlock.
    if (m_thread.joinable()) m_thread.join();
}

// ---- progress ----

std::int32_t TJQBurner::BurnerCallback(std::int32_t event, std::uint32_t user, std::int64_t* total,
                                       std::int64_t* done) {
    TJQBurner* burner = g_callbackBurner.load();
    if (!burner) return 1;
    // Held while the handler runs, so unhooking from another thread returns only after a running
    // handler has finished. The handler must therefore not wait for a thread that is setting or
    // clearing it.
    std::lock_guard lock(burner->m_progressLock);
    // A copy: the receiver may unhook itself while it runs.
    const TBurnProgressEvent handler = burner->m_onProgress;
    if (handler) handler(event, user, total, done);
    return 1;
}

void TJQBurner::SetOnProgress(const TBurnProgressEvent& handler) {
    std::lock_guard lock(m_progressLock);
    m_onProgress = handler;
}

void TJQBurner::ClearOnProgress(const TBurnProgressEvent& handler) {
    std::lock_guard lock(m_progressLock);
    // Removes only the caller's own handler, so a receiver that leaves late does not unhook its
    // successor.
    if (m_onProgress == handler) m_onProgress = nullptr;
}

TBurnProgressEvent TJQBurner::OnProgress() const {
    std::lock_guard lock(m_progressLock);
    return m_onProgress;
}

// ---- the process-wide burner ----

TJQBurner* JQBurner() {
    // Built on first use, which also scans the drives. Creation takes no lock, so first calls must
    // not overlap.
    if (!g_burner)
        g_burner = std::make_unique<TJQBurner>(g_discora ? *g_discora : DiscoraLibrary());
    return g_burner.get();
}

void FreeJQBurner() {
    // The destructor cancels a running burn and waits for its thread. Pointers from JQBurner() are
    // invalid afterwards, and the next call builds a new burner.
    g_burner.reset();
}

void SetJQBurnerDiscora(const TDiscoraFunctions* discora) {
    // Takes effect when the next burner is created, not on an existing one; null selects
    // DiscoraLibrary() again. Only the pointer is kept, so the table must still exist at that
    // time.
    g_discora = discora;
}
