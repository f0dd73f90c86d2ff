/*
 * Acts as a disc-burning library behind a table of plain functions, whose answers come from one
 * shared script. The script, a mutex and a condition variable live in Fake(), so a test and the
 * thread that burns can use them together. Functions hold the mutex while they touch the script
 * and let go of it before they run a callback, which leaves the callback free to call back in. A
 * test resets the script, fills it in, passes on Functions() and reads the log afterwards.
 */
#include "FakeDiscora.h"

#include <chrono>
#include <cstring>

namespace fakediscora {

namespace {

using Lock = std::unique_lock<std::mutex>;

std::string Text(const char16_t* text) {
    return text ? QString::fromUtf16(text).toStdString() : std::string("(null)");
}

// Does not lock by itself; the caller must already hold the mutex.
void Record(Script& script, std::string line) {
    script.log.push_back(std::move(line));
}

// The answer is the scripted engineCount, independent of how many ids are copied. With two
// scripted engines and room for one, only the first is written.
std::int32_t GetEngines(std::int32_t* engines, std::int32_t count) {
    Lock lock(Fake().lock);
    const Script& script = Fake().script;
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(script.engines.size()); ++i)
        engines[i] = script.engines[i];
    return script.engineCount;
}

// Accepts exactly a letter and a colon: "D:" is looked up under 'D', while "D:\" finds nothing.
// The result points into the script, so the caller must hold the mutex while using it.
const Drive* FindDrive(const Script& script, const char16_t* drive) {
    const std::string text = Text(drive);
    if (text.size() != 2 || text[1] != ':') return nullptr;
    const auto found = script.drives.find(text[0]);
    return found == script.drives.end() ? nullptr : &found->second;
}

std::int32_t GetDriveType(const char16_t* root) {
    Lock lock(Fake().lock);
    const Drive* drive = FindDrive(Fake().script, root);
    return drive ? drive->driveType : 1;
}

std::int32_t GetDeviceInformation(const char16_t* name, TDeviceInformation* info) {
    Lock lock(Fake().lock);
    const Drive* drive = FindDrive(Fake().script, name);
    if (!drive) return DiscoraDeviceInfoFailed;
    if (drive->infoResult != 0) return drive->infoResult;
    *info = TDeviceInformation{};
    // The extra character copies the terminating zero. The scripted name, with that zero, has to
    // fit DeviceName.
    std::memcpy(info->DeviceName, drive->name.c_str(), (drive->name.size() + 1) * sizeof(char16_t));
    if (drive->writesDvd) info->DvdWrite[2 * DvdWritePlusRw] = 1;
    if (drive->writesBd) info->BdWrite[2 * BdWriteRe] = 1;
    return DiscoraOk;
}

// The attempt is logged before it can be refused, and 0 means refused. Handles count upwards and
// are not reused within a script, so a cancelled handle can't affect a later one.
DiscoraHandle Create(std::int32_t engine, const char16_t* drive) {
    Lock lock(Fake().lock);
    Script& script = Fake().script;
    Record(script, "create " + std::to_string(engine) + " " + Text(drive));
    if (!FindDrive(script, drive) || (engine == 1 && script.refuseFallbackHandle)) return 0;
    const DiscoraHandle handle = script.nextHandle++;
    script.handles[handle] = engine;
    return handle;
}

std::int32_t Destroy(DiscoraHandle handle) {
    Lock lock(Fake().lock);
    Record(Fake().script, "destroy");
    // erase answers how many entries it removed, so destroying the same handle twice gives
    // DiscoraInvalidArgument the second time.
    return Fake().script.handles.erase(handle) ? DiscoraOk : DiscoraInvalidArgument;
}

std::int32_t GetDiscInformation(DiscoraHandle, TDiscInformation* info) {
    Lock lock(Fake().lock);
    Script& script = Fake().script;
    // A copy, because pop_front would destroy the entry. Each query uses up one disc until the
    // last, which then repeats: with discs A and B the answers are A, B, B. The script must hold
    // at least one disc.
    const Disc disc = script.discs.front();
    if (script.discs.size() > 1) script.discs.pop_front();
    if (disc.result != 0) return disc.result;
    *info = TDiscInformation{disc.erasable, disc.blank, disc.type, disc.blank ? 1 : 3};
    return DiscoraOk;
}

// The space is filled in even when the scripted result is a failure.
std::int32_t GetDiscSpace(DiscoraHandle, TDiscSpace* space) {
    Lock lock(Fake().lock);
    const Script& script = Fake().script;
    *space = TDiscSpace{script.available, 0, script.available};
    return script.spaceResult;
}

std::int32_t TrayLock(DiscoraHandle, std::int32_t lock) {
    Lock guard(Fake().lock);
    Record(Fake().script, "tray " + std::to_string(lock));
    return Fake().script.trayResult;
}

// A cancel counts only if it came before the erase began; one made from the callback does not
// change the result.
std::int32_t Erase(DiscoraHandle handle, DiscoraCallback callback, std::uint32_t user) {
    {
        Lock lock(Fake().lock);
        Record(Fake().script, "erase");
        if (Fake().script.cancelled.count(handle)) return DiscoraCancelled;
    }
    std::int64_t total = 100, done = 0;
    // Called without the mutex, since std::mutex is not recursive and a callback that calls Cancel
    // would otherwise block on itself.
    callback(DiscoraEventErase, user, &total, &done);
    Lock lock(Fake().lock);
    return Fake().script.eraseResult;
}

std::int32_t BurnTree(DiscoraHandle handle, const char16_t* folder, const char16_t* label,
                      DiscoraCallback callback, std::uint32_t user) {
    std::int32_t result = 0;
    {
        Lock lock(Fake().lock);
        Script& script = Fake().script;
        // The handle is checked first because operator[] would add a missing one to the map. An
        // unknown handle is logged as engine -1.
        const std::int32_t engine = script.handles.count(handle) ? script.handles[handle] : -1;
        Record(script, "burn " + std::to_string(engine) + " " + Text(folder) + " " + Text(label));
        if (script.blockBurn) {
            script.burnWaiting = true;
            Fake().changed.notify_all();
            // Waiting releases the mutex, which is what lets ReleaseBurn or Cancel get in. The
            // condition is tested before sleeping, so a release given earlier is not missed.
            Fake().changed.wait(lock, [&] {
                return Fake().script.releaseBurn || Fake().script.cancelled.count(handle) > 0;
            });
        }
        if (script.cancelled.count(handle)) return DiscoraCancelled;
        // Results are kept per engine, so a script can fail the first engine and let another
        // succeed. An engine without an entry succeeds.
        result = script.burnResults.count(engine) ? script.burnResults[engine] : 0;
    }
    std::int64_t total = 200, done = 0;
    // A successful burn reports 0, 100 and then 200 of 200. A failing one stops after 100 and
    // sends no end event, and a cancelled one has returned before any report.
    callback(DiscoraEventStart, user, &total, &done);
    done = 100;
    callback(DiscoraEventProgress, user, &total, &done);
    if (result == 0) callback(DiscoraEventEnd, user, &total, &total);
    return result;
}

std::int32_t WriteImage(const char16_t* folder, const char16_t* image, const char16_t* label,
                        DiscoraCallback callback, std::uint32_t user) {
    std::int32_t result = 0;
    {
        Lock lock(Fake().lock);
        Record(Fake().script, "image " + Text(folder) + " " + Text(image) + " " + Text(label));
        result = Fake().script.imageResult;
    }
    std::int64_t total = 300, done = 150;
    callback(DiscoraEventProgress, user, &total, &done);
    // Cancel(0) from the progress stops the write, as it stops the library's.
    Lock lock(Fake().lock);
    // An image has no handle, so its cancel is stored under 0. The mark stays until Reset and
    // would stop later images too.
    return Fake().script.cancelled.count(0) ? DiscoraCancelled : result;
}

std::int32_t Eject(DiscoraHandle) {
    Lock lock(Fake().lock);
    Record(Fake().script, "eject");
    return Fake().script.ejectResult;
}

// The mark is set under the mutex before the wake-up, so a blocked burn finds it when it tests its
// condition again.
std::int32_t Cancel(DiscoraHandle handle) {
    Lock lock(Fake().lock);
    Record(Fake().script, "cancel");
    Fake().script.cancelled.insert(handle);
    Fake().changed.notify_all();
    return DiscoraOk;
}

}  // namespace

State& Fake() {
    // Built on first use, which C++ makes safe across threads, and shared by every caller.
    static State state;
    return state;
}

// Replaces the script but keeps the mutex and condition variable. Don't call it while a burn is
// blocked: the fresh script has lost the release or cancel that burn waits for.
void Reset() {
    Lock lock(Fake().lock);
    Fake().script = Script{};
}

// Returns a copy made under the mutex, so the test can read it while another thread goes on
// logging.
std::vector<std::string> Log() {
    Lock lock(Fake().lock);
    return Fake().script.log;
}

// Answers false if no burn has blocked within ten seconds, so a test fails instead of hanging. A
// burn that is already waiting is noticed at once.
bool WaitForBlockedBurn() {
    Lock lock(Fake().lock);
    return Fake().changed.wait_for(lock, std::chrono::seconds(10),
                                   [] { return Fake().script.burnWaiting; });
}

void ReleaseBurn() {
    Lock lock(Fake().lock);
    Fake().script.releaseBurn = true;
    Fake().changed.notify_all();
}

const TDiscoraFunctions& Functions() {
    // Entries are matched by position and must follow the field order of the struct. Destroy,
    // Eject and Cancel have the same signature, so the compiler would not notice if they were
    // swapped.
    static const TDiscoraFunctions functions{&GetEngines,   &GetDeviceInformation,
                                             &GetDriveType, &Create,
                                             &Destroy,      &GetDiscInformation,
                                             &GetDiscSpace, &TrayLock,
                                             &Erase,        &BurnTree,
                                             &WriteImage,   &Eject,
                                             &Cancel};
    return functions;
}

}  // namespace fakediscora
