// Event handlers as the VCL has them: a method of an object (its "code" and its "data"). Two
// handlers are equal when both the member function and the object are, which is how event lists
// find a handler again to remove it.
//
//   TNotifyEvent onClick(this, &TMainForm::ButtonClick);
//   if (onClick) onClick(sender);
//
// TMethod is the untyped pair, for lists that hold handlers of any signature; a typed handler
// gives its TMethod with Method() and is made from one with FromMethod (the caller knows the
// signature, as with the VCL's TMethod casts).
#pragma once

#include <array>
#include <cstring>
#include <utility>

class TObject;

struct TMethod {
    // The member function pointer's bits (two machine words in the C++ ABI).
    std::array<unsigned char, 2 * sizeof(void*)> Code{};
    void* Data = nullptr;
    // The typed caller made with the handler, kept as a plain function pointer (converting
    // between function pointer types and back is exact); not part of the identity.
    void (*Invoker)() = nullptr;

    bool Assigned() const { return Invoker != nullptr; }
    friend bool operator==(const TMethod& a, const TMethod& b) {
        return a.Data == b.Data && a.Code == b.Code;
    }
};

template <class Signature>
class TMethodEvent;

template <class Result, class... Arguments>
class TMethodEvent<Result(Arguments...)> {
public:
    TMethodEvent() = default;
    TMethodEvent(std::nullptr_t) {}

    // `object` may be of a class derived from the member's class.
    template <class Object, class Class, class Member>
    TMethodEvent(Object* object, Member Class::*member) {
        using Pointer = Result (Class::*)(Arguments...);
        const Pointer pointer = member;
        static_assert(sizeof(Pointer) <= sizeof(m_method.Code));
        std::memcpy(m_method.Code.data(), &pointer, sizeof(Pointer));
        m_method.Data = static_cast<Class*>(object);
        m_method.Invoker = reinterpret_cast<void (*)()>(&Invoke<Class>);
    }

    static TMethodEvent FromMethod(const TMethod& method) {
        TMethodEvent event;
        event.m_method = method;
        return event;
    }

    const TMethod& Method() const { return m_method; }
    explicit operator bool() const { return m_method.Assigned(); }
    friend bool operator==(const TMethodEvent& a, const TMethodEvent& b) {
        return a.m_method == b.m_method;
    }

    Result operator()(Arguments... arguments) const {
        const auto invoker = reinterpret_cast<Caller>(m_method.Invoker);
        return invoker(m_method, std::forward<Arguments>(arguments)...);
    }

private:
    using Caller = Result (*)(const TMethod&, Arguments...);

    template <class Class>
    static Result Invoke(const TMethod& method, Arguments... arguments) {
        using Pointer = Result (Class::*)(Arguments...);
        Pointer pointer;
        std::memcpy(&pointer, method.Code.data(), sizeof(Pointer));
        return (static_cast<Class*>(method.Data)->*pointer)(std::forward<Arguments>(arguments)...);
    }

    TMethod m_method;
};

// procedure (Sender: TObject) of object
using TNotifyEvent = TMethodEvent<void(TObject*)>;
