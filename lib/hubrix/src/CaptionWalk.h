// Walking the titles of a caption as the template change does: title k of a caption is its k-th
// title item (the first, then each next one), and its text is that of title 0 of the item's
// title manager.
//
// The caption library's walk releases what its in/out argument held, so every step starts from a
// fresh null pointer, the current item is never passed as its own in/out, and a walk stops at the
// first failure. Title managers are released after each use; a title is borrowed from its manager
// (no reference), and a title manager answers 1 for success and 0 for failure.
#pragma once

#include <string>

#include "base/com/ComPtr.h"
#include "enginor/EngineInterfaces.h"
#include "glyphos/TitleInterfaces.h"
#include "scrivel/CaptionInterfaces.h"

class CaptionWalk {
public:
    explicit CaptionWalk(ICaptionResource* caption) : m_caption(caption) {}

    // Steps to the first title item, then to each next one; false after the last or at the first
    // failure, and every later call is false too.
    bool Next();
    IMoxTitle* Current() const { return m_current.Get(); }

private:
    ComPtr<ICaptionResource> m_caption;
    ComPtr<IMoxTitle> m_current;
    bool m_ended = false;
};

// The caption of a caption clip (its resource); null for any other clip.
ComPtr<ICaptionResource> CaptionOfClip(IClip* clip);
// The text of the item's title 0; empty when it has none or no text.
std::u16string TitleText(IMoxTitle* item);
// Sets the whole text of the item's title 0; false when it has no title.
bool SetTitleText(IMoxTitle* item, const std::u16string& text);

// Title 0 of the item's title manager, borrowed while the caller holds `manager`; null when the
// item has no manager or the manager no title.
ITitle* FirstTitle(IMoxTitle* item, ComPtr<ITitleManager>& manager);
