// A module's catalogue: one static table of its transitions, from which the enumerator, the lookup
// and the module's one export, RegisterTransition, are generated.
//
//   constexpr CatalogueEntry kTransitions[] = {
//       {0, u"Cross-Fade", 0, 0, &EffectOf<CrossFade>},
//       ...
//   };
//   TRANSITION_MODULE_EXPORTS(kTransitions)
#pragma once

#include <cstdint>

#include "base/com/FixedText.h"
#include "morphis/TransitionRecords.h"

#define TRANSITION_MODULE_API __attribute__((visibility("default")))

namespace transitionkit {

struct CatalogueEntry {
    std::int32_t id;
    const char16_t* name;  // at most 63 characters
    std::int32_t param1;
    std::int32_t param2;
    TransitionEffectFn effect;
};

template <const auto& kTable>
struct Catalogue {
    static void Enumerate(TransitionAddFn add, void* context) {
        if (!add) return;
        for (const CatalogueEntry& entry : kTable) {
            TransitionInfo info{};
            StoreFixedText(entry.name, info.name, kTransitionNameLength);
            info.id = entry.id;
            info.param1 = entry.param1;
            info.param2 = entry.param2;
            info.effect = entry.effect;
            add(&info, context);
        }
    }

    static TransitionEffectFn Lookup(std::int32_t id) {
        for (const CatalogueEntry& entry : kTable) {
            if (entry.id == id) return entry.effect;
        }
        return nullptr;
    }

    static std::int32_t Register(TransitionModuleInfo* info) {
        if (!info) return 0;
        info->enumerator = &Enumerate;
        info->lookup = &Lookup;
        return 1;
    }
};

}  // namespace transitionkit

// Defines a module's export over its static table. The module does not log, so the log function
// it is given goes unused.
#define TRANSITION_MODULE_EXPORTS(table)                                                         \
    extern "C" TRANSITION_MODULE_API std::int32_t RegisterTransition(TransitionModuleInfo* info, \
                                                                     TransitionModuleLogFn) {    \
        return transitionkit::Catalogue<table>::Register(info);                                  \
    }
