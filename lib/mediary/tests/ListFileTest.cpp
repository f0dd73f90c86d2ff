// The media list file: entries written by the resources and read back, with their media
// information and thumbnails; entries and files that are damaged are skipped without harm.
#include <optional>
#include <set>

#include "MediaryTestBase.h"
#include "TestMedia.h"
#include "base/xml/XmlBlob.h"
#include "mediary/Mediary.h"

namespace mediarytest {
namespace {

// Blue, green, red, alpha: the order in which a bitmap stores them.
constexpr Pixel kOrange{0, 128, 255, 255};

// The text of a media list holding these entries.
std::string ListText(const std::string& entries) {
    return "<AVFileResource><AVFileResArray>" + entries + "</AVFileResArray></AVFileResource>";
}

// The base of the tests that go through a list file on disk. ListFileEntries below adds the means
// to restore and save a single entry from its text, with no list file involved.
class ListFileTest : public MediaryTest {
protected:
    // The entries of these photos, each made in the scratch folder as a small orange picture.
    std::string PhotoEntries(std::initializer_list<const char*> names) {
        std::string entries;
        for (const char* name : names) {
            WriteSolidPicture(m_scratch / name, 32, 24, kOrange);
            Bstr text;
            EXPECT_EQ(QueryAs<ISerialize>(Open(m_scratch / name).Get(), IID_ISerialize)
                          ->Save(text.Put(), 0),
                      S_OK);
            // The entries are joined in the order of the names and without the elements around
            // them, so a test can put them into a list with ListText or into one that is wrongly
            // built.
            entries += win::Utf16ToUtf8(text.View());
        }
        return entries;
    }
};

// The format blocks are passed in so that a test can leave them out: a stream element without any
// is one of the refused cases. The length and both pts values are whole thousandths, so 5005
// stands for 5.005 seconds.
std::string StreamElement(const std::string& name, const std::string& blocks) {
    return "<" + name +
           "><StreamType>2</StreamType><StreamID>0</StreamID><FourCC>875967080</FourCC>"
           "<State>0</State><Name>video</Name><Description>H.264</Description>"
           "<StreamLength>5005</StreamLength><Bitrate>900000</Bitrate>" +
           blocks + "<ptsStart>300000</ptsStart><ptsOffset>-40</ptsOffset></" + name + ">";
}

const std::string kVideoBlock =
    "<VideoInfo><Width>1280</Width><Height>720</Height><FrameRate>29970</FrameRate>"
    "<TotalFrame>150</TotalFrame><xratio>16</xratio><yratio>9</yratio>"
    "<Compression>842094169</Compression><BitsDepth>12</BitsDepth><CapsFlag>0</CapsFlag>"
    "</VideoInfo>";

// The count is passed apart from the programs, as text, so that a test can make the two disagree.
// The same holds for the video stream count of ProgramElement.
std::string MediaInfoElement(const std::string& programCount, const std::string& programs) {
    return "<MediaInfo><FOURCC>1</FOURCC><FileName>clip.mp4</FileName>"
           "<Description>MP4</Description><MediaLength>5005</MediaLength><Bitrate>1</Bitrate>"
           "<AVScanType>1</AVScanType><ProgramCount>" +
           programCount + "</ProgramCount>" + programs + "</MediaInfo>";
}

std::string ProgramElement(const std::string& videoCount, const std::string& streams) {
    return "<ProgramInfos><Number>1</Number><ID>1</ID><MediaLength>5005</MediaLength>"
           "<Bitrate>1</Bitrate><TimeStampReferenceStreamID>0</TimeStampReferenceStreamID>"
           "<VideoStreamCount>" +
           videoCount + "</VideoStreamCount>" + streams +
           "<AudioStreamCount>0</AudioStreamCount><SubPicStreamCount>0</SubPicStreamCount>"
           "</ProgramInfos>";
}

// Counts and elements agree here: one program with one video stream that has its format block.
// Entries built with it are the sound starting point from which the damaged ones are made.
const std::string kGoodMediaInfo =
    MediaInfoElement("1", ProgramElement("1", StreamElement("VideoStreamInfos", kVideoBlock)));

// Builds a complete entry whose saved picture path is the file itself. `rest` takes what follows
// the common fields, usually the media information; left empty, it gives an entry that is refused.
std::string Entry(const fs::path& file, int type, const std::string& rest) {
    return "<ResourceItem><FilePath>" + file.string() + "</FilePath><ImageFileSavedPath>" +
           file.string() + "</ImageFileSavedPath><Alias>clip</Alias><ResType>" +
           std::to_string(type) + "</ResType><DecMod>3</DecMod>" + rest + "</ResourceItem>";
}

class ListFileEntries : public ListFileTest {
protected:
    // Passes the result on unchecked, since some tests expect a failure. The entry is made
    // directly from the text by the manager and is not added to it.
    HRESULT Restore(const std::string& text, ComPtr<IAVFileResource>& resource) {
        return Manager()->CreateFromXml(win::Utf8ToUtf16(text).c_str(), 0, resource.Put());
    }
    std::string SavedText(IAVFileResource* resource) {
        Bstr text;
        EXPECT_EQ(QueryAs<ISerialize>(resource, IID_ISerialize)->Save(text.Put(), 0), S_OK);
        return win::Utf16ToUtf8(text.View());
    }
};

// A blob element holding `bytes` as the list file stores them.
std::string BlobElement(const std::string& name, const void* bytes, DWORD count) {
    std::u16string text;
    EXPECT_TRUE(EncodeBlobText(static_cast<const BYTE*>(bytes), count, text));
    return "<" + name + ">" + win::Utf16ToUtf8(text) + "</" + name + ">";
}

// Writes one resource of each kind through the manager, reads the list back and compares the two
// sets one by one. The originals stay alive in the vector, so they can still be asked for their
// values after the manager has let them go.
TEST_F(ListFileTest, SavedListReloadsWithTheSameEntriesAndPixels) {
    // At 2000 x 1200 this picture is larger than the manager's default 1024 x 768, unlike the
    // small one, so the saved picture path and the whole size have to survive as well. Casting to
    // BYTE wraps every 256 pixels and gives a pattern in which shifted or swapped pixels show.
    WritePicture(m_scratch / "photo.jpg", 2000, 1200, [](int x, int y) {
        return Pixel{BYTE(x), BYTE(y), BYTE(x ^ y), 255};
    });
    WritePicture(m_scratch / "small.png", 300, 200, [](int x, int y) {
        return Pixel{BYTE(y), BYTE(x), 90, BYTE(x)};
    });
    testmedia::VideoSpec video;
    // The writers return the text of an error, so an empty string means success.
    ASSERT_EQ(testmedia::WriteVideo((m_scratch / "clip.mp4").string(), video), "");
    ASSERT_EQ(testmedia::WriteSound((m_scratch / "tone.wav").string(), {}), "");

    InitializeManager();
    ComPtr<IAVFileResourceMgr> manager = Manager();
    std::vector<ComPtr<IAVFileResource>> originals;
    for (const char* name : {"photo.jpg", "small.png", "clip.mp4", "tone.wav"}) {
        originals.push_back(Open(m_scratch / name));
        ASSERT_TRUE(originals.back()) << name;
        // An entry starts with DecMod 0; another value is needed to show that the field is stored
        // and not merely left at its default.
        originals.back()->SetDecMod(5);
        manager->Add(originals.back().Get());
    }
    ASSERT_EQ(manager->Save(), S_OK);
    // Reading a list appends to what the manager holds. Without the removal the originals would
    // still be there and the count below would be 8, not 4.
    for (const ComPtr<IAVFileResource>& original : originals) manager->Remove(original.Get());
    InitializeManager();

    INT count = 0;
    manager->GetCount(&count);
    ASSERT_EQ(count, 4);
    // The entries must come back in the order they were added, because each is compared with the
    // original at the same index.
    for (INT index = 0; index < count; ++index) {
        IAVFileResource* original = originals[index].Get();
        ComPtr<IMoxResource> entry;
        manager->GetResource(index, entry.Put());
        ComPtr<IAVFileResource> restored =
            QueryAs<IAVFileResource>(entry.Get(), IID_IAVFileResource);
        Bstr a, b;
        original->GetName(a.Put());
        restored->GetName(b.Put());
        EXPECT_EQ(a.Text(), b.Text());
        // The two start out different, so that two calls that both failed to set a type could not
        // pass as equal.
        INT originalType = -1, restoredType = -2;
        original->GetType(&originalType);
        restored->GetType(&restoredType);
        EXPECT_EQ(originalType, restoredType);
        EXPECT_EQ(restored->GetDecMod(), 5);
        ComPtr<IImageFileResource> originalImage =
            QueryAs<IImageFileResource>(original, IID_IImageFileResource);
        ComPtr<IImageFileResource> restoredImage =
            QueryAs<IImageFileResource>(restored.Get(), IID_IImageFileResource);
        originalImage->GetSavedImagePath(a.Put());
        restoredImage->GetSavedImagePath(b.Put());
        EXPECT_EQ(a.Text(), b.Text()) << index;
        INT originalSize[2] = {}, restoredSize[2] = {};
        // The result codes are compared too: a kind of resource without a picture size has to
        // answer the same way before and after. The sizes start at zero, so they also match when
        // neither call fills them.
        EXPECT_EQ(originalImage->GetImageSize(originalSize),
                  restoredImage->GetImageSize(restoredSize));
        EXPECT_EQ(originalSize[0], restoredSize[0]);
        EXPECT_EQ(originalSize[1], restoredSize[1]);
        for (bool clip : {false, true}) {
            ComPtr<IThumbnail> before, after;
            clip ? original->GetClipThumbnail(before.Put()) : original->GetThumbnail(before.Put());
            clip ? restored->GetClipThumbnail(after.Put()) : restored->GetThumbnail(after.Put());
            const ThumbnailPicture beforePicture = PictureOf(before.Get());
            const ThumbnailPicture afterPicture = PictureOf(after.Get());
            EXPECT_EQ(beforePicture.header.biWidth, afterPicture.header.biWidth);
            EXPECT_EQ(beforePicture.header.biHeight, afterPicture.header.biHeight);
            EXPECT_TRUE(beforePicture.pixels == afterPicture.pixels) << index << " " << clip;
            // Two empty pictures would compare as equal above, so pixels are demanded here of each
            // kind except sound.
            if (originalType != RESTYPE_AUDIO) {
                EXPECT_FALSE(afterPicture.pixels.empty());
            }
        }
        if (originalType != RESTYPE_IMAGE) {
            ComPtr<IMediaInfo> before, after;
            original->GetMediaInfo(before.Put());
            restored->GetMediaInfo(after.Put());
            // Lengths are stored as whole thousandths of a second, so a probed length can change
            // by a rounding step when it is read back.
            EXPECT_NEAR(before->GetLength(), after->GetLength(), 0.001);
        }
    }
}

TEST_F(ListFileEntries, FrameRateLengthAndTimesSurviveAsThousandths) {
    const fs::path file = m_scratch / "clip.mp4";
    // The content is no video at all. The values below can therefore come only from the entry's
    // text.
    testsupport::WriteFileBytes(file, "any content: the entry is not probed again");
    ComPtr<IAVFileResource> resource;
    ASSERT_EQ(Restore(Entry(file, RESTYPE_VIDEO, kGoodMediaInfo), resource), S_OK);
    ComPtr<IMediaInfo> info;
    ASSERT_EQ(resource->GetMediaInfo(info.Put()), S_OK);
    EXPECT_DOUBLE_EQ(info->GetLength(), 5.005);
    ComPtr<IProgramInfos> programs;
    ASSERT_EQ(info->GetPrograms(programs.Put()), S_OK);
    ComPtr<IProgramInfo> program;
    ASSERT_EQ(programs->Item(0, program.Put()), S_OK);
    ComPtr<IStreamInfos> streams;
    ASSERT_EQ(program->GetVideoStreams(streams.Put()), S_OK);
    ComPtr<IStreamInfo> stream;
    ASSERT_EQ(streams->Item(0, stream.Put()), S_OK);
    EXPECT_DOUBLE_EQ(stream->GetVideoInfo()->FrameRate, 29.97);
    // The stored value is in milliseconds and the stream's in units of 100 ns, hence the factor
    // 10000. The product, 3,000,000,000, does not fit a signed 32-bit integer, which is why it is
    // computed as long long; the offset of -40 becomes -400000 in the same way.
    EXPECT_EQ(stream->GetPtsStart(), 300000LL * 10000);
    EXPECT_EQ(stream->GetPtsOffset(), -400000);
    EXPECT_EQ(stream->GetFourCC(), 875967080);
    ComPtr<IThumbnail> thumbnail;
    ASSERT_EQ(resource->GetThumbnail(thumbnail.Put()), S_OK);
    EXPECT_EQ(thumbnail->IsEmpty(), 1) << "an entry without thumbnails keeps empty ones";

    // The saved text must show the same whole numbers that were read, for example 29970 for a rate
    // of 29.97, and not a decimal fraction.
    const std::string saved = SavedText(resource.Get());
    for (const char* text : {"<FrameRate>29970</FrameRate>", "<MediaLength>5005</MediaLength>",
                             "<ptsStart>300000</ptsStart>", "<ptsOffset>-40</ptsOffset>",
                             "<Compression>842094169</Compression>", "<DecMod>3</DecMod>"})
        EXPECT_NE(saved.find(text), std::string::npos) << text;
    // The empty thumbnails handed out above must not turn into thumbnail elements when the entry
    // is saved.
    EXPECT_EQ(saved.find("ResThumbnail"), std::string::npos);
}

// An entry is kept as read in UTF-8, except one holding a lone surrogate (a list file in UTF-16
// may), which UTF-8 cannot hold: saved unchanged, each is handed back unit for unit, in the form
// it was read in (without the line breaks the writer puts between elements).
TEST_F(ListFileEntries, AnEntryIsHandedBackAsReadUnitForUnit) {
    const fs::path file = m_scratch / "clip.mp4";
    testsupport::WriteFileBytes(file, "content");
    const std::u16string entry = win::Utf8ToUtf16(Entry(file, RESTYPE_VIDEO, kGoodMediaInfo));
    const std::u16string alias = u"<Alias>clip</Alias>";
    // The first name is valid text with a character that takes two UTF-16 units. The second has a
    // lone high surrogate in its middle and the third a lone low surrogate at its end. The name is
    // put in after the entry is converted to UTF-16, because UTF-8 could not carry the last two.
    for (const std::u16string& named : {u"cl\u00EFp \U0001F600", u"cl\xD800ip", u"clip\xDC00"}) {
        std::u16string text = entry;
        text.replace(text.find(alias), alias.size(), u"<Alias>" + named + u"</Alias>");
        ComPtr<IAVFileResource> resource;
        ASSERT_EQ(Manager()->CreateFromXml(text.c_str(), 0, resource.Put()), S_OK);
        Bstr saved;
        ASSERT_EQ(QueryAs<ISerialize>(resource.Get(), IID_ISerialize)->Save(saved.Put(), 0), S_OK);
        EXPECT_TRUE(saved.View() == text) << win::Utf16ToUtf8(named);
    }
}

// Starts from two sound entries, the video text above and a picture entry saved by a real
// resource, and breaks one thing at a time. Each broken entry must be refused and no resource
// handed out.
TEST_F(ListFileEntries, EntriesThatCannotBeReadAreRefused) {
    const fs::path file = m_scratch / "clip.mp4";
    testsupport::WriteFileBytes(file, "content");
    WriteSolidPicture(m_scratch / "photo.png", 40, 30, kOrange);
    ComPtr<IAVFileResource> picture = Open(m_scratch / "photo.png");
    const std::string pictureEntry = SavedText(picture.Get());
    // Cuts out an element with its tags. The 3 added to the length of the name stands for the
    // characters `</` and `>` of the closing tag, so the end lies just behind it.
    auto element = [&pictureEntry](const std::string& name) {
        const std::size_t start = pictureEntry.find("<" + name + ">");
        const std::size_t end = pictureEntry.find("</" + name + ">") + name.size() + 3;
        return pictureEntry.substr(start, end - start);
    };
    const std::string resThumbnail = element("ResThumbnail");
    const std::string clipThumbnail = element("ClipThumbnail");
    // The text to replace has to be present: if it is not, find gives npos and replace throws
    // std::out_of_range. A case can therefore not pass unnoticed with an entry that was never
    // broken.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // A header of the right size that claims 100000 x 10 pixels at 32 bits, which would be
    // 4,000,000 bytes. It comes without any image data.
    BITMAPINFOHEADER wide{40, 100000, 10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const std::string absurdThumbnail =
        "<ResThumbnail>" + BlobElement("ImageHeader", &wide, 40) + "</ResThumbnail>";
    const std::string shortData(16, 'p');
    // The genuine header is kept and only the data after it is exchanged: 16 bytes that decode
    // without error but do not match the size the header calls for.
    const std::string shortThumbnail = resThumbnail.substr(0, resThumbnail.find("<ImageData>")) +
                                       BlobElement("ImageData", shortData.data(), 16) +
                                       "</ResThumbnail>";
    // The counts are right and the stream element is there; what it lacks is the block that says
    // what kind of stream it is.
    const std::string noStreamBlock =
        MediaInfoElement("1", ProgramElement("1", StreamElement("VideoStreamInfos", "")));
    struct Case {
        const char* name;
        std::string text;
        bool traced;  // "Parse File Resource [...] Failed!"
    };
    // The first five cases are refused without a trace line: the text is no entry, or lacks its
    // path, its alias or the whole media information. In the others these parts are present and
    // what lies inside the media information or the thumbnails is wrong; those leave the line that
    // names the file.
    const Case cases[] = {
        {"not well formed", Entry(file, 0, kGoodMediaInfo).substr(0, 60), false},
        {"another top element", "<Item><FilePath>" + file.string() + "</FilePath></Item>", false},
        {"no file path",
         replaced(Entry(file, 0, kGoodMediaInfo), file.string() + "</FilePath>", "</FilePath>"),
         false},
        {"no alias", replaced(Entry(file, 0, kGoodMediaInfo), "clip</Alias>", "</Alias>"), false},
        {"no media information", Entry(file, 0, ""), false},
        {"no program", Entry(file, 0, MediaInfoElement("0", ProgramElement("1", ""))), true},
        {"program count without programs", Entry(file, 0, MediaInfoElement("2", "")), true},
        {"stream without format blocks", Entry(file, 0, noStreamBlock), true},
        {"stream count without streams",
         Entry(file, 0, MediaInfoElement("1", ProgramElement("1", ""))), true},
        {"picture without thumbnails",
         replaced(replaced(pictureEntry, resThumbnail, ""), clipThumbnail, ""), true},
        {"thumbnail of absurd width", replaced(pictureEntry, resThumbnail, absurdThumbnail), true},
        {"thumbnail data that is not base64",
         replaced(pictureEntry, "<ImageData>", "<ImageData>!!!!"), true},
        {"thumbnail data of the wrong size", replaced(pictureEntry, resThumbnail, shortThumbnail),
         true},
    };
    for (const Case& test : cases) {
        // The trace keeps growing from case to case. Searching from its earlier length keeps a
        // line left by a previous case from counting for this one.
        const std::size_t traceBefore = Trace().size();
        ComPtr<IAVFileResource> resource;
        EXPECT_TRUE(FAILED(Restore(test.text, resource))) << test.name;
        EXPECT_FALSE(resource) << test.name;
        const bool traced =
            Trace().find("_CAVFileResourceObj::InitByXMLNode()_Parse File Resource [",
                         traceBefore) != std::string::npos;
        EXPECT_EQ(traced, test.traced) << test.name;
    }
    // The counterpart to the cases above: the untouched picture entry is accepted, so its altered
    // forms were refused for what was altered.
    ComPtr<IAVFileResource> restored;
    EXPECT_EQ(Restore(pictureEntry, restored), S_OK) << "the unchanged entry reads";
}

// Counts in the file claim two billion programs and streams; only the elements present are read.
TEST_F(ListFileEntries, CountsInTheFileDoNotSizeAnything) {
    const fs::path file = m_scratch / "clip.mp4";
    testsupport::WriteFileBytes(file, "content");
    const std::string text =
        Entry(file, RESTYPE_VIDEO,
              MediaInfoElement(
                  "2000000000",
                  ProgramElement("2000000000", StreamElement("VideoStreamInfos", kVideoBlock))));
    ComPtr<IAVFileResource> resource;
    ASSERT_EQ(Restore(text, resource), S_OK);
    ComPtr<IMediaInfo> info;
    resource->GetMediaInfo(info.Put());
    ComPtr<IProgramInfos> programs;
    ASSERT_EQ(info->GetPrograms(programs.Put()), S_OK);
    // The one program element present decides the count, not the two billion claimed in the text.
    EXPECT_EQ(programs->Count(), 1);
}

TEST_F(ListFileTest, DamagedListFilesLoadWhatTheyCanWithoutHarm) {
    const fs::path file = m_scratch / "clip.mp4";
    testsupport::WriteFileBytes(file, "content");
    const std::string good = Entry(file, RESTYPE_VIDEO, kGoodMediaInfo);
    std::string random(4096, '\0');
    // The bytes look random but are the same in every run: values from 0 to 250 in a pattern that
    // repeats after 251 bytes, so a failure can be reproduced.
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>(i * 7919 % 251);
    // The number beside each text is how many entries it must add. Only the last list adds any:
    // the empty entry between two good ones is skipped, and reading goes on after it.
    const std::pair<const char*, std::pair<std::string, int>> cases[] = {
        {"random bytes", {random, 0}},
        {"cut short", {"<AVFileResource><AVFileResArray>" + good.substr(0, 200), 0}},
        {"another root",
         {"<MediaList><AVFileResArray>" + good + "</AVFileResArray></MediaList>", 0}},
        {"no array", {"<AVFileResource>" + good + "</AVFileResource>", 0}},
        {"deep nesting", {std::string(20000, '<') + "a>", 0}},
        {"one bad entry among good ones",
         {"<AVFileResource><AVFileResArray>" + good + "<ResourceItem><FilePath/></ResourceItem>" +
              good + "</AVFileResArray></AVFileResource>",
          2}},
    };
    InitializeManager();
    ComPtr<IAVFileResourceMgr> manager = Manager();
    INT before = 0;
    for (const auto& [name, test] : cases) {
        testsupport::WriteFileBytes(m_resource / "AVFileResource.xml", test.first);
        // Reading a damaged list is not an error of the call: it answers S_OK and the manager
        // stays usable for the next case.
        ASSERT_EQ(manager->Initialize(WidePath(m_resource.string() + "/").c_str()), S_OK) << name;
        INT after = 0;
        manager->GetCount(&after);
        // Each reading appends to the entries already held, so the difference to the previous
        // count is what this file gave.
        EXPECT_EQ(after - before, test.second) << name;
        before = after;
    }
}

// A list file that is there but cannot be read as a list is named with its cause (a trace line,
// IMediaListFile) and left as it is; the next save moves it aside, bytes and all, to a name that
// says it is damaged (one of its own for each damaged list) and writes the new list in its place.
// A missing or empty list file is a new list: nothing is named or moved. A folder in the list's
// place is named too, and a save then writes nothing.
TEST_F(ListFileTest, ADamagedListIsNamedAndKeptBesideWhenANewListIsSaved) {
    // These three entries fill the list files on disk. The fourth picture is added to the manager
    // alone, so a saved list shows by its paths whether its content came from memory or from the
    // damaged file.
    const std::string entries = PhotoEntries({"p1.png", "p2.png", "p3.png"});
    const std::string full = ListText(entries);
    WriteSolidPicture(m_scratch / "p4.png", 32, 24, kOrange);
    const fs::path list = m_resource / "AVFileResource.xml";
    const std::u16string folder = WidePath(m_resource.string() + "/");
    ComPtr<IAVFileResourceMgr> manager = Manager();
    // This one entry is held through all the cases. It is what each save writes and why the count
    // below is 1, although nothing is read from the files.
    ASSERT_EQ(manager->Add(Open(m_scratch / "p4.png").Get()), S_OK);
    const ComPtr<IMediaListFile> listFile =
        QueryAs<IMediaListFile>(manager.Get(), IID_IMediaListFile);
    ASSERT_TRUE(listFile);
    Bstr text;
    ASSERT_EQ(listFile->GetListPath(text.Put()), S_OK);
    EXPECT_EQ(text.View(), WidePath(list));

    // `bytes` tells an empty file from a missing one, which an empty string alone could not. A
    // fault of S_OK means the state counts as a new list.
    const struct {
        const char* name;
        std::optional<std::string> bytes;  // none: no list file
        HRESULT fault;
    } cases[] = {
        {"cut short", full.substr(0, full.size() * 6 / 10), MEDIARY_E_LIST_CUT_SHORT},
        {"not XML", "a shopping list\n", MEDIARY_E_LIST_NOT_XML},
        {"another root", "<MediaList/>", MEDIARY_E_LIST_NOT_A_LIST},
        {"no array", "<AVFileResource>" + entries + "</AVFileResource>", MEDIARY_E_LIST_NOT_A_LIST},
        {"empty", "", S_OK},
        {"missing", std::nullopt, S_OK},
    };
    // Four of the six cases are damaged lists, so four names are collected. With the list and the
    // settings the folder must then hold six files, which is checked after the loop.
    std::set<fs::path> kept;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The save at the end of the previous case left a sound list here; it has to go before
        // this case puts its own file in place or leaves none.
        fs::remove(list);
        if (test.bytes) testsupport::WriteFileBytes(list, *test.bytes);
        const std::size_t tracedBefore = Trace().size();
        ASSERT_EQ(manager->Initialize(folder.c_str()), S_OK);
        INT count = 0;
        manager->GetCount(&count);
        // The list cut short still begins with whole entries, yet none of them is taken over: a
        // damaged list adds nothing.
        EXPECT_EQ(count, 1);
        // The call answers with the fault and fills in the path the damaged list was moved to.
        // That path is empty until a save has moved it.
        EXPECT_EQ(listFile->GetListFault(text.Put()), test.fault);
        EXPECT_EQ(text.View(), u"");
        const std::string traced = Trace().substr(tracedBefore);
        // The fault text is asked for only when there is a fault. Without one the searched text
        // ends after "damaged: ", so a trace line naming this list with any cause at all would
        // fail the check.
        const std::string named = "The media list " + list.string() + " is damaged: " +
                                  (FAILED(test.fault) ? MediaryListFaultText(test.fault) : "");
        EXPECT_EQ(traced.find(named) != std::string::npos, FAILED(test.fault)) << traced;
        if (test.bytes) {
            // Reading alone must not alter the file; it is the save below that moves it.
            EXPECT_EQ(testsupport::ReadFileBytes(list), *test.bytes);
        }

        ASSERT_EQ(manager->Save(), S_OK);
        const std::string saved = testsupport::ReadFileBytes(list);
        EXPECT_NE(saved.find((m_scratch / "p4.png").string()), std::string::npos);
        EXPECT_EQ(saved.find((m_scratch / "p1.png").string()), std::string::npos);
        // Saving does not clear the fault. It still describes the last reading, now together with
        // the path of the kept file.
        EXPECT_EQ(listFile->GetListFault(text.Put()), test.fault);
        if (SUCCEEDED(test.fault)) {
            EXPECT_EQ(text.View(), u"");
            continue;
        }
        const fs::path keptAs = win::Utf16ToUtf8(text.View());
        EXPECT_EQ(keptAs.parent_path(), m_resource);
        EXPECT_TRUE(keptAs.filename().string().starts_with("AVFileResource.damaged-")) << keptAs;
        EXPECT_EQ(testsupport::ReadFileBytes(keptAs), *test.bytes);
        // The set refuses a name it already holds. A repeated name would mean that a later damaged
        // list had overwritten an earlier one.
        EXPECT_TRUE(kept.insert(keptAs).second) << "kept twice under one name: " << keptAs;
    }
    // The list, the settings and each damaged list kept.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_resource), fs::directory_iterator()),
              2 + static_cast<std::ptrdiff_t>(kept.size()));

    // A folder now stands where the list file belongs. Unlike a damaged list it is not moved
    // aside: the save fails and the folder stays. GetListFault is called with null here because
    // the path is not wanted.
    fs::remove(list);
    fs::create_directory(list);
    ASSERT_EQ(manager->Initialize(folder.c_str()), S_OK);
    EXPECT_EQ(listFile->GetListFault(nullptr), MEDIARY_E_LIST_UNREADABLE);
    EXPECT_EQ(manager->Save(), E_FAIL);
    EXPECT_TRUE(fs::is_directory(list));
}

// An entry that did not change since it was read keeps its bytes when the list is saved, even
// where the writer would write it otherwise (here without line breaks); one whose fields or
// thumbnail changed since, in place too, is written anew and reads back as changed. A list read
// and saved again without a change is the same file.
TEST_F(ListFileTest, AnEntryThatDidNotChangeKeepsItsBytes) {
    const Pixel colours[] = {kOrange, {200, 40, 90, 255}, {30, 160, 60, 255}};
    std::vector<std::string> entries;
    for (std::size_t index = 0; index < std::size(colours); ++index) {
        const fs::path photo = m_scratch / ("p" + std::to_string(index) + ".jpg");
        WritePicture(photo, 640, 480, [&](int x, int y) {
            return Pixel{BYTE(colours[index][0] ^ x), BYTE(colours[index][1] ^ y), BYTE(x + y),
                         255};
        });
        Bstr text;
        ASSERT_EQ(QueryAs<ISerialize>(Open(photo).Get(), IID_ISerialize)->Save(text.Put(), 0),
                  S_OK);
        std::string entry = win::Utf16ToUtf8(text.View());
        // Taking out the line breaks makes a text that the writer would not produce itself. If it
        // is found again in the saved list, it was kept and not written anew.
        std::erase_if(entry, [](char c) { return c == '\r' || c == '\n'; });
        entries.push_back(entry);
    }
    const fs::path list = m_resource / "AVFileResource.xml";
    testsupport::WriteFileBytes(list, ListText(entries[0] + entries[1] + entries[2]));
    WriteSolidPicture(m_scratch / "added.png", 64, 48, kOrange);
    ComPtr<IAVFileResourceMgr> manager = Manager();
    const ComPtr<IMediaListFile> listFile =
        QueryAs<IMediaListFile>(manager.Get(), IID_IMediaListFile);
    // LockList also reads the list: the manager has not been initialized in this test, and the
    // entries used below come from this call.
    ASSERT_EQ(listFile->LockList(0, nullptr), S_OK);
    // Looks the entry up again on each call, so after the second LockList it gives the newly read
    // entries and not those of the first reading.
    const auto entry = [&](INT index) {
        ComPtr<IMoxResource> found;
        EXPECT_EQ(manager->GetResource(index, found.Put()), S_OK);
        return QueryAs<IAVFileResource>(found.Get(), IID_IAVFileResource);
    };
    // Entry 0 is left alone, entry 1 gets a changed field and entry 2 a changed thumbnail, so one
    // save covers the three ways an entry can stand to what was read.
    entry(1)->SetDecMod(7);
    ComPtr<IThumbnail> changed;
    ASSERT_EQ(entry(2)->GetThumbnail(changed.Put()), S_OK);
    ThumbnailPicture picture = PictureOf(changed.Get());
    std::fill(picture.pixels.begin(), picture.pixels.end(), BYTE(77));
    // The pixels are changed through the thumbnail the entry handed out; no method of the entry
    // itself is called. The save has to notice the change all the same, or it would write the old
    // text and lose the new picture.
    ASSERT_EQ(changed->SetFromBitmap(&picture.header, picture.pixels.data()), S_OK);
    ASSERT_EQ(manager->Add(Open(m_scratch / "added.png").Get()), S_OK);
    ASSERT_EQ(manager->Save(), S_OK);
    listFile->UnlockList();

    const std::string saved = testsupport::ReadFileBytes(list);
    EXPECT_NE(saved.find(entries[0]), std::string::npos) << "unchanged: kept as read";
    EXPECT_EQ(saved.find(entries[1]), std::string::npos) << "its DecMod changed";
    EXPECT_EQ(saved.find(entries[2]), std::string::npos) << "its thumbnail changed in place";
    // Reading under the lock replaces the entries held, where Initialize appends. The count is
    // therefore 4, the three from the file and the added one, and not 8.
    ASSERT_EQ(listFile->LockList(0, nullptr), S_OK);
    INT count = 0;
    manager->GetCount(&count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(entry(0)->GetDecMod(), 0);
    EXPECT_EQ(entry(1)->GetDecMod(), 7);
    ComPtr<IThumbnail> restored;
    ASSERT_EQ(entry(2)->GetThumbnail(restored.Put()), S_OK);
    EXPECT_TRUE(PictureOf(restored.Get()).pixels == picture.pixels);
    // The entries just read include some the writer has produced itself. Saving them unchanged has
    // to give the same file, byte for byte.
    ASSERT_EQ(manager->Save(), S_OK);
    listFile->UnlockList();
    EXPECT_TRUE(testsupport::ReadFileBytes(list) == saved)
        << "read and saved again without a change";
}

// A list read for a change (LockList) decodes an entry's thumbnails only when they are used. An
// entry whose thumbnail data is damaged is written back as it was read, also once its fields
// changed (written anew it would lose its pictures), and its thumbnails are refused as damaged;
// reading the list to show it still leaves that entry out. A sound entry changed is written anew
// with the pictures it was read with.
TEST_F(ListFileTest, AListReadForAChangeKeepsEntriesWhoseThumbnailsAreDamaged) {
    std::vector<std::string> entries;
    std::vector<ThumbnailPicture> pictures;
    for (const char* name : {"good.jpg", "damaged.jpg"}) {
        WritePicture(m_scratch / name, 320, 240, [](int x, int y) {
            return Pixel{BYTE(x), BYTE(y), BYTE(x ^ y), 255};
        });
        const ComPtr<IAVFileResource> opened = Open(m_scratch / name);
        Bstr text;
        ASSERT_EQ(QueryAs<ISerialize>(opened.Get(), IID_ISerialize)->Save(text.Put(), 0), S_OK);
        entries.push_back(win::Utf16ToUtf8(text.View()));
        ComPtr<IThumbnail> thumbnail;
        // Entry text and decoded picture are both kept: the text to see whether an entry was
        // written anew, the picture to see whether it survived that.
        ASSERT_EQ(opened->GetThumbnail(thumbnail.Put()), S_OK);
        pictures.push_back(PictureOf(thumbnail.Get()));
    }
    // The 11 is the length of the tag `<ImageData>`, so the position is that of the first data
    // character. Four characters replace four, which leaves the length alone; the exclamation mark
    // does not occur in base64, so the data can no longer be decoded.
    const std::size_t data = entries[1].find("<ImageData>") + 11;
    entries[1].replace(data, 4, "!!!!");
    const fs::path list = m_resource / "AVFileResource.xml";
    testsupport::WriteFileBytes(list, ListText(entries[0] + entries[1]));
    WriteSolidPicture(m_scratch / "added.png", 64, 48, kOrange);
    ComPtr<IAVFileResourceMgr> manager = Manager();
    const ComPtr<IMediaListFile> listFile =
        QueryAs<IMediaListFile>(manager.Get(), IID_IMediaListFile);
    const auto entry = [&](INT index) {
        ComPtr<IMoxResource> found;
        EXPECT_EQ(manager->GetResource(index, found.Put()), S_OK);
        return QueryAs<IAVFileResource>(found.Get(), IID_IAVFileResource);
    };
    // Thumbnails are not decoded in this reading, so the damage goes unnoticed at first and both
    // entries are held.
    ASSERT_EQ(listFile->LockList(0, nullptr), S_OK);
    INT count = 0;
    manager->GetCount(&count);
    ASSERT_EQ(count, 2) << "the entry with damaged thumbnail data is kept";
    // Both entries get the same change. It decides nothing for the sound one beyond being written
    // anew, while the damaged one must keep its old text in spite of it.
    entry(0)->SetDecMod(4);
    entry(1)->SetDecMod(4);
    ComPtr<IThumbnail> refused;
    // Only the first block of image data was damaged, yet both thumbnails of the entry are
    // refused, and neither call hands out an object.
    EXPECT_EQ(entry(1)->GetThumbnail(refused.Put()), MEDIARY_E_DAMAGED);
    EXPECT_EQ(entry(1)->GetClipThumbnail(refused.Put()), MEDIARY_E_DAMAGED);
    EXPECT_FALSE(refused);
    ASSERT_EQ(manager->Add(Open(m_scratch / "added.png").Get()), S_OK);
    ASSERT_EQ(manager->Save(), S_OK);
    listFile->UnlockList();

    const std::string saved = testsupport::ReadFileBytes(list);
    EXPECT_EQ(saved.find(entries[0]), std::string::npos) << "its DecMod changed";
    // Kept as read means that the change to DecMod is not stored: the old text wins, because the
    // pictures could not be written again.
    EXPECT_NE(saved.find(entries[1]), std::string::npos) << "damaged: kept as read";
    ASSERT_EQ(listFile->LockList(0, nullptr), S_OK);
    manager->GetCount(&count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(entry(0)->GetDecMod(), 4);
    ComPtr<IThumbnail> restored;
    ASSERT_EQ(entry(0)->GetThumbnail(restored.Put()), S_OK);
    // The sound entry was written anew without its thumbnails having been asked for. Its pixels
    // must still equal those of the resource it was first made from.
    EXPECT_TRUE(PictureOf(restored.Get()).pixels == pictures[0].pixels);
    listFile->UnlockList();

    // The manager still holds the three entries read under the lock. Of the three in the file this
    // reading adds two, the good one and the added one, and the difference is what the check below
    // counts.
    InitializeManager();  // appends what it reads
    INT shown = 0;
    manager->GetCount(&shown);
    EXPECT_EQ(shown - count, 2) << "read to be shown, the damaged entry is left out";
}

// A list file that is a link: the file it leads to is the list. It is read, locked and written
// through the link, and a damaged one is moved aside beside that file; the link stays and leads
// to the new list. A link in a circle is named so, not as damaged; it cannot be locked or saved,
// and nothing is moved or made.
TEST_F(ListFileTest, AListFileThatIsALinkIsTheFileItLeadsTo) {
    WriteSolidPicture(m_scratch / "p4.png", 32, 24, kOrange);
    const std::string full = ListText(PhotoEntries({"p1.png", "p2.png"}));
    // Half of the text breaks off inside the entries, so this list has neither its last entry
    // whole nor its closing tags.
    const std::string cut = full.substr(0, full.size() / 2);
    const fs::path lists = m_scratch / "lists";
    fs::create_directory(lists);
    // The number of entries is what the locked reading must hold; in the circle case it is not
    // compared, as the lock is refused there.
    const struct {
        const char* name;
        std::optional<std::string> bytes;  // none: a link in a circle
        HRESULT fault;
        INT entries;  // read under the lock
    } cases[] = {
        {"to a list", full, S_OK, 2},
        {"to a damaged list", cut, MEDIARY_E_LIST_CUT_SHORT, 0},
        {"in a circle", std::nullopt, MEDIARY_E_LIST_LINK_LOOP, 0},
    };
    ComPtr<IAVFileResourceMgr> manager = Manager();
    const ComPtr<IMediaListFile> listFile =
        QueryAs<IMediaListFile>(manager.Get(), IID_IMediaListFile);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const fs::path folder = m_scratch / (std::string("link ") + test.name);
        fs::create_directory(folder);
        const fs::path link = folder / "AVFileResource.xml";
        // The lists that can be read lie in a folder apart from their link. This lets the checks
        // tell what is written beside the link from what is written beside the file it leads to.
        const fs::path target =
            test.bytes ? lists / (std::string(test.name) + ".xml") : folder / "loop.xml";
        if (test.bytes) testsupport::WriteFileBytes(target, *test.bytes);
        // For the circle, loop.xml is made to lead to the link before the link exists; a symbolic
        // link may be created without its target. The next line closes the circle by leading the
        // link back to loop.xml.
        if (!test.bytes) fs::create_symlink(link, target);
        fs::create_symlink(target, link);

        const std::size_t tracedBefore = Trace().size();
        // Each case has a folder of its own, and Initialize points the one manager at the list in
        // it.
        ASSERT_EQ(manager->Initialize(WidePath(folder.string() + "/").c_str()), S_OK);
        EXPECT_EQ(listFile->GetListFault(nullptr), test.fault);
        const bool loop = test.fault == MEDIARY_E_LIST_LINK_LOOP;
        EXPECT_EQ(listFile->LockList(0, nullptr), loop ? E_FAIL : S_OK);
        INT count = -1;
        manager->GetCount(&count);
        if (!loop) {
            // Entries from the earlier case and from Initialize are gone after the locked reading.
            // Hence a damaged list gives exactly 0 here, even though the manager held entries
            // before.
            EXPECT_EQ(count, test.entries);
        }
        ASSERT_EQ(manager->Add(Open(m_scratch / "p4.png").Get()), S_OK);
        EXPECT_EQ(manager->Save(), loop ? E_FAIL : S_OK);
        listFile->UnlockList();
        // Writing a new file and renaming it onto the link's own path would have replaced the link
        // with a plain file. It must still be a link and lead to the same target.
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), target);
        Bstr keptAs;
        EXPECT_EQ(listFile->GetListFault(keptAs.Put()), test.fault);
        if (loop) {
            const std::string traced = Trace().substr(tracedBefore);
            const std::string named = "The media list " + link.string() +
                                      " cannot be read: it is a link that leads in a circle; it "
                                      "is left as it is";
            EXPECT_NE(traced.find(named), std::string::npos) << traced;
            // A link in a circle has a wording of its own. It must not be called damaged, since no
            // list was ever read.
            EXPECT_EQ(traced.find("damaged"), std::string::npos) << traced;
            EXPECT_EQ(keptAs.View(), u"");
            // Only the two links themselves are in the folder: the refused lock and the failed
            // save have left no file behind.
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
            continue;
        }
        const std::string saved = testsupport::ReadFileBytes(target);
        EXPECT_NE(saved.find((m_scratch / "p4.png").string()), std::string::npos);
        // The entry of p1 is in the new list exactly when the old one could be read. A damaged
        // list contributes nothing, and only p4 is saved.
        EXPECT_EQ(saved.find((m_scratch / "p1.png").string()) != std::string::npos,
                  test.entries > 0);
        // The lock file belongs to the file the link leads to and is gone once the list is
        // unlocked.
        EXPECT_FALSE(fs::exists(target.string() + ".lock"));
        // The folder still holds nothing but the link, so neither the lock nor a list moved aside
        // was put there.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        if (SUCCEEDED(test.fault)) {
            EXPECT_EQ(keptAs.View(), u"");
            continue;
        }
        const fs::path kept = win::Utf16ToUtf8(keptAs.View());
        // The damaged list is kept in the folder of the real file, not in that of the link, and
        // with the bytes it had.
        EXPECT_EQ(kept.parent_path(), lists);
        EXPECT_EQ(testsupport::ReadFileBytes(kept), *test.bytes);
    }
}

}  // namespace
}  // namespace mediarytest
