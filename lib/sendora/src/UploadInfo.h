// The upload session of one run: the site's address for the file's bytes, kept between the
// attempts of the run so that an attempt after a broken one can resume where the site stands.
#pragma once

#include <cstdint>
#include <string>

#include "SiteAddress.h"

struct UploadInfo {
    std::u16string siteUser;  // site user of the sign-in that opened the session
    std::u16string filePath;  // the file the session belongs to
    std::uint32_t fileSize = 0;
    SiteAddress location;  // the session address; empty host and path until the site gave one
};
