/*
 * Finds effects by walking the effect manager's list and reads back the id and GUID text that name
 * one. FindEffect makes up to two passes, so an id match anywhere in the list wins over a GUID
 * match nearer its front.
 */
#include "Effects.h"

#include <functional>

#include "base/com/Bstr.h"
#include "fxomat/Fxomat.h"

namespace {

// The first entry of the manager's list that `matches`.
ComPtr<IEffectResource> FirstEffect(const std::function<bool(IEffectResource*)>& matches) {
    ComPtr<IMoxResourceMgr> manager;
    if (FAILED(CreateEffectMgrInstance(manager.PutVoid())) || !manager) return {};
    // Starts at 0 so that a GetCount that fails without setting it means an empty list.
    INT count = 0;
    manager->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> resource;
        ComPtr<IEffectResource> effect;
        // An entry that cannot be fetched or is no effect is passed over; the search goes on.
        if (SUCCEEDED(manager->GetResource(index, resource.Put())) &&
            SUCCEEDED(resource.As(IID_IEffectResource, effect)) && matches(effect.Get()))
            return effect;
    }
    return {};
}

}  // namespace

ComPtr<IEffectResource> FindEffect(INT id, const std::u16string& guid) {
    ComPtr<IEffectResource> found = FirstEffect([&](IEffectResource* effect) {
        INT own = 0;
        return SUCCEEDED(effect->GetEffectId(&own)) && own == id;
    });
    // Without the empty test, an effect whose own GUID text is empty would match.
    if (found || guid.empty()) return found;
    return FirstEffect([&](IEffectResource* effect) {
        Bstr own;
        return SUCCEEDED(effect->GetEffectGuid(own.Put())) && own.View() == guid;
    });
}

bool NameEffect(IEffectResource* effect, INT& id, std::u16string& guid) {
    Bstr text;
    // On false the id may already have been overwritten; the GUID text has not.
    if (FAILED(effect->GetEffectId(&id)) || FAILED(effect->GetEffectGuid(text.Put()))) return false;
    guid = text.Text();
    return true;
}
