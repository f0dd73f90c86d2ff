/*
 * Steps through a caption's title items and reads or sets the text of each item's first title.
 * CaptionOfClip gives the caption to walk, and the item from Current() goes to TitleText or
 * SetTitleText, which both reach the title through FirstTitle.
 */
#include "CaptionWalk.h"

bool CaptionWalk::Next() {
    if (m_ended || !m_caption) return false;
    ComPtr<IMoxTitle> next;
    const HRESULT hr = m_current ? m_caption->GetNextTitleItem(m_current.Get(), next.Put())
                                 : m_caption->GetFirstTitleItem(next.Put());
    if (FAILED(hr) || !next) {
        // The flag is needed beside the reset: with a null m_current alone, the next call would
        // start over at the first item.
        m_ended = true;
        m_current.Reset();
        return false;
    }
    m_current = next;
    return true;
}

ComPtr<ICaptionResource> CaptionOfClip(IClip* clip) {
    ComPtr<IMoxResource> resource;
    ComPtr<ICaptionResource> caption;
    if (clip && clip->GetMediaType() == CLIP_CAPTION &&
        SUCCEEDED(clip->GetResource(resource.Put())) && resource)
        resource.As(IID_ICaptionResource, caption);
    return caption;
}

ITitle* FirstTitle(IMoxTitle* item, ComPtr<ITitleManager>& manager) {
    manager.Reset();
    ITitle* title = nullptr;
    if (!item || FAILED(item->GetTitleManager(manager.Put())) || !manager ||
        manager->GetTitle(0, &title) == 0)
        return nullptr;
    return title;
}

std::u16string TitleText(IMoxTitle* item) {
    // Declared out here so that the borrowed title stays valid until its text is copied.
    ComPtr<ITitleManager> manager;
    ITitle* title = FirstTitle(item, manager);
    const WCHAR* text = title ? title->GetText() : nullptr;
    return text ? std::u16string(text) : std::u16string();
}

bool SetTitleText(IMoxTitle* item, const std::u16string& text) {
    ComPtr<ITitleManager> manager;
    ITitle* title = FirstTitle(item, manager);
    return title && title->SetText(text.c_str()) != 0;
}
