// A module with a class factory for ClassLoaderTest: it makes one class, whose object answers
// IProbeValue with 42 and whose outer object must be null.
#include "ClassLoaderProbe.h"

#include <new>

#include "base/com/BaseObject.h"
#include "base/com/Guid.h"
#include "base/resource/ClassLoader.h"

namespace {

// IProbeValue declares the reference calls and CBaseObject does the counting, so the overrides
// forward from one to the other.
class CProbeObj : public IProbeValue, public CBaseObject {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        return AnswerQueryInterface(iid, out, {{IID_IProbeValue, static_cast<IProbeValue*>(this)}});
    }
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    INT GetValue() override { return 42; }
};

class CProbeFactory : public IClassFactory, public CBaseObject {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        return AnswerQueryInterface(iid, out,
                                    {{IID_IClassFactory, static_cast<IClassFactory*>(this)}});
    }
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        // Aggregation is not supported; ClassLoaderTest checks that this result reaches the caller
        // unchanged.
        if (outer) return E_INVALIDARG;
        auto* object = new (std::nothrow) CProbeObj;
        if (!object) return E_OUTOFMEMORY;
        // This reference covers the query. On success the caller's own reference outlives the
        // Release below; on failure that Release drops the last one and no object is left behind.
        object->AddRef();
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    // Nothing is counted here, so a lock does not hold the module in memory.
    HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

// C linkage and default visibility export the function under its plain name, so it can be looked
// up by name in the loaded module.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid,
                                                                            REFIID iid,
                                                                            void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The output is already null here, so a refused class leaves no stale pointer.
    if (!IsSameGuid(clsid, CLSID_ClassLoaderProbe)) return PROBE_CLASS_NOT_AVAILABLE;
    auto* factory = new (std::nothrow) CProbeFactory;
    if (!factory) return E_OUTOFMEMORY;
    // Same temporary reference as in CreateInstance: an unsupported iid frees the factory again.
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}
