// Photo frames: making them from files (also by name from the program's PhotoFrame folder), their
// XML element, their drawing and the manager's list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "OverletFiles.h"
#include "OverletFixtures.h"
#include "PhotoFrameMgrObj.h"
#include "PhotoFrameResourceObj.h"
#include "base/com/Bstr.h"

using namespace overlettest;
using testsupport::WidePath;

namespace {

// A frame picture placed in the program's PhotoFrame folder for one test, under a name of its
// own, and removed afterwards.
class ProgramFrameFile {
public:
    // The process id in the name keeps test processes that run side by side from overwriting or
    // removing each other's file. m_name must stay declared before m_path, whose initialiser reads
    // it.
    explicit ProgramFrameFile(const std::string& stem)
        : m_name(stem + std::to_string(getpid()) + ".png"),
          m_path(fs::path(overlet::ProgramFolder()) / "PhotoFrame" / m_name) {
        fs::create_directories(m_path.parent_path());
        WritePicture(m_path, 30, 20, 0xFF00FF00);
    }
    // The folder is left in place even if the constructor created it; just the file goes.
    ~ProgramFrameFile() { fs::remove(m_path); }
    const std::string& Name() const { return m_name; }
    const fs::path& Path() const { return m_path; }

private:
    std::string m_name;
    fs::path m_path;
};

// A manager made directly rather than through the library's export, so each test starts with a
// list of its own and can count on what it added.
ComPtr<CPhotoFrameMgrObj> Manager() {
    return ComPtr<CPhotoFrameMgrObj>(new CPhotoFrameMgrObj);
}

// Taking the getter as a member pointer lets one helper read any of the frame's strings. The text
// is returned by value, so it outlives the Bstr that received it.
std::u16string Text(HRESULT (IPhotoFrameResource::*get)(BSTR*), IPhotoFrameResource* frame) {
    Bstr text;
    (frame->*get)(text.Put());
    return text.Text();
}

}  // namespace

TEST(PhotoFrames, BareNameIsFoundInTheProgramsPhotoFrameFolder) {
    const ProgramFrameFile wood("Wood");
    auto manager = Manager();
    ComPtr<IPhotoFrameResource> frame;
    // Only the file name is passed, without a folder, so success depends on the lookup in the
    // PhotoFrame folder; the full path reported below shows where it was found.
    ASSERT_EQ(manager->CreateFromFile(WidePath(wood.Name()).c_str(), frame.Put()), S_OK);
    Bstr path;
    frame->GetPath(path.Put());
    EXPECT_EQ(path.View(), WidePath(wood.Path()));
    Bstr name;
    frame->GetName(name.Put());
    // The frame's name is the file name without its extension.
    EXPECT_EQ(name.View(), WidePath(fs::path(wood.Name()).stem()));
    // A frame made from a file has its picture's size and the whole picture as inner rectangle.
    INT width = 0, height = 0;
    frame->GetSize(&width, &height);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 20);
    FrameRect rect{};
    frame->GetFrameRect(&rect);
    // The rectangle is in fractions of the picture, not pixels: 0 to 1 spans all 30 columns and
    // all 20 rows.
    EXPECT_EQ(rect.left, 0.0f);
    EXPECT_EQ(rect.top, 0.0f);
    EXPECT_EQ(rect.right, 1.0f);
    EXPECT_EQ(rect.bottom, 1.0f);

    ComPtr<IPhotoFrameResource> missing;
    // A file that is found nowhere and a null path give the same error.
    EXPECT_EQ(manager->CreateFromFile(u"NoSuchFrame.png", missing.Put()), E_FAIL);
    EXPECT_EQ(manager->CreateFromFile(nullptr, missing.Put()), E_FAIL);
}

TEST(PhotoFrames, BorderSizeIsSavedInWholePercent) {
    testsupport::ScratchFolder scratch;
    WritePicture(scratch / "Frame.png", 8, 8, 0xFF00FF00);
    auto frame = CPhotoFrameResourceObj::MakeFromFile(WidePath(scratch / "Frame.png"), {});
    ASSERT_TRUE(frame);
    // Chosen to fall between two whole percents: 0.125 is 12.5 percent, is written as 12 and comes
    // back as 0.12, so a save and load can lose up to a fraction of a percent.
    frame->SetBorderSize(0.125);
    frame->SetBlendOpe(3);
    CXmlHandle xml;
    xml.NewDocument();
    // Save adds its PhotoFrame element at the document's current position, so a parent is made and
    // entered first.
    ASSERT_TRUE(xml.Doc().AddElement(u"Holder", nullptr) && xml.EnterElement());
    ASSERT_EQ(frame->Save(&xml, 0), S_OK);
    EXPECT_EQ(frame->Save(nullptr, 0), E_INVALIDARG);
    const std::u16string document = xml.GetDocText();
    EXPECT_NE(document.find(u"<BorderSize>12</BorderSize>"), std::u16string::npos);
    EXPECT_NE(document.find(u"<BlendOpe>3</BlendOpe>"), std::u16string::npos);

    // The position is still where writing left it. Going back to the start allows Holder and then
    // PhotoFrame to be found, and the sub-document cuts out the frame's element alone, which is
    // the form Load reads.
    xml.ResetAll();
    ASSERT_TRUE(xml.FindElement(u"Holder") && xml.EnterElement() && xml.FindElement(u"PhotoFrame"));
    const std::u16string element = xml.GetSubDocument();
    ComPtr<CPhotoFrameResourceObj> read(new CPhotoFrameResourceObj);
    ASSERT_EQ(read->Load(const_cast<char16_t*>(element.c_str()), 0), S_OK);
    double border = 0;
    read->GetBorderSize(&border);
    EXPECT_DOUBLE_EQ(border, 0.12);
    INT operation = 0;
    read->GetBlendOpe(&operation);
    EXPECT_EQ(operation, 3);
    EXPECT_EQ(Text(&IPhotoFrameResource::GetPath, read.Get()), WidePath(scratch / "Frame.png"));
    EXPECT_EQ(read->Load(nullptr, 0), E_INVALIDARG);
    // Well-formed text is not enough: Load also fails when the named picture cannot be found, with
    // E_FAIL rather than the E_INVALIDARG of a null text.
    EXPECT_EQ(read->Load(const_cast<char16_t*>(u"<PhotoFrame><FileName>/gone.png</FileName>"
                                               u"</PhotoFrame>"),
                         0),
              E_FAIL);
}

TEST(PhotoFrames, FrameFileThatMovedIsFoundByNameInTheGivenFolder) {
    testsupport::ScratchFolder scratch;
    WritePicture(scratch / "Moved.png", 8, 8, 0xFF00FF00);
    CXmlHandle xml;
    // The stored folder does not exist here, so the frame can be read only by taking Moved.png
    // from the stored path and looking for it in the folder handed to ReadElement.
    ASSERT_TRUE(
        xml.SetDocText(u"<PhotoFrame><GUID>{A}</GUID><FileName>/old/place/Moved.png"
                       u"</FileName><FrameRect Left=\"0.1\" Right=\"0.9\" Top=\"0.2\" "
                       u"Bottom=\"0.8\"/></PhotoFrame>"));
    ComPtr<CPhotoFrameResourceObj> frame(new CPhotoFrameResourceObj);
    ASSERT_TRUE(frame->ReadElement(xml, {WidePath(scratch.Path())}));
    // The frame reports the place where the file was found, not the one stored in the XML.
    EXPECT_EQ(Text(&IPhotoFrameResource::GetPath, frame.Get()), WidePath(scratch / "Moved.png"));
    EXPECT_EQ(Text(&IPhotoFrameResource::GetGUID, frame.Get()), u"{A}");
    FrameRect rect{};
    frame->GetFrameRect(&rect);
    EXPECT_FLOAT_EQ(rect.left, 0.1f);
    EXPECT_FLOAT_EQ(rect.bottom, 0.8f);
}

TEST(PhotoFrames, DrawFrameScalesTheFrameToThePictureAndDrawsThePictureOverIt) {
    testsupport::ScratchFolder scratch;
    WritePicture(scratch / "Green.png", 64, 48, 0xFF00FF00);
    auto frame = CPhotoFrameResourceObj::MakeFromFile(WidePath(scratch / "Green.png"), {});
    OwnedPicture picture = SolidPicture(320, 240, 0x00000000);
    // Opaque red fills columns 80 to 239 and rows 60 to 179, the middle half each way; the rest of
    // the picture stays transparent so that the frame can show there.
    for (int row = 60; row < 180; ++row)
        for (int x = 80; x < 240; ++x) SetPixel(picture.get(), x, row, 0xFFFF0000);
    // The target starts without a size and DrawFrame gives it the picture's 320 x 240; the frame's
    // 64 x 48 is scaled up to match.
    OwnedPicture target(PixCreate());
    ASSERT_EQ(frame->DrawFrame(target.get(), picture.get()), S_OK);
    EXPECT_EQ(PixWidth(target.get()), 320);
    EXPECT_EQ(PixHeight(target.get()), 240);
    // (5, 5) lies in the transparent margin and shows the frame, while (160, 120) lies in the red
    // block and shows the picture.
    EXPECT_EQ(PixelAt(target.get(), 5, 5), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(target.get(), 160, 120), 0xFFFF0000u);
    // The second drawing comes from the image library's cache and looks the same.
    OwnedPicture again(PixCreate());
    // With the file gone, the second drawing cannot succeed by reading it again.
    fs::remove(scratch / "Green.png");
    ASSERT_EQ(frame->DrawFrame(again.get(), picture.get()), S_OK);
    EXPECT_EQ(PixelAt(again.get(), 5, 5), 0xFF00FF00u);
    EXPECT_EQ(frame->DrawFrame(nullptr, picture.get()), E_FAIL);
}

TEST(PhotoFrames, ManagerListsFramesAndFindsThemByExactGuid) {
    testsupport::ScratchFolder scratch;
    WritePicture(scratch / "F.png", 4, 4, 0xFF00FF00);
    auto manager = Manager();
    CXmlHandle xml;
    ASSERT_TRUE(xml.SetDocText((u"<PhotoFrame><GUID>{abc}</GUID><FileName>" +
                                WidePath(scratch / "F.png") + u"</FileName></PhotoFrame>")
                                   .c_str()));
    ComPtr<CPhotoFrameResourceObj> frame(new CPhotoFrameResourceObj);
    ASSERT_TRUE(frame->ReadElement(xml, {}));
    EXPECT_EQ(manager->Add(frame.Get()), S_OK);
    EXPECT_EQ(manager->Add(nullptr), E_FAIL);
    ComPtr<IPhotoFrameResource> found;
    EXPECT_EQ(manager->GetByGUID(u"{abc}", found.Put()), S_OK);
    // The list hands back the very object that was added, not a copy. The cast makes both sides
    // pointers to the same interface before they are compared.
    EXPECT_EQ(found.Get(), static_cast<IPhotoFrameResource*>(frame.Get()));
    // The comparison is case-sensitive: {ABC} does not match the stored {abc}.
    EXPECT_EQ(manager->GetByGUID(u"{ABC}", found.Put()), E_FAIL);
    INT count = 0, type = 0;
    manager->GetCount(&count);
    manager->GetType(&type);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(type, 8);
    EXPECT_EQ(manager->Initialize(nullptr), E_FAIL);
    // Initialize refuses null but does not require the folder to exist.
    EXPECT_EQ(manager->Initialize(u"/anywhere"), S_OK);
    ComPtr<IMoxResource> outside;
    // Indexes count from 0, so with one frame in the list index 1 is already past the end.
    EXPECT_EQ(manager->GetResource(1, outside.Put()), E_FAIL);
    EXPECT_EQ(manager->Clear(), S_OK);
    manager->GetCount(&count);
    EXPECT_EQ(count, 0);
}
