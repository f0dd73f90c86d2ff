// ThumbInfo: the media-file manager's settings block (thumbnail sizes, the folder of scaled
// picture copies and the largest picture used without a copy). The manager fills it from the
// resource-library settings file and hands a byte-for-byte copy to every resource it makes.
#pragma once

#include <string>

#include "win/comlite.h"

struct ThumbInfo {
    INT ResThumbWidth;  // the picture shown for the resource in lists
    INT ResThumbHeight;
    INT ClipThumbWidth;  // the picture shown for a clip made from it
    INT ClipThumbHeight;
    WCHAR ImageSavePath[512];  // terminated; the folder of scaled copies
    INT ImgSavedWidth;         // larger pictures get a scaled copy
    INT ImgSavedHeight;
};

// The manager's values before any settings are read: 80 x 60 thumbnails, no folder, 1024 x 768.
ThumbInfo ManagerThumbInfo();
// The values of a resource made without the manager's block: 160 x 120 thumbnails.
ThumbInfo ResourceThumbInfo();

// The folder scaled copies are written to, ending with '/': ImageSavePath, or the temporary
// folder ($TMPDIR, else /tmp) when the setting is empty, so that copies never land in whatever
// folder the process happens to run in.
std::u16string ImageSaveFolder(const ThumbInfo& info);
