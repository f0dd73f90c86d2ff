// The sub-picture behind each picture and video clip: made by the sub-picture manager that the
// resource library root holds, over the clip's media file; described in timeline files by its
// text form, copied for clones through that text, and refreshed. These call the sub-picture
// library: never under the engine's lock.
#pragma once

#include <string>

#include "ClipSettings.h"

// A new sub-picture over settings.media with the size ratio (1, 1); it and the source's size go
// into the settings.
HRESULT MakeSubPicture(ClipSettings& settings);

// Replaces the settings' sub-picture by a new one over the same media loaded from the old one's
// description.
HRESULT CopySubPicture(ClipSettings& settings);

// The sub-picture's description (its ISerialize::Save text).
HRESULT DescribeSubPicture(ISubPicResource* subPicture, std::u16string& description);

// Loads a description into the sub-picture; on failure it stays as it was.
HRESULT LoadSubPicture(ISubPicResource* subPicture, const std::u16string& description);

// Drops what the sub-picture made from its source (after the clip's settings changed).
HRESULT RefreshSubPicture(const ClipSettings& settings);
