// MotionXml: the XML content of one motion, the children of its "Motion" element, shared by the
// motion file ("MoxMotion" / "Motion") and the text form handed across ISerialize. Numbers are
// written and read in the C locale whatever the user's locale: "%f" (six decimals) for the
// fractional values, decimal integers for rotation, opacity, the type and the 3-D time ratios
// (times 10000).
//
//   <Motion>
//     <MotionAlians>Pan left</MotionAlians>  <MotionGUID>{...}</MotionGUID>
//     <MotionResType>0</MotionResType>
//     <MotionPositionList><Point XPos="0.580000" YPos="0.500000"/>...</MotionPositionList>
//     <MotionEffectList><MotionEffec KeyFrame="0.000000" scaleX=".." scaleY=".." rotate="0"
//                                    alpha="100"/>...</MotionEffectList>
//     <ThreeDimenList><ThreeDimenItem><StartRatio>0</StartRatio><EndRatio>10000</EndRatio>
//       <StartPos LeftBottomX=".." .../><EndPos .../></ThreeDimenItem></ThreeDimenList>
//   </Motion>
#pragma once

#include <string>
#include <string_view>

#include "MotionData.h"
#include "base/resource/ResourceLibSettings.h"
#include "base/xml/XmlHandle.h"

// Everything a motion's XML holds but the thumbnail path.
struct MotionContent {
    std::u16string alias;
    std::u16string guid;
    INT resType = 0;
    MotionData data;
};

// Reads the content at the handle's level (inside "Motion"), each element searched from the
// start of the level. False for a missing alias, GUID or point list, a list without points, or a
// 3-D item without its corners; what was read before stays in `content`. A file without key
// frames or 3-D items reads true.
bool ReadMotionContent(CXmlHandle& xml, MotionContent& content);

// Writes the content as children of the handle's parent (inside "Motion"), updating elements that
// already exist and appending the others. False for a motion without path points (an empty
// point list is left behind) or an element or attribute that cannot be written.
bool WriteMotionContent(CXmlHandle& xml, std::u16string_view alias, std::u16string_view guid,
                        INT resType, const MotionData& data);
