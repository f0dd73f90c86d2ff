/*
 * Checks the delivery rules of CEventListenerList: order, repeated listeners, stopping once an
 * event is handled, removal during delivery and refusal of null. In the delivery tests the
 * listeners append "name:code" to one shared vector, so a single comparison shows both who was
 * called and in which order. The m_onEvent hook lets a test change the list in the middle of
 * Raise.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/resource/EventListenerList.h"

namespace {

// A listener on the stack (sources take no references) that records what it hears.
class RecordingListener : public IEventListener {
public:
    RecordingListener(std::vector<std::string>* heard, std::string name, bool handles = false)
        : m_heard(heard), m_name(std::move(name)), m_handles(handles) {}
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Constant counts: no Release can destroy an object that lives on the stack.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnEvent(IEventHandle*, EventRecord* record) override {
        m_heard->push_back(m_name + ":" + std::to_string(record->code));
        // An empty std::function throws when called, hence the test.
        if (m_onEvent) m_onEvent();
        // Raise tests only for non-zero, so -1 counts as handled.
        if (m_handles) record->handled = -1;
        return E_FAIL;  // results are not looked at
    }
    std::function<void()> m_onEvent;

private:
    std::vector<std::string>* m_heard;
    std::string m_name;
    bool m_handles;
};

}  // namespace

TEST(CEventListenerList, DeliversInOrderAndTwiceToATwiceAddedListener) {
    std::vector<std::string> heard;
    RecordingListener a(&heard, "a"), b(&heard, "b");
    CEventListenerList list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&a);
    list.Raise(nullptr, EVENT_MEDIA_FILE_MISSING, 0, u"/x.jpg");
    EXPECT_EQ(heard, (std::vector<std::string>{"a:65537", "b:65537", "a:65537"}));

    heard.clear();
    // One call drops both entries of a, because Remove erases every equal pointer; only b hears
    // the next event.
    EXPECT_EQ(list.Remove(&a), S_OK);
    EXPECT_EQ(list.Remove(&a), S_OK);  // not there any more: still fine
    list.Raise(nullptr, 1, 0, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"b:1"}));
}

TEST(CEventListenerList, HandledFlagStopsDelivery) {
    std::vector<std::string> heard;
    RecordingListener first(&heard, "first", true), second(&heard, "second");
    CEventListenerList list;
    list.Add(&first);
    list.Add(&second);
    list.Raise(nullptr, 5, 0, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"first:5"}));
}

TEST(CEventListenerList, ListenerRemovedDuringDeliveryIsNotCalled) {
    std::vector<std::string> heard;
    RecordingListener first(&heard, "first"), second(&heard, "second");
    CEventListenerList list;
    // Raise walks a copy that still holds second, but looks each listener up in the live list
    // before calling it, so this removal takes effect within the same delivery.
    first.m_onEvent = [&] { list.Remove(&second); };
    list.Add(&first);
    list.Add(&second);
    list.Raise(nullptr, 5, 0, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"first:5"}));
}

TEST(CEventListenerList, NullListenerIsRefused) {
    CEventListenerList list;
    EXPECT_EQ(list.Add(nullptr), E_FAIL);
    // Null fails, although removing a listener that is not in the list succeeds.
    EXPECT_EQ(list.Remove(nullptr), E_FAIL);
}
