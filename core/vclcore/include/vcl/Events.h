// Event handlers that form files name: a form class publishes its handler methods in one table,
// and the property index binds an event property (a TMethodEvent) to the handler of the given
// name on the form being loaded, checking that the method's signature is the event's.
//
//   // in the form's .cpp, handlers public:
//   PUBLISH_HANDLERS(TfrmMain, PUBLISHED_HANDLER(btnOkClick), PUBLISHED_HANDLER(FormCreate));
//
// A form sees the handlers its own class and its ancestors publish; names compare ASCII letters
// without case. Tables are registered during static initialisation and never change afterwards.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <deque>
#include <type_traits>

#include "vcl/Method.h"

struct THandlerEntry {
    const char* Name = nullptr;
    // The TMethodEvent type whose signature the method has.
    QMetaType EventType;
    // The method bound to `root` (an instance of the publishing class), as that event type.
    QVariant (*Bind)(QObject* root) = nullptr;
};

template <class Member>
struct THandlerTraits;

template <class Result, class Class, class... Arguments>
struct THandlerTraits<Result (Class::*)(Arguments...)> {
    using Event = TMethodEvent<Result(Arguments...)>;
};

template <class Form, auto Method>
THandlerEntry PublishedHandler(const char* name) {
    using Event = typename THandlerTraits<decltype(Method)>::Event;
    static_assert(std::is_standard_layout_v<Event>, "an event holds exactly one TMethod");
    return THandlerEntry{name, QMetaType::fromType<Event>(), [](QObject* root) {
                             return QVariant::fromValue(Event(static_cast<Form*>(root), Method));
                         }};
}

class THandlerTableRegistration {
public:
    THandlerTableRegistration(const QMetaObject* formClass, std::deque<THandlerEntry> handlers);
};

#define VCL_HANDLER_TABLE_NAME2(line) publishedHandlers##line
#define VCL_HANDLER_TABLE_NAME(line) VCL_HANDLER_TABLE_NAME2(line)
#define PUBLISH_HANDLERS(Form, ...)                                          \
    static const THandlerTableRegistration VCL_HANDLER_TABLE_NAME(__LINE__)( \
        &Form::staticMetaObject, [] {                                        \
            using PublishedForm = Form;                                      \
            return std::deque<THandlerEntry>{__VA_ARGS__};                   \
        }())
#define PUBLISHED_HANDLER(method) PublishedHandler<PublishedForm, &PublishedForm::method>(#method)

// The handler of that name published by the class or its ancestors, or null.
const THandlerEntry* FindHandler(const QMetaObject* formClass, const QString& name);
// The name of the handler published for root's class that `event` calls on `root`; empty when
// the event is unassigned or calls something else.
QString HandlerName(QObject* root, const TMethod& event);

// Whether a metatype is a TMethodEvent, and the method an event value holds.
bool IsEventType(QMetaType type);
const TMethod& EventMethod(const QVariant& event);
