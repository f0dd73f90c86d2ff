// Toolbin: the customization file of a distribution (docs/customization.md). One file is loaded
// for the whole process; its values are read by key and language. The program's customization
// client (ZEBCustomizationClient) is the only caller.
//
// Both functions may be called from any thread; the loaded values are guarded by one lock.
#pragma once

#include "win/comlite.h"

// Largest customization file accepted, in bytes.
inline constexpr DWORD kCustomizeFileCap = 1024 * 1024;

extern "C" {

// Loads the customization file at `path` in place of what was loaded before. TRUE when the file
// was read and well formed; on failure nothing stays loaded.
BOOL LoadCustomizeXMLFileW(LPCWSTR path);

// Copies the value of `key` for `language` (both compared without regard to ASCII case) with its
// terminating 0 into `value` (`valueSize` characters), and, when `type` is given, the value's
// type text into `type` (`typeSize` characters). TRUE when the key was found and everything asked
// for fits; otherwise FALSE with empty buffers.
BOOL ReadCustomizeInfoW(LPCWSTR key, LPCWSTR language, LPWSTR value, DWORD valueSize, LPWSTR type,
                        DWORD typeSize);
}
