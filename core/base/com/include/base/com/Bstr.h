// Bstr: one BSTR, freed when the holder goes. Interface operations that hand out text fill a
// caller's BSTR*; the caller passes Put() and reads the text as a string view.
//
//   Bstr name;
//   if (SUCCEEDED(resource->GetName(name.Put()))) Use(name.View());
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "win/comlite.h"

class Bstr {
public:
    Bstr() noexcept = default;
    // A new BSTR holding `text`; empty (Get() null) when the memory could not be had.
    explicit Bstr(std::u16string_view text) noexcept
        : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(Bstr&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
    Bstr& operator=(Bstr&& other) noexcept {
        std::swap(m_text, other.m_text);
        return *this;
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(m_text); }

    // The holder as an out-parameter: frees what it held and lets the callee fill it.
    BSTR* Put() noexcept {
        SysFreeString(std::exchange(m_text, nullptr));
        return &m_text;
    }
    // Takes over a BSTR the caller owns.
    void Attach(BSTR text) noexcept { SysFreeString(std::exchange(m_text, text)); }
    // Gives up the BSTR without freeing it: the caller owns it now.
    [[nodiscard]] BSTR Detach() noexcept { return std::exchange(m_text, nullptr); }

    BSTR Get() const noexcept { return m_text; }
    // The text, embedded zeros included; empty for no BSTR.
    std::u16string_view View() const noexcept { return {m_text, SysStringLen(m_text)}; }
    std::u16string Text() const { return std::u16string(View()); }
    explicit operator bool() const noexcept { return m_text != nullptr; }

private:
    BSTR m_text = nullptr;
};
