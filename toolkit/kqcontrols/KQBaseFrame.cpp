/*
 * Sets up a page in a fixed sequence and ties its place in a shared window list to the life of its
 * window. AfterConstruction runs the base setup, then translation, the hooks and parenting, while
 * CreateWnd and DestroyWnd add and remove the handle. A language message then translates the page
 * again.
 */
#include "kqcontrols/KQBaseFrame.h"

#include <algorithm>

#include "kqcontrols/KQLabel.h"
#include "kqcontrols/LanguageMgr.h"

std::vector<HWND>& RegisteredWindows() {
    static std::vector<HWND> windows;
    return windows;
}

void MakeLabelsTransparent(TComponent* owner) {
    for (std::int32_t i = 0; i < owner->ComponentCount(); ++i) {
        if (auto* label = dynamic_cast<TKQLabel*>(owner->Components(i)))
            label->SetTransparent(true);
    }
}

TfraBase::TfraBase(TComponent* owner) : TSkinFrame(owner) {}

TfraBase::~TfraBase() {
    // Virtual calls made after this destructor ends no longer reach TfraBase::DestroyWnd, which
    // takes the handle out of the list.
    DestroyHandle();
}

void TfraBase::AfterConstruction() {
    if (m_constructed) return;
    // Set before the work starts, so a nested call returns at once.
    m_constructed = true;
    TSkinFrame::AfterConstruction();
    SetParentBackground(true);
    MakeLabelsTransparent(this);
    TranslateFrame(this);
    PrepareFrame();
    if (auto* parent = dynamic_cast<TWinControl*>(Owner())) SetParent(parent);
    InitFrame();
}

void TfraBase::InitFrame() {}

void TfraBase::PrepareFrame() {}

void TfraBase::FrameShow() {}

void TfraBase::CreateWnd() {
    TSkinFrame::CreateWnd();
    TranslateFrame(this);
    m_registered = Handle();
    RegisteredWindows().push_back(m_registered);
}

void TfraBase::DestroyWnd() {
    std::erase(RegisteredWindows(), m_registered);
    m_registered = nullptr;
    TSkinFrame::DestroyWnd();
}

void TfraBase::WMLanguageChanged(TMessage& message) {
    if (message.WParam == 0) TranslateFrame(this);
}

void TfraBase::CMShowingChanged(TMessage& message) {
    TSkinFrame::Dispatch(message);
    if (Showing()) FrameShow();
}
