// What the library takes from the process-wide managers of its neighbours: the media-file
// manager (to open pictures, videos and saved media-file entries) and motions by GUID from the
// motion manager.
#pragma once

#include <string_view>

#include "base/com/ComPtr.h"
#include "kinetra/MotionInterfaces.h"
#include "mediary/Mediary.h"

// The process-wide media-file manager; empty when the library gives none.
ComPtr<IAVFileResourceMgr> MediaFileManager();

// A media-file resource of a file, as IMoxResource; empty when it cannot be made.
ComPtr<IMoxResource> OpenMediaFile(const std::u16string& path);

// A clone of the listed motion whose GUID text is exactly `guid`; empty when none is listed.
ComPtr<IMotionResource> CloneOfMotion(std::u16string_view guid);
