// CListener: an event listener that only counts the events it receives. The service adds one to
// the engine while a template's timeline loads: any event (a missing media file) fails the load.
#pragma once

#include "base/com/BaseObject.h"
#include "base/resource/ResourceInterfaces.h"

class CListener final : public IEventListener, public CBaseObject {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        return AnswerQueryInterface(iid, out, {{IID_IEventListener, this}});
    }
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT OnEvent(IEventHandle*, EventRecord*) override {
        ++m_count;
        return S_OK;
    }

    INT Count() const { return m_count; }

private:
    ~CListener() override = default;

    INT m_count = 0;
};
