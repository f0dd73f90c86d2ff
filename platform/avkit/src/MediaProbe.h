// The probe of a media file: everything the media information tells of it (container, one
// program with its video, sound and sub-picture streams, lengths, rates, sizes, capability
// flags), built as a MediaInfoRecord and handed out as a CMediaInfo.
#pragma once

#include <string>

#include "base/media/MediaInfoInterfaces.h"

// Probes `path` (UTF-8) into a new media-information object with one reference. Fails, with one
// trace line, for a file that cannot be opened or holds no decodable video or sound.
HRESULT ProbeMediaFile(const std::string& path, IMediaInfo** info);
