// What a run sends about the video besides its bytes, copied from the uploader's settings when
// the upload starts.
#pragma once

#include <string>

struct UploadEntryInfo {
    std::u16string strTitle;
    std::u16string strDesc;
    std::u16string strKeywords;
    std::u16string strLable;  // category term
    bool bPrivate = false;
};
