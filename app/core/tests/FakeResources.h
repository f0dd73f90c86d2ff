// Small stand-ins for the resource library's objects, for the tests of the binding and of the
// resource classes: a root with an event source, managers of a given type, and resources. They
// live on the test's stack; their reference counts are only counted, so a test can see that
// every reference it handed out came back.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "asseta/Asseta.h"
#include "base/resource/ResourceInterfaces.h"
#include "win/comlite.h"

namespace coretest {

// An IID is sixteen bytes without padding, so comparing the raw memory is an exact comparison.
inline bool SameIid(REFIID a, REFIID b) {
    return std::memcmp(&a, &b, sizeof(IID)) == 0;
}

// Reference counting without ownership.
template <class Interface>
class Counted : public Interface {
public:
    // AddRef and Release return the new count, as COM callers expect, but reaching 0 deletes
    // nothing, since the object belongs to the test.
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    ULONG Release() override { return static_cast<ULONG>(--references); }
    // It starts at 0 because the test itself holds no counted reference: 0 at the end means
    // balanced calls, and a negative value means one Release too many.
    int references = 0;
};

class FakeThumbnail final : public Counted<IThumbnail> {
public:
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    INT IsEmpty() override { return empty ? 1 : 0; }
    HRESULT MakeFromSample(const MediaSample*) override { return E_FAIL; }
    HRESULT SetPath(LPCWSTR) override { return E_FAIL; }
    HRESULT SetFromBitmap(const BITMAPINFOHEADER*, const void*) override { return E_FAIL; }
    // Each call allocates a new string, which the caller has to free with SysFreeString.
    HRESULT GetPath(BSTR* out) override {
        *out = SysAllocString(path.c_str());
        return S_OK;
    }
    // The pointers lead into this object and are not copies, so the caller must not free them and
    // may use them only while the fake lives. `this->` is needed because the parameter hides the
    // member.
    HRESULT GetBitmap(BITMAPINFOHEADER** header, BYTE** bits) override {
        if (!givesBitmap) return E_FAIL;
        *header = &this->header;
        *bits = pixels;
        return S_OK;
    }
    HRESULT GetSize(INT*, INT*) override { return E_FAIL; }
    HRESULT SaveToFile(LPCWSTR) override { return E_FAIL; }

    bool empty = false;
    bool givesBitmap = true;
    std::u16string path = u"/thumbs/one.png";
    // One pixel by one at 32 bits takes 4 bytes, which is the image size given here and the length
    // of `pixels`; change them together.
    BITMAPINFOHEADER header{40, 1, 1, 1, 32, 0, 4, 0, 0, 0, 0};
    BYTE pixels[4] = {1, 2, 3, 4};
};

class FakeResource final : public Counted<IMoxResource> {
public:
    explicit FakeResource(std::u16string name = u"fake") : name(std::move(name)) {}
    HRESULT QueryInterface(REFIID iid, void** out) override {
        // The reference added here is the caller's to release; a refused interface leaves the
        // count alone and sets the pointer to null.
        if (SameIid(iid, IID_IUnknown) || SameIid(iid, IID_IMoxResource)) {
            *out = static_cast<IMoxResource*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT SetName(LPCWSTR) override { return E_FAIL; }
    HRESULT GetName(BSTR* out) override {
        *out = SysAllocString(name.c_str());
        return S_OK;
    }
    HRESULT GetType(INT* out) override {
        *out = type;
        return S_OK;
    }
    HRESULT GetThumbnail(IThumbnail** out) override {
        if (!hasThumbnail) return E_FAIL;
        // This counts on the thumbnail's own counter, not on the resource's, so a test has to
        // check the two separately.
        thumbnail.AddRef();
        *out = &thumbnail;
        return S_OK;
    }
    HRESULT CreateMediaStream(IMediaStream**, IMediaStream**) override { return E_FAIL; }

    std::u16string name;
    INT type = RESTYPE_IMAGE;
    bool hasThumbnail = true;
    FakeThumbnail thumbnail;
};

class FakeManager final : public Counted<IMoxResourceMgr> {
public:
    explicit FakeManager(INT type, int count = 2) : type(type) {
        // The names are "item0", "item1" and so on; the index becomes a single character, so
        // digits come out only for the first ten.
        for (int index = 0; index < count; ++index)
            resources.emplace_back(u"item" + std::u16string(1, char16_t(u'0' + index)));
    }
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (SameIid(iid, IID_IUnknown) || SameIid(iid, IID_IMoxResourceMgr)) {
            *out = static_cast<IMoxResourceMgr*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT Initialize(LPCWSTR) override { return S_OK; }
    HRESULT Clear() override { return S_OK; }
    HRESULT GetCount(INT* out) override {
        *out = static_cast<INT>(resources.size());
        return S_OK;
    }
    HRESULT GetResource(INT index, IMoxResource** out) override {
        // The two switches play different failures: `refuses` returns an error and leaves `out`
        // untouched, while `givesNothing` reports success with a null resource.
        if (refuses) return E_FAIL;
        if (givesNothing) {
            *out = nullptr;
            return S_OK;
        }
        // An index out of range, a negative one included, makes at() throw instead of returning an
        // error code.
        FakeResource& resource = resources.at(static_cast<std::size_t>(index));
        resource.AddRef();
        *out = &resource;
        return S_OK;
    }
    HRESULT GetType(INT* out) override {
        *out = type;
        return S_OK;
    }

    INT type;
    bool refuses = false;
    bool givesNothing = false;
    // GetResource hands out pointers into this vector, so it must not grow or shrink while one of
    // them is in use.
    std::vector<FakeResource> resources;
};

// A root over a list of managers, answering IEventHandle; it records its calls.
class FakeRoot final : public IMoxResourceLib, public IEventHandle {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        // The two interfaces are separate bases, so each answer needs its own cast. IUnknown is
        // answered with the IMoxResourceLib pointer, which keeps one identity for the object, and
        // both share one count.
        if (SameIid(iid, IID_IUnknown) || SameIid(iid, IID_IMoxResourceLib)) {
            *out = static_cast<IMoxResourceLib*>(this);
        } else if (SameIid(iid, IID_IEventHandle) && hasEvents) {
            *out = static_cast<IEventHandle*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    ULONG Release() override { return static_cast<ULONG>(--references); }
    HRESULT Initialize() override {
        calls += "initialize ";
        return S_OK;
    }
    HRESULT Finalize() override {
        calls += "finalize ";
        return S_OK;
    }
    HRESULT GetCount(INT* count) override {
        *count = static_cast<INT>(managers.size());
        return S_OK;
    }
    HRESULT GetManager(INT index, IMoxResourceMgr** out) override {
        IMoxResourceMgr* manager = managers.at(static_cast<std::size_t>(index));
        if (!manager) return E_FAIL;
        manager->AddRef();
        *out = manager;
        return S_OK;
    }
    HRESULT Add(IEventListener* listener) override {
        calls += "add ";
        // The listener is kept without AddRef, so it has to stay alive until it is removed.
        listeners.push_back(listener);
        return S_OK;
    }
    HRESULT Remove(IEventListener* listener) override {
        calls += "remove ";
        // This drops every equal entry, so a listener added twice is gone after one Remove;
        // removing an unknown one changes nothing and still succeeds.
        std::erase(listeners, listener);
        return S_OK;
    }

    int references = 0;
    bool hasEvents = true;
    // Each call appends its word and a space, so the order can be compared as one text, such as
    // "initialize add remove finalize ".
    std::string calls;
    std::vector<IMoxResourceMgr*> managers;  // null: a manager the root refuses
    std::vector<IEventListener*> listeners;
};

}  // namespace coretest
