// The transition manager behind Morphis's exports: the table of transitions (the plain cut "None"
// first, then what the modules register) and the table of modules, and the computation of one
// transition frame. The exports own the one current manager; the preview window renders through
// ComputeFrame with the manager it was given.
//
// The manager owns every record of its table (each in its own allocation, so a pointer handed out
// for one record stays valid while other records are removed) and the handles of the modules it
// loaded. It has no lock: one thread changes it while no other computes frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "morphis/TransitionRecords.h"

class CTransitionManager {
public:
    static constexpr std::int32_t kMaxTransitions = 10000;  // "None" included
    static constexpr std::int32_t kMaxModules = 50;

    // `moduleFolder`: the absolute path of the folder the modules are loaded from.
    explicit CTransitionManager(std::string moduleFolder);
    ~CTransitionManager();
    CTransitionManager(const CTransitionManager&) = delete;
    CTransitionManager& operator=(const CTransitionManager&) = delete;

    // Makes a module slot for each accepted name of the module list, once.
    void ReadModuleList();
    // Empties the table after index 0 and lets every module add its transitions again.
    void RegisterAllTransitions();

    std::int32_t Count() const { return static_cast<std::int32_t>(m_records.size()); }
    // The record at `index`, or null outside 0..Count()-1.
    TransitionInfo* Record(std::int32_t index) const;
    // The index of the first record with `id`, or -1.
    std::int32_t IndexOfId(std::int32_t id) const;
    void RemoveAt(std::int32_t index);

    // -1 until the module list has been read, then the number of accepted modules.
    std::int32_t ModuleCount() const;
    // Base ID and type name of module `typeIndex`; false outside 0..ModuleCount()-1.
    bool ModuleType(std::int32_t typeIndex, std::int32_t* baseId, const char16_t** typeName) const;

    // One frame of the transition `param` selects (plain cut or a module's effect); the effect's
    // result, or 0 when the arguments are unusable or no effect is found.
    std::int32_t ComputeFrame(const TransitionFrames* frames, const TransitionParam* param,
                              std::uint32_t position, std::uint32_t total);

    // Morphis's add function, handed to the module enumerators with the manager as context.
    static std::int32_t AddTransition(const TransitionInfo* info, void* context);

private:
    struct Module {
        std::u16string fileName;
        std::int32_t baseId = 0;
        void* handle = nullptr;  // null while not loaded
        TransitionModuleInfo info{};
    };

    // Loads the module through LoadModule (base/com/ModuleLoader.h), which refuses code other
    // users could have changed, and lets it register; false leaves the module unloaded.
    bool LoadAndRegister(Module& module) const;
    Module* ModuleOfId(std::int32_t id) const;
    TransitionEffectFn LookUpEffect(std::int32_t id);

    std::string m_moduleFolder;
    std::vector<std::unique_ptr<TransitionInfo>> m_records;
    std::vector<std::unique_ptr<Module>> m_modules;
    bool m_moduleListRead = false;
};

// The manager the exports work on: null before InitMorphis and after DeInitMorphis.
CTransitionManager* CurrentTransitionManager();
