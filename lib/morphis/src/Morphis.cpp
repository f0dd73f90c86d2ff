// The exported functions of libMorphis: the process-wide manager and thin wrappers that answer
// the neutral values before InitMorphis and outside valid ranges. Exports that allocate or call
// into modules run under win::GuardedCall: no C++ exception crosses the library's C boundary.
#include "morphis/Morphis.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

#include "MorphisLog.h"
#include "TransitionManager.h"
#include "win/codepage.h"
#include "win/guard.h"

namespace {

// The current manager, and the ones a repeated InitMorphis replaced: a preview or a caller may
// still read those, so they live until DeInitMorphis.
std::atomic<CTransitionManager*> g_manager{nullptr};
// Has no lock of its own; InitMorphis and DeInitMorphis are the functions that touch it, so those
// two must not run at the same time.
std::vector<std::unique_ptr<CTransitionManager>> g_replacedManagers;

// The Transitions folder beside this library's own file.
std::string ModuleFolder() {
    Dl_info info{};
    // An empty folder name is a usable answer: the manager then refuses to load modules and offers
    // just its built-in record.
    if (::dladdr(reinterpret_cast<void*>(&InitMorphis), &info) == 0 || !info.dli_fname) return {};
    std::error_code error;
    const std::filesystem::path library = std::filesystem::absolute(info.dli_fname, error);
    return (library.parent_path() / "Transitions").string();
}

// Zeroes `length` characters of `buffer` (when `clearAll`, else only the first) and copies
// `text` cut to at most length - 1 characters, never between the halves of a surrogate pair.
void CopyToBuffer(const char16_t* text, char16_t* buffer, std::int32_t length, bool clearAll) {
    if (!buffer || length <= 0) return;
    // Clearing comes before the null check, so a missing text still leaves an empty string. With
    // clearAll the whole stated length is written, so length must not exceed the real buffer.
    std::fill_n(buffer, clearAll ? length : 1, u'\0');
    if (!text) return;
    const std::u16string_view view(text);
    // One place is kept for the terminator: length 8 allows 7 characters, and a surrogate pair
    // that would occupy the 7th and 8th is dropped whole, leaving 6.
    const std::size_t count = win::CutLength(view, std::size_t(length) - 1);
    std::copy_n(view.begin(), count, buffer);
    buffer[count] = u'\0';
}

void CopyParameters(const TransitionInfo* record, std::int32_t* param1, std::int32_t* param2) {
    if (param1) *param1 = record ? record->param1 : 0;
    if (param2) *param2 = record ? record->param2 : 0;
}

}  // namespace

// The preview keeps the pointer it gets here and does not follow a later InitMorphis, which is why
// replaced managers are kept.
CTransitionManager* CurrentTransitionManager() {
    return g_manager.load();
}

extern "C" {

std::int32_t InitMorphis(TransitionLogFn log) {
    return win::GuardedCall(0, [&] {
        // Set before any module registers, so lines logged during registration already reach the
        // new callback.
        SetHostLog(log);
        auto manager = std::make_unique<CTransitionManager>(ModuleFolder());
        // Registration walks the module slots this call creates, so the order matters.
        manager->ReadModuleList();
        manager->RegisterAllTransitions();
        // Growing the vector may throw, so it happens while the unique_ptr still owns the new
        // manager. After the exchange, storing the previous one needs no allocation and cannot
        // lose it.
        g_replacedManagers.reserve(g_replacedManagers.size() + 1);
        if (CTransitionManager* previous = g_manager.exchange(manager.release())) {
            g_replacedManagers.emplace_back(previous);
        }
        return 1;
    });
}

std::int32_t DeInitMorphis() {
    win::GuardedCall([] {
        // The pointer becomes null before the manager is destroyed, so later exports give their
        // neutral answers. Records and names handed out earlier end here, and a preview still
        // using a manager must be torn down first.
        delete g_manager.exchange(nullptr);
        g_replacedManagers.clear();
    });
    return 1;
}

std::int32_t GetTransitionCount() {
    const CTransitionManager* manager = g_manager.load();
    return manager ? manager->Count() : 0;
}

std::int32_t GetTransitionID(std::int32_t index) {
    const CTransitionManager* manager = g_manager.load();
    if (!manager) return 0;
    const TransitionInfo* record = manager->Record(index);
    // An index outside the table gives -1, unlike the 0 returned when there is no manager.
    return record ? record->id : -1;
}

// Hands out the manager's own record, not a copy. The pointer ends when that record is removed,
// when RestoreTransitionConfig rebuilds the table, or at DeInitMorphis.
void GetTransitionInfo(std::int32_t index, TransitionInfo** out) {
    if (!out) return;
    const CTransitionManager* manager = g_manager.load();
    *out = manager ? manager->Record(index) : nullptr;
}

void GetTransitionNameByIndex(std::int32_t index, char16_t* buffer, std::int32_t length) {
    const CTransitionManager* manager = g_manager.load();
    if (!manager) return;
    const TransitionInfo* record = manager->Record(index);
    // An index outside the table empties the buffer, whereas without a manager it is left
    // untouched.
    CopyToBuffer(record ? record->name : nullptr, buffer, length, true);
}

void GetTransitionNameByID(std::int32_t id, char16_t* buffer, std::int32_t length) {
    const CTransitionManager* manager = g_manager.load();
    // An unknown id becomes index -1, which has no record, so the buffer is emptied.
    if (manager) GetTransitionNameByIndex(manager->IndexOfId(id), buffer, length);
}

void GetTransitionParameterByIndex(std::int32_t index, std::int32_t* param1, std::int32_t* param2) {
    const CTransitionManager* manager = g_manager.load();
    if (manager) CopyParameters(manager->Record(index), param1, param2);
}

void GetTransitionParameterByID(std::int32_t id, std::int32_t* param1, std::int32_t* param2) {
    const CTransitionManager* manager = g_manager.load();
    if (manager) CopyParameters(manager->Record(manager->IndexOfId(id)), param1, param2);
}

std::int32_t GetTransitionTypeCount() {
    const CTransitionManager* manager = g_manager.load();
    // The manager reports -1 until its module list is read; callers see 0 instead.
    return manager ? std::max(manager->ModuleCount(), 0) : 0;
}

std::int32_t GetTransitionTypeBaseID(std::int32_t typeIndex) {
    const CTransitionManager* manager = g_manager.load();
    std::int32_t baseId = 0;
    if (manager) manager->ModuleType(typeIndex, &baseId, nullptr);
    return baseId;
}

std::int32_t GetTransitionTypeIndexByID(std::int32_t id) {
    if (!g_manager.load()) return -1;
    // Pure arithmetic, with no check against the module table. Dividing as unsigned keeps a
    // negative id from rounding to 0 and passing for the first type.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(id) /
                                     static_cast<std::uint32_t>(kTransitionIdsPerModule));
}

void GetTransitionTypeName(std::int32_t typeIndex, char16_t* buffer, std::int32_t length) {
    const CTransitionManager* manager = g_manager.load();
    const char16_t* typeName = nullptr;
    if (manager) manager->ModuleType(typeIndex, nullptr, &typeName);
    CopyToBuffer(typeName, buffer, length, false);
}

void RemoveTransitionByIndex(std::int32_t index) {
    // Later records move down one place: after removing index 2, the former index 3 answers at 2.
    // CalcTransitionEffect can still find a removed effect through its module's lookup.
    if (CTransitionManager* manager = g_manager.load()) manager->RemoveAt(index);
}

void RemoveTransitionById(std::int32_t id) {
    if (CTransitionManager* manager = g_manager.load()) manager->RemoveAt(manager->IndexOfId(id));
}

std::int32_t SaveTransitionConfig() {
    return 0;
}

std::int32_t RestoreTransitionConfig() {
    win::GuardedCall([] {
        // Rebuilds everything after index 0 from the modules, which brings removed transitions
        // back there and frees the old records.
        if (CTransitionManager* manager = g_manager.load()) manager->RegisterAllTransitions();
    });
    return 0;
}

std::int32_t CalcTransitionEffect(const TransitionFrames* frames, const TransitionParam* param,
                                  std::uint32_t position, std::uint32_t total) {
    return win::GuardedCall(0, [&] {
        CTransitionManager* manager = g_manager.load();
        if (!manager) {
            MorphisLog(u"Please Initialize Manager first...");
            return 0;
        }
        // May load a module on first use. For the plain cut, a total of 10 shows picture A at
        // positions 0 to 4 and B from 5 on.
        return manager->ComputeFrame(frames, param, position, total);
    });
}

}  // extern "C"
