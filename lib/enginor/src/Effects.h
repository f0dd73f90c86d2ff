// The clips' effects: entries of the effect manager, named in timeline files by their id and GUID
// text. These call the effect library: never under the engine's lock.
#pragma once

#include <string>

#include "base/com/ComPtr.h"
#include "fxomat/EffectInterfaces.h"

// The effect manager's entry with the id, else the one with the GUID text; none when neither.
ComPtr<IEffectResource> FindEffect(INT id, const std::u16string& guid);

// The id and GUID text of an effect; false when it cannot give them.
bool NameEffect(IEffectResource* effect, INT& id, std::u16string& guid);
