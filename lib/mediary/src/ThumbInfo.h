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
    WCHAR ImageSavePath[512];  // terminated; the folder of earlier versions' scaled copies
    INT ImgSavedWidth;         // larger pictures get a scaled copy
    INT ImgSavedHeight;
};

// The manager's values before any settings are read: 80 x 60 thumbnails, no folder, 1024 x 768.
ThumbInfo ManagerThumbInfo();
// The values of a resource made without the manager's block: 160 x 120 thumbnails.
ThumbInfo ResourceThumbInfo();

// The folder earlier versions wrote scaled copies to, ending with '/': ImageSavePath, or the
// temporary folder ($TMPDIR, else /tmp) when the setting is empty. Copies are now kept in the
// cache of scaled copies; such old copies that a media list names are still deleted with their
// resource.
std::u16string ImageSaveFolder(const ThumbInfo& info);
