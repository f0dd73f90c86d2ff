// CCheckEncParams: the factory's parameter check, ICheckEncParams over CorrectEncParams.
#pragma once

#include "base/com/Unknown.h"
#include "factorion/ConverterInterfaces.h"

// Adds ICheckEncParams to the interfaces CUnknown answers, and declares no fields, so a Check call
// keeps nothing here for the next.
class CCheckEncParams final : public scombase::CUnknown, public ICheckEncParams {
public:
    CCheckEncParams() : CUnknown(nullptr) {}

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT Check(TEncParams* params) override;
};
