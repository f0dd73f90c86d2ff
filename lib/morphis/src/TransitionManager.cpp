#include "TransitionManager.h"

#include <dlfcn.h>

#include <algorithm>
#include <iterator>
#include <new>

#include "MorphisLog.h"
#include "base/com/FixedText.h"
#include "base/com/ModuleLoader.h"
#include "transitionkit/Picture.h"
#include "win/codepage.h"

namespace {

// The module files Morphis looks for, in this order. The list keeps the name of a module the
// manager does not accept ("Mergit.so"): only the names below become modules.
constexpr const char16_t* kModuleList[] = {u"Blendor.so", u"Glidor.so", u"Cubix.so", u"Mergit.so"};

struct AcceptedModule {
    const char16_t* fileName;
    const char16_t* typeName;
    std::int32_t baseId;
};
constexpr AcceptedModule kAcceptedModules[] = {
    {u"Blendor.so", u"Alpha", 0},
    {u"Glidor.so", u"Slide", 300},
    {u"Cubix.so", u"D3D", 600},
};

const AcceptedModule* FindAccepted(std::u16string_view fileName) {
    for (const AcceptedModule& accepted : kAcceptedModules) {
        if (fileName == accepted.fileName) return &accepted;
    }
    return nullptr;
}

// The plain cut: a copy of the source when it has the output's width, height and stride.
std::int32_t CopyPicture(const TransitionImage& from, const TransitionImage& to) {
    if (from.width != to.width || from.height != to.height || from.stride != to.stride) return 0;
    return transitionkit::CopyRows(from, to) ? 1 : 0;
}

}  // namespace

CTransitionManager::CTransitionManager(std::string moduleFolder)
    : m_moduleFolder(std::move(moduleFolder)) {
    auto none = std::make_unique<TransitionInfo>();
    StoreFixedText(u"None", none->name, kTransitionNameLength);
    none->id = kTransitionNoneId;
    m_records.reserve(kMaxTransitions);
    m_records.push_back(std::move(none));
}

CTransitionManager::~CTransitionManager() {
    // Modules are opened with RTLD_NODELETE: closing the handle never unmaps code that a record
    // handed out earlier may still point into.
    for (const auto& module : m_modules) {
        if (module->handle) ::dlclose(module->handle);
    }
}

void CTransitionManager::ReadModuleList() {
    if (m_moduleListRead) return;
    m_moduleListRead = true;
    for (const char16_t* fileName : kModuleList) {
        const AcceptedModule* accepted = FindAccepted(fileName);
        if (!accepted || m_modules.size() >= kMaxModules) continue;
        auto module = std::make_unique<Module>();
        module->fileName = fileName;
        module->baseId = accepted->baseId;
        StoreFixedText(accepted->typeName, module->info.typeName, kTransitionNameLength);
        m_modules.push_back(std::move(module));
    }
}

void CTransitionManager::RegisterAllTransitions() {
    // Whatever stands at index 0 stays (normally "None"); a table emptied by removals starts the
    // module transitions at index 0.
    if (m_records.size() > 1) m_records.resize(1);
    for (const auto& module : m_modules) {
        if (!module->handle && !LoadAndRegister(*module)) continue;
        if (module->info.enumerator) module->info.enumerator(&AddTransition, this);
    }
}

TransitionInfo* CTransitionManager::Record(std::int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return m_records[static_cast<std::size_t>(index)].get();
}

std::int32_t CTransitionManager::IndexOfId(std::int32_t id) const {
    for (std::int32_t index = 0; index < Count(); ++index) {
        if (m_records[static_cast<std::size_t>(index)]->id == id) return index;
    }
    return -1;
}

void CTransitionManager::RemoveAt(std::int32_t index) {
    if (index < 0 || index >= Count()) return;
    m_records.erase(m_records.begin() + index);
}

std::int32_t CTransitionManager::ModuleCount() const {
    return m_moduleListRead ? static_cast<std::int32_t>(m_modules.size()) : -1;
}

bool CTransitionManager::ModuleType(std::int32_t typeIndex, std::int32_t* baseId,
                                    const char16_t** typeName) const {
    if (typeIndex < 0 || typeIndex >= static_cast<std::int32_t>(m_modules.size())) return false;
    const Module& module = *m_modules[static_cast<std::size_t>(typeIndex)];
    if (baseId) *baseId = module.baseId;
    if (typeName) *typeName = module.info.typeName;
    return true;
}

std::int32_t CTransitionManager::ComputeFrame(const TransitionFrames* frames,
                                              const TransitionParam* param, std::uint32_t position,
                                              std::uint32_t total) {
    if (!frames || !param || !frames->a.pixels || !frames->b.pixels || !frames->output.pixels) {
        MorphisLog(u"Error parameter....");
        return 0;
    }
    if (param->id == kTransitionNoneId) {
        return CopyPicture(position < total / 2 ? frames->a : frames->b, frames->output);
    }
    const TransitionEffectFn effect = LookUpEffect(param->id);
    return effect ? effect(frames, param, position, total) : 0;
}

std::int32_t CTransitionManager::AddTransition(const TransitionInfo* info, void* context) {
    if (!info || !context) return 0;
    auto* manager = static_cast<CTransitionManager*>(context);
    if (manager->Count() >= kMaxTransitions) return 0;
    auto* record = new (std::nothrow) TransitionInfo(*info);
    if (!record) return 0;
    // A name the module left unterminated is cut (never between the halves of a surrogate pair),
    // so readers of the record never run past it.
    StoreFixedText(FixedTextView(info->name, kTransitionNameLength), record->name,
                   kTransitionNameLength);
    manager->m_records.emplace_back(record);  // capacity was reserved: no reallocation
    return 1;
}

bool CTransitionManager::LoadAndRegister(Module& module) const {
    // Without a folder of its own the manager loads nothing (a bare file name would be a path
    // from the root).
    if (m_moduleFolder.empty()) return false;
    std::string ignored;  // Morphis's lines name the module, not the loader's reason
    void* handle = LoadModule(m_moduleFolder + "/" + win::Utf16ToUtf8(module.fileName), ignored);
    if (!handle) return false;
    auto* registerTransition =
        reinterpret_cast<RegisterTransitionFn>(::dlsym(handle, "RegisterTransition"));
    if (!registerTransition || registerTransition(&module.info, &MorphisLog) == 0) {
        // A refused registration leaves nothing of the module behind to be called later.
        module.info.enumerator = nullptr;
        module.info.lookup = nullptr;
        ::dlclose(handle);
        return false;
    }
    module.handle = handle;
    return true;
}

CTransitionManager::Module* CTransitionManager::ModuleOfId(std::int32_t id) const {
    for (const auto& module : m_modules) {
        const auto offset =
            static_cast<std::uint32_t>(id) - static_cast<std::uint32_t>(module->baseId);
        if (offset < static_cast<std::uint32_t>(kTransitionIdsPerModule)) return module.get();
    }
    return nullptr;
}

TransitionEffectFn CTransitionManager::LookUpEffect(std::int32_t id) {
    const TransitionInfo* record = Record(IndexOfId(id));
    if (record && record->effect) return record->effect;
    Module* module = ModuleOfId(id);
    if (!module) {
        MorphisLog(u"Error ID(%u)...", static_cast<std::uint32_t>(id));
        return nullptr;
    }
    if (!module->handle && !LoadAndRegister(*module)) {
        MorphisLog(u"Failed to Load module(%ls)", module->fileName.c_str());
        return nullptr;
    }
    if (!module->info.lookup) {
        MorphisLog(u"Error Transition Module....");
        return nullptr;
    }
    return module->info.lookup(id);
}
