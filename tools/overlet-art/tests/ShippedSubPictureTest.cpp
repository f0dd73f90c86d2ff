// The shipped sub-picture: its file in the sub-picture file form, naming a photo beside it, a mask
// of the mask folder and a shipped motion; and the sub-picture manager's settings entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PictureProbe.h"
#include "base/resource/ResourceLibSettings.h"
#include "base/xml/XmlHandle.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

const fs::path kProgram = QUELLARY_PROGRAM_FOLDER;

std::string Utf8(const std::u16string& text) {
    return win::Utf16ToUtf8(text);
}

// Enters the named child of the current level; false when it is missing.
bool Enter(CXmlHandle& xml, LPCWSTR name) {
    return xml.FindElement(name) && xml.EnterElement();
}

// What a test needs of one sub-picture file, read as the sub-picture reader walks it.
struct SubPictureFile {
    bool complete = false;  // every element the reader requires is there
    std::string resType, type, photo, mask, motion;
    int sourceWidth = 0, sourceHeight = 0;
    int positions = 0, keyFrames = 0;
};

void ReadSource(CXmlHandle& xml, SubPictureFile& file) {
    file.type = Utf8(xml.GetElementDataByName(u"Type"));
    file.photo = Utf8(xml.GetElementDataByName(u"FilePath"));
    file.sourceWidth = ParseSettingsNumber(xml.GetElementDataByName(u"SourceWidth"));
    file.sourceHeight = ParseSettingsNumber(xml.GetElementDataByName(u"SourceHeight"));
}

bool ReadMotion(CXmlHandle& xml, SubPictureFile& file) {
    file.motion = Utf8(xml.GetElementDataByName(u"MotionGUID"));
    if (!Enter(xml, u"MotionConfig") || !Enter(xml, u"MotionPosList")) return false;
    file.positions = xml.CountElements(u"MotionPostion");
    xml.LeaveElement();
    if (!Enter(xml, u"MotionEffectList")) return false;
    file.keyFrames = xml.CountElements(u"MotionEffect");
    return true;
}

SubPictureFile ReadSubPicture(const fs::path& path) {
    SubPictureFile file;
    CXmlHandle xml;
    if (!xml.LoadFile(win::Utf8ToUtf16(path.string()).c_str()) || !xml.IsWellFormed() ||
        !Enter(xml, u"xml") || !Enter(xml, u"SubPicture") || !Enter(xml, u"HeaderInfo"))
        return file;
    file.resType = Utf8(xml.GetElementDataByName(u"ResType"));
    xml.LeaveElement();
    if (!Enter(xml, u"SubPicData") || !Enter(xml, u"SourceList")) return file;
    ReadSource(xml, file);
    xml.LeaveElement();
    if (!Enter(xml, u"ShapeList")) return file;
    file.mask = Utf8(xml.GetElementDataByName(u"MaskFilePath"));
    xml.LeaveElement();
    if (!xml.FindElement(u"BorderList") || !xml.FindElement(u"ShadowList") ||
        !Enter(xml, u"MotionList"))
        return file;
    file.complete = ReadMotion(xml, file);
    return file;
}

// Sub-pictures the user saved beside the shipped one (in "MyPinPObj_N" folders) are passed over.
TEST(ShippedSubPicture, IsAStillPictureWhoseFileNamesFilesThatExist) {
    const fs::path root = kProgram / "Resource" / "SubPicture";
    int shipped = 0;
    for (const auto& folder : fs::directory_iterator(root)) {
        if (folder.path().filename().string().starts_with("MyPinPObj_")) continue;
        SCOPED_TRACE(folder.path().string());
        const SubPictureFile file = ReadSubPicture(folder.path() / "Template.xml");
        ASSERT_TRUE(file.complete);
        EXPECT_EQ(file.resType, "0");
        ++shipped;
        EXPECT_EQ(file.type, "9");
        // The photo by its bare name, beside the file, of the size the file gives.
        EXPECT_EQ(file.photo.find('/'), std::string::npos);
        const probe::Picture photo(folder.path() / file.photo);
        ASSERT_TRUE(photo.Loaded());
        EXPECT_EQ(photo.Width(), file.sourceWidth);
        EXPECT_EQ(photo.Height(), file.sourceHeight);
        if (!file.mask.empty()) {
            EXPECT_TRUE(fs::is_regular_file(kProgram / "Masks" / file.mask));
            EXPECT_FALSE(file.mask.ends_with("Thumb.png") || file.mask == "No Mask.png");
        }
        EXPECT_TRUE(fs::is_regular_file(kProgram / "Resource" / "Motion" / "Template" /
                                        (file.motion + ".xml")));
        // Four control points for the first segment, three more for each further one.
        EXPECT_GE(file.keyFrames, 2);
        EXPECT_EQ(file.positions, 3 * (file.keyFrames - 1) + 1);
    }
    EXPECT_EQ(shipped, 1);
}

TEST(ShippedSubPicture, TheManagersSettingsGiveTheThumbnailAndCanvasSizes) {
    CResourceLibSettings settings;
    ASSERT_TRUE(
        settings.Load(win::Utf8ToUtf16((kProgram / "Resource" / "MoxResourceLib.xml").string())));
    ASSERT_TRUE(settings.SelectByType(5, nullptr, false));
    EXPECT_EQ(settings.GetNumber(u"ThumbWidth"), 80);
    EXPECT_EQ(settings.GetNumber(u"ThumbHeight"), 60);
    EXPECT_EQ(settings.GetNumber(u"BackGroundWidth"), 640);
    EXPECT_EQ(settings.GetNumber(u"BackGroundHeight"), 480);
}

}  // namespace
