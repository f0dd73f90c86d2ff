// The captions of clips: clones, the caption manager of the resource library root, and captions
// rebuilt from a timeline file (a description, or a template named by GUID with its titles'
// texts). Every function calls the caption library: never under the engine's lock.
#pragma once

#include <string>
#include <string_view>

#include "base/com/ComPtr.h"
#include "scrivel/CaptionInterfaces.h"

// A clone of the caption; the clone's code when it cannot be made (E_FAIL for none).
HRESULT CloneCaption(ICaptionResource* caption, ComPtr<ICaptionResource>& copy);

// The caption manager the resource library root holds, as the project bridge finds it: the first
// manager of type 2. None when the root holds none (it was not initialised).
ComPtr<IScrivel> CaptionManager();

// A caption from its description (the CaptionResource element): a clone of the manager's first
// template with its title items removed, which then loads the description.
HRESULT CaptionFromDescription(const std::u16string& description,
                               ComPtr<ICaptionResource>& caption);

// A clone of the manager's template with that GUID text; E_FAIL when none has it.
HRESULT CaptionFromTemplate(std::u16string_view guid, ComPtr<ICaptionResource>& caption);

// Sets the text of title `index` (the index-th title item's first title); false when the caption
// has no such title.
bool SetTitleText(ICaptionResource* caption, int index, const std::u16string& text);

// The caption's description (its ISerialize::Save text).
HRESULT DescribeCaption(ICaptionResource* caption, std::u16string& description);
