// MotionIndex: the motion index file "MotionMgr.xml" of a motion root and the names in it.
//
//   <MotionMgr>
//     <Template><Element><MotionAlians>Pan left</MotionAlians>
//                        <MotionGUID>{...}.xml</MotionGUID></Element>...</Template>
//     <Custom>...</Custom>
//   </MotionMgr>
//
// An index entry names a motion file inside the list's folder (Template/ for shipped motions,
// Custom/ for the user's). Names from the index and from motion files become paths only when they
// are a GUID text, "{" 8-4-4-4-12 hexadecimal digits "}", (followed by ".xml" in the index), so a
// crafted index or motion file can never reach a file outside the motion folders. The manager and
// CMotionResourceObj::SetName keep the index in step through these functions; every write goes
// through a temporary file renamed over the old one.
#pragma once

#include <string>
#include <string_view>

#include "win/comlite.h"

inline constexpr const char16_t* kMotionIndexName = u"MotionMgr.xml";
// The element that gives a motion's alias, in the index and in motion files alike. "MotionAlians"
// is the spelling of every shipped and saved motion file and index: kept on purpose.
inline constexpr const char16_t* kAliasElement = u"MotionAlians";
inline constexpr const char16_t* kMotionFileExtension = u".xml";
inline constexpr INT kUserMotionType = 1;

// One index entry as the manager keeps it: the alias holds at most 39 units and the GUID text at
// most 59 (longer texts are cut, never inside a surrogate pair).
struct MotionIndexEntry {
    INT resType = 0;
    WCHAR alias[40] = {};
    WCHAR guid[60] = {};

    MotionIndexEntry() = default;
    MotionIndexEntry(INT type, std::u16string_view aliasText, std::u16string_view guidText);
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits of either case.
bool IsMotionGuidText(std::u16string_view text);
// A GUID text followed by ".xml": the only index names that become file paths.
bool IsMotionFileName(std::u16string_view text);

// Sets the alias of the entry's element in the index (the Custom list for a user motion, the
// Template list otherwise), or appends an element for it. The index must exist with its root and
// that list. False when the entry's GUID is not a GUID text or the index cannot be read or written.
bool WriteIndexEntry(const MotionIndexEntry& entry, std::u16string_view indexPath);

// Removes the element naming `guid` from the Custom list of the index. False when there is none or
// the index cannot be read or written.
bool RemoveUserIndexEntry(std::u16string_view guid, std::u16string_view indexPath);
