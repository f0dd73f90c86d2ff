// A template's preview video as a media-file resource, made by the process-wide media-file
// manager and not put into the user's media list.
#pragma once

#include <string>

#include "base/com/ComPtr.h"
#include "base/resource/ResourceInterfaces.h"

// The resource, or none when the media-file library cannot make one.
ComPtr<IMoxResource> OpenPreviewVideo(const std::u16string& path);
