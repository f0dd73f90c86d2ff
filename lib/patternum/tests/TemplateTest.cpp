/*
 * Opens template objects straight on scratch folders, without the manager, and checks what they
 * read from the description, thumbnail and preview video. The folder has to be complete before the
 * object is created, since the cases do not expect an open object to notice later files. Variables
 * passed to a getter mostly start at a value that differs from the expected one, so a call that
 * writes nothing fails the check.
 */
#include <gtest/gtest.h>

#include "KQTemplateResObj.h"
#include "TemplateFolders.h"
#include "TestMedia.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/xml/XmlHandle.h"
#include "testsupport/LoadedLibrary.h"

using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

namespace {

ComPtr<KQTemplateResObj> OpenTemplate(const std::filesystem::path& folder) {
    return ComPtr<KQTemplateResObj>(new KQTemplateResObj(WidePath(folder)));
}

// Little-endian UTF-16 behind its byte order mark. Putting a zero byte after each character is
// right for ASCII only.
std::string Utf16WithBom(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    // The braces make a string of two characters; with parentheses the first argument would be
    // taken as a repeat count.
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

}  // namespace

TEST(KQTemplateResObj, ReadsItsDescription) {
    ScratchFolder scratch;
    TemplateDescription description;
    // Numbers are read from their leading digits, so "12abc" gives 12, and the empty version below
    // gives 0.
    description.type = "12abc";
    description.version = "";
    const auto folder = MakeTemplateFolder(scratch / "T", description);
    const ComPtr<KQTemplateResObj> t = OpenTemplate(folder);
    Bstr text;
    ASSERT_EQ(t->GetName(text.Put()), S_OK);
    EXPECT_EQ(text.Text(), u"Holiday");
    ASSERT_EQ(t->GetGuid(text.Put()), S_OK);
    EXPECT_EQ(text.Text(), u"{11111111-2222-3333-4444-555555555555}");
    ASSERT_EQ(t->GetDescription(text.Put()), S_OK);
    EXPECT_EQ(text.Text(), u"A trip");
    ASSERT_EQ(t->GetDirectory(text.Put()), S_OK);
    EXPECT_EQ(text.Text(), WidePath(folder));
    TemplateInfo info{};
    ASSERT_EQ(t->GetTemplateInfo(&info), S_OK);
    EXPECT_EQ(info.type, 12);
    EXPECT_EQ(info.version, 0);
    EXPECT_EQ(info.other, 7);
    BYTE valid = 0;
    ASSERT_EQ(t->IsValid(&valid), S_OK);
    EXPECT_EQ(valid, 1);
    INT type = 0;
    ASSERT_EQ(t->GetType(&type), S_OK);
    EXPECT_EQ(type, RESTYPE_TEMPLATE);
    // The name comes from the description and cannot be set from outside.
    EXPECT_EQ(t->SetName(u"Other"), E_FAIL);
}

TEST(KQTemplateResObj, ReadsAUtf16Description) {
    ScratchFolder scratch;
    const auto folder = scratch / "T";
    std::filesystem::create_directories(folder);
    TemplateDescription description;
    description.alias = "Wide";
    std::string text = DescriptionText(description);
    // The declared encoding has to agree with the bytes written next, so the five characters of
    // "UTF-8" are exchanged before the text is widened.
    text.replace(text.find("UTF-8"), 5, "UTF-16");
    WriteFileBytes(folder / "Template.ini", Utf16WithBom(text));
    const ComPtr<KQTemplateResObj> t = OpenTemplate(folder);
    Bstr alias;
    t->GetName(alias.Put());
    EXPECT_EQ(alias.Text(), u"Wide");
    EXPECT_EQ(t->Type(), 3);
}

TEST(KQTemplateResObj, FolderWithoutTimelineIsInvalidButDescribed) {
    ScratchFolder scratch;
    // The empty braces stand for a description with all defaults, so the timeline is the one thing
    // this folder lacks.
    const ComPtr<KQTemplateResObj> t = OpenTemplate(MakeTemplateFolder(scratch / "T", {}, false));
    BYTE valid = 1;
    t->IsValid(&valid);
    EXPECT_EQ(valid, 0);
    EXPECT_FALSE(t->Guid().empty());
}

TEST(KQTemplateResObj, UnreadableDescriptionGivesEmptyTextsAndNoPictures) {
    ScratchFolder scratch;
    const auto folder = scratch / "T";
    std::filesystem::create_directories(folder);
    // The elements are never closed. Although a GUID can be seen in the text, none is taken from
    // it: a description that is not well formed counts as unreadable as a whole.
    WriteFileBytes(folder / "Template.ini", "<Template><GUID>{x}");
    // The picture is there, so the E_FAIL from GetThumbnail below is due to the unreadable
    // description and not to a missing file.
    WriteFileBytes(folder / "Thumbnail.jpg", "not read yet");
    const ComPtr<KQTemplateResObj> t = OpenTemplate(folder);
    EXPECT_TRUE(t->Guid().empty());
    EXPECT_EQ(t->Reload(), E_FAIL);
    ComPtr<IThumbnail> thumbnail;
    EXPECT_EQ(t->GetThumbnail(thumbnail.Put()), E_FAIL);
}

TEST(KQTemplateResObj, ThumbnailIsOfferedWhenTheFolderHasOne) {
    ScratchFolder scratch;
    const auto folder = MakeTemplateFolder(scratch / "T", {});
    {
        const ComPtr<KQTemplateResObj> without = OpenTemplate(folder);
        ComPtr<IThumbnail> thumbnail;
        EXPECT_EQ(without->GetThumbnail(thumbnail.Put()), E_FAIL);
        ComPtr<IMediaStream> stream;
        // The folder has no Video.wmv either, so there is no preview to play.
        EXPECT_EQ(without->CreateMediaStream(stream.Put(), nullptr), E_FAIL);
    }
    // Written once the first object is gone, and a new object is opened for it. The bytes are no
    // picture, so offering the thumbnail cannot depend on decoding it.
    WriteFileBytes(folder / "Thumbnail.jpg", "read on first use");
    const ComPtr<KQTemplateResObj> with = OpenTemplate(folder);
    ComPtr<IThumbnail> thumbnail;
    ASSERT_EQ(with->GetThumbnail(thumbnail.Put()), S_OK);
    INT width = 0, height = 0;
    thumbnail->GetSize(&width, &height);
    // The file holds plain text, so this size cannot have come from it.
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    Bstr path;
    thumbnail->GetPath(path.Put());
    EXPECT_EQ(path.Text(), WidePath(folder / "Thumbnail.jpg"));
    EXPECT_EQ(with->GetThumbnail(nullptr), E_FAIL);
}

TEST(KQTemplateResObj, SerializesFourElementsAndReadsNumbersBackAsZero) {
    ScratchFolder scratch;
    const ComPtr<KQTemplateResObj> t = OpenTemplate(MakeTemplateFolder(scratch / "T", {}));
    ComPtr<ISerialize> serialize;
    ASSERT_EQ(t->QueryInterface(IID_ISerialize, serialize.PutVoid()), S_OK);
    EXPECT_EQ(serialize->SaveToFile(u"/nowhere"), S_OK);
    EXPECT_EQ(serialize->Reserved7(nullptr), S_OK);
    EXPECT_EQ(serialize->Save(nullptr, 0), E_FAIL);

    CXmlHandle handle;
    // Save writes at the handle's current position, so the root has to exist and be entered first.
    handle.SetDocText(u"<Root></Root>");
    handle.ResetAll();
    ASSERT_TRUE(handle.FindElement(u"Root") && handle.EnterElement());
    ASSERT_EQ(serialize->Save(&handle, 0), S_OK);
    const std::u16string written = handle.GetDocText();
    for (const char16_t* element :
         {u"<Alians>Holiday</Alians>", u"<GUID>", u"<Description>A trip", u"<Directory>"})
        EXPECT_NE(written.find(element), std::u16string::npos) << win::Utf16ToUtf8(element);
    // Goes back to the start of the root's children, so that Load finds the elements Save has just
    // written.
    handle.ResetLevel();
    ASSERT_EQ(serialize->Load(&handle, 0), S_OK);
    // Type, version and other are not among the saved elements, so the 3, 2 and 7 read from the
    // description become 0 on loading, while the alias is saved and survives. Starting at 1 shows
    // that the zeros were really written.
    TemplateInfo info{1, 1, 1};
    t->GetTemplateInfo(&info);
    EXPECT_EQ(info.version, 0);
    EXPECT_EQ(info.type, 0);
    EXPECT_EQ(info.other, 0);
    Bstr alias;
    t->GetName(alias.Put());
    EXPECT_EQ(alias.Text(), u"Holiday");

    void* out = reinterpret_cast<void*>(0x1);
    // Here an interface the object lacks gives E_FAIL and clears the out-pointer, whereas the
    // manager answers E_NOINTERFACE.
    EXPECT_EQ(t->QueryInterface(IID_IMoxResourceMgr, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(t->QueryInterface(IID_IMoxResource, nullptr), E_FAIL);
}

TEST(KQTemplateResObj, PreviewVideoPlaysThroughTheMediaFileLibrary) {
    ScratchFolder scratch;
    const auto folder = MakeTemplateFolder(scratch / "T", {});
    testmedia::VideoSpec video;
    video.container = "mp4";  // any container FFmpeg reads; the name stays "Video.wmv"
    // WriteVideo returns an error text, and an empty one means the clip was written.
    ASSERT_EQ(testmedia::WriteVideo((folder / "Video.wmv").string(), video), "");
    const ComPtr<KQTemplateResObj> t = OpenTemplate(folder);
    // This holds only while nothing else in the process has loaded the library, so it has to come
    // before the stream is created.
    EXPECT_FALSE(testsupport::LibraryLoaded("libAvkit.so"))
        << "the preview is opened when it is first played";
    ComPtr<IMediaStream> stream;
    // Starts as a marker that is not null, so that the check below proves the call cleared it for
    // a clip without sound.
    IMediaStream* audio = reinterpret_cast<IMediaStream*>(0x1);
    ASSERT_EQ(t->CreateMediaStream(stream.Put(), &audio), S_OK);
    EXPECT_TRUE(testsupport::LibraryLoaded("libAvkit.so"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(audio, nullptr);  // the clip has no sound
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(stream->GetStreamInfo(info.Put()), S_OK);
    EXPECT_EQ(info->GetVideoInfo()->Width, video.width);
    EXPECT_NE(stream->GetSample(), nullptr);
}
