// The template library's one rule for a usable theme folder, behind CheckTemplateFolder and the
// template object's valid flag: a timeline the project service can load, the frame metadata and
// every file its clips name (pictures, videos, music).
#pragma once

#include <string>

#include "win/comlite.h"

// S_OK, or the PATTERNUM_E_ code of the first rule the folder breaks (Patternum.h). `missing`
// (when given) receives the file at fault for PATTERNUM_E_NO_MUSIC and
// PATTERNUM_E_NO_SOURCE_FILE.
HRESULT CheckTemplateFiles(const std::u16string& folder, std::u16string* missing = nullptr);

// A regular file this process can read.
bool IsReadableFile(const std::u16string& path);
