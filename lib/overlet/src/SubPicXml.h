// SubPicXml: the two XML forms of a sub-picture. Both hold a "HeaderInfo" (alias, resource type)
// and a "SubPicData" element (source, colour key and mask, border, shadow, motion with its path
// and key frames, photo frame, glare); the file form lies in the sub-picture's folder as
// "Template.xml" under the roots "xml" / "SubPicture", the text form crosses ISerialize under the
// root "SubPicResource".
//
// The forms differ in how they hold the source: the file form names a still picture by its file
// name (the picture is copied into the folder) and keeps a video's media-file entry in
// "AVFileResource.xml" beside it; the text form names a still picture by its full path and embeds
// a video's entry as "SourceList" / "AVResource".
#pragma once

#include <string>

#include "SubPicSettings.h"
#include "base/xml/XmlHandle.h"

namespace subpicxml {

inline constexpr char16_t kTemplateFile[] = u"Template.xml";
inline constexpr char16_t kVideoEntryFile[] = u"AVFileResource.xml";

enum class Form { File, Text };

// The whole document of the form. False when a part cannot be written (without a motion the
// parts from "MotionList" on are missing); `videoEntry` receives, for the file form of a video,
// the text of "AVFileResource.xml".
bool Write(const SubPicSettings& settings, Form form, std::u16string& document,
           std::u16string& videoEntry);

// Reads a document of the form into `settings` (partly filled on failure). False for a text that
// does not parse, lacks the root or one of the required parts, names a motion that is not
// installed, or whose source cannot be made.
bool Read(CXmlHandle& xml, Form form, SubPicSettings& settings);

}  // namespace subpicxml
