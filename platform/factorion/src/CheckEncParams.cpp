/*
 * Exposes CorrectEncParams through COM, answering S_FALSE when it returns true and S_OK when it
 * returns false.
 */
#include "CheckEncParams.h"

#include "EncParamCheck.h"
#include "base/com/Guid.h"
#include "win/guard.h"

HRESULT CCheckEncParams::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_ICheckEncParams))
        return HandOutInterface(static_cast<ICheckEncParams*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CCheckEncParams::Check(TEncParams* params) {
    if (!params) return E_POINTER;
    // Both answers are success codes, so callers must compare them, not use SUCCEEDED.
    return win::GuardedCall(E_FAIL, [&] { return CorrectEncParams(*params) ? S_FALSE : S_OK; });
}
