// Resource items, their lists and the resource file: kind flags, list operations, the file's
// layout and order, what loading takes and skips, failed saves, and the cached thumbnail.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>
#include <csignal>

#include "FakeResources.h"
#include "core/ResourceConfig.h"
#include "kqcontrols/GPObjects.h"

namespace {

using namespace coretest;

// Without a resource the item gets a null base. Otherwise the base refers to the caller's object,
// which has to live as long as the item; the tests therefore declare the resource before the items
// and lists.
std::unique_ptr<TResourceItem> NewItem(const QString& id, IMoxResource* resource = nullptr) {
    return std::make_unique<TResourceItem>(
        resource ? std::make_unique<TResourceBase>(resource) : nullptr, id);
}

// A file that cannot be opened gives the same empty result as an empty one, so callers should
// compare with content that is not empty.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT leaves just this helper, and the calling test goes on with the failure
    // recorded. It also requires the helper to return void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QStringList IdsOf(const TResourceList& list) {
    QStringList ids;
    for (TResourceItem* item : list) ids << item->Id;
    return ids;
}

class ResourceConfigTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return QDir(m_folder.path()).filePath(name); }
    QString File() const { return Path("ResourceConfig.xml"); }

    // A file of one ThemeResourceList holding the given ResourceItem elements.
    void WriteThemes(const QByteArray& items) {
        // The items go in as they are, without escaping, so they must already be well-formed XML.
        WriteBytes(File(),
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><ResourceConfig>"
                   "<ResourceList Name=\"ThemeResourceList\">" +
                       items + "</ResourceList></ResourceConfig>");
    }

    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, which is
    // removed with the fixture.
    QTemporaryDir m_folder;
};

// The top bit 0x8000 is set in each case. Video, audio and image add 1, 2 and 4, while the
// remaining types add nothing.
TEST(ResourceItems, TheKindFlagsFollowTheResourceType) {
    const struct {
        INT type;
        std::uint16_t flag;
    } cases[] = {
        {RESTYPE_VIDEO, 0x8001},    {RESTYPE_AUDIO, 0x8002},  {RESTYPE_IMAGE, 0x8004}, {12, 0x8000},
        {RESTYPE_TEMPLATE, 0x8000}, {RESTYPE_MOTION, 0x8000},
    };
    for (const auto& c : cases) {
        FakeResource resource;
        resource.type = c.type;
        EXPECT_EQ(NewItem("x", &resource)->Flag, c.flag) << c.type;
    }
    const auto none = NewItem("none");
    EXPECT_EQ(none->Flag, 0x8000);
    EXPECT_EQ(none->OrderId, 0);
    EXPECT_EQ(none->Progress, 0);
    // The thumbnail object exists even here; it is its handle that is null, so callers test the
    // handle.
    EXPECT_EQ(none->GetThumbnail()->Handle(), nullptr) << "no resource, no picture";
}

TEST(ResourceLists, FindSortRenumberAndDelete) {
    TResourceList list("ThemeResourceList");
    for (const char* id : {"b", "a", "c"}) list.Add(NewItem(id));
    // The order numbers 5, -1 and 2 for b, a and c sort to a, c, b, so a negative number comes
    // first.
    list.Items(0)->OrderId = 5;
    list.Items(1)->OrderId = -1;
    list.Items(2)->OrderId = 2;
    EXPECT_EQ(list.IndexOf("c"), 2);
    EXPECT_EQ(list.IndexOf("C"), -1) << "Ids are compared exactly";
    // Adding an item sets its link back to the list, which Delete relies on to take the item out.
    EXPECT_EQ(list.Items(1)->List, &list);
    list.Sort();
    EXPECT_EQ(IdsOf(list), (QStringList{"a", "c", "b"}));
    list.Renumber();
    // Numbers follow the position from zero, so b, now last, changes from 5 to 2.
    EXPECT_EQ(list.Items(2)->OrderId, 2);
    // The item removes itself from the list and is freed, so a pointer to it must not be used
    // afterwards.
    list.Items(1)->Delete();
    EXPECT_EQ(IdsOf(list), (QStringList{"a", "b"}));
    // An item outside a list frees itself.
    NewItem("loose").release()->Delete();
}

TEST_F(ResourceConfigTest, TheFileKeepsTheListsAndTheirOrder) {
    FakeResource video;
    video.type = RESTYPE_VIDEO;
    TResourceList themes("ThemeResourceList");
    TResourceList projects("ProjectResourceList");
    themes.Add(NewItem("{B}", &video));
    themes.Add(NewItem("{A}"))->ZebID = 501;
    themes.Items(1)->Preview = "https://host/a.jpg";
    themes.Items(1)->Progress = 40;
    projects.Add(NewItem("/home/me/one.qproj"));
    TResourceConfig config(File());
    config.AddList(&themes);
    config.AddList(&projects);
    // Gives {B} the number 0 and {A} the number 1, which is the order that the reload below has to
    // restore.
    themes.Renumber();
    ASSERT_TRUE(config.SaveToFile());

    const QByteArray text = ReadBytes(File());
    // The file begins with a UTF-8 byte order mark and uses CRLF line ends; the comparisons depend
    // on these exact bytes.
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"));
    EXPECT_TRUE(
        text.contains("\r\n  <ResourceList Name=\"ThemeResourceList\">\r\n"
                      "    <ResourceItem Id=\"{B}\">\r\n      <Flag>$8001</Flag>"));
    // This is {A}: without a resource its flag is the bare $8000, and fields without text are
    // written as empty elements instead of being left out.
    EXPECT_TRUE(
        text.contains("<Flag>$8000</Flag>\r\n      <OrderId>1</OrderId>\r\n"
                      "      <ZebID>501</ZebID>\r\n"
                      "      <Preview>https://host/a.jpg</Preview>\r\n"
                      "      <Attachment />\r\n      <Download />\r\n      <Sample />"))
        << text.toStdString();
    // The lists are written in the order in which they were added to the config.
    EXPECT_LT(text.indexOf("ThemeResourceList"), text.indexOf("ProjectResourceList"));
    EXPECT_FALSE(text.contains("Progress")) << "progress is not stored";

    // Built again in another order, the lists take the saved order back.
    TResourceList again("ThemeResourceList");
    again.Add(NewItem("{A}"));
    again.Add(NewItem("{B}", &video));
    TResourceConfig reload(File());
    reload.AddList(&again);
    reload.LoadFromFile();
    // Loading fills in the saved order numbers, and sorting then moves the items. They were added
    // as {A}, {B} and end as {B}, {A}.
    again.Sort();
    EXPECT_EQ(IdsOf(again), (QStringList{"{B}", "{A}"}));
    EXPECT_EQ(again.Items(1)->ZebID, 501);
    EXPECT_EQ(again.Items(1)->Preview, "https://host/a.jpg");
    EXPECT_EQ(again.Items(1)->Progress, 0);
}

TEST_F(ResourceConfigTest, OnlyItemsTheListsHoldAreLoadedAndKept) {
    // Element and attribute names match in any letter case, but Ids do not: "{kept}" is a
    // different item from "{KEPT}". Unknown elements are passed over.
    WriteThemes(
        "<ResourceItem Id=\"{GONE}\"><OrderId>7</OrderId></ResourceItem>"
        "<resourceitem id=\"{KEPT}\"><orderid>3</orderid><ZEBID>9</ZEBID>"
        "<Unknown>x</Unknown><Sample>s.wmv</Sample></resourceitem>"
        "<ResourceItem Id=\"{KEPT}\"><OrderId>8</OrderId></ResourceItem>"
        "<ResourceItem Id=\"{kept}\"><OrderId>4</OrderId></ResourceItem>");
    TResourceList themes("themeresourcelist");
    themes.Add(NewItem("{KEPT}"));
    themes.Add(NewItem("{NEW}"));
    TResourceList other("ProjectResourceList");
    // The same Id stands in the file under the theme list, so this item must not receive its order
    // number 7.
    other.Add(NewItem("{GONE}"));
    TResourceConfig config(File());
    config.AddList(&themes);
    config.AddList(&other);
    config.LoadFromFile();
    EXPECT_EQ(themes.Items(0)->OrderId, 3) << "the first element of an Id counts";
    EXPECT_EQ(themes.Items(0)->ZebID, 9);
    EXPECT_EQ(themes.Items(0)->Sample, "s.wmv");
    EXPECT_EQ(themes.Items(1)->OrderId, 0);
    EXPECT_TRUE(themes.Items(1)->Sample.isEmpty());
    EXPECT_EQ(other.Items(0)->OrderId, 0) << "an Id of another list";
    ASSERT_TRUE(config.SaveToFile());
    const QByteArray saved = ReadBytes(File());
    EXPECT_FALSE(saved.contains("{kept}")) << "an Id no list holds is dropped";
    EXPECT_FALSE(saved.contains("<OrderId>7<"));
    // The file is written from the lists in memory: {KEPT} and {NEW} from one, {GONE} from the
    // other.
    EXPECT_EQ(saved.count("<ResourceItem "), 3);

    TResourceConfig missing(Path("none.xml"));
    missing.AddList(&themes);
    missing.LoadFromFile();
    // Loading a file that does not exist changes nothing, so the value loaded earlier is still
    // there.
    EXPECT_EQ(themes.Items(0)->OrderId, 3);
}

TEST_F(ResourceConfigTest, AValueThatIsNoNumberKeepsItsFieldAndTheRestLoads) {
    // A dollar sign marks hexadecimal, so $10 is 16. $18001 keeps its low 16 bits, 0x8001, and
    // $FFFFFFFF becomes -1 as a signed 32-bit number. Spaces around a number are accepted, but
    // "12x", "1.5", a lone "$" and a value beyond 32 bits are refused.
    const struct {
        const char* flag;
        const char* orderId;
        const char* zebId;
        std::uint16_t expectedFlag;
        std::int32_t expectedOrder, expectedZeb;
    } cases[] = {
        {"$8004", "12", "-3", 0x8004, 12, -3},
        {"$18001", "$10", "+7", 0x8001, 16, 7},
        {"x", "12x", "", 0x8000, 1, 2},
        {"$", "1.5", "99999999999", 0x8000, 1, 2},
        {" $8002 ", " 4 ", "$FFFFFFFF", 0x8002, 4, -1},
    };
    for (const auto& c : cases) {
        WriteThemes(QByteArray("<ResourceItem Id=\"t\"><Flag>") + c.flag + "</Flag><OrderId>" +
                    c.orderId + "</OrderId><ZebID>" + c.zebId +
                    "</ZebID><Download>d</Download></ResourceItem>");
        TResourceList themes("ThemeResourceList");
        TResourceItem* item = themes.Add(NewItem("t"));
        // These starting values, 1 and 2, are what the table expects when a text is refused; the
        // flag's is 0x8000, since the item has no resource.
        item->OrderId = 1;
        item->ZebID = 2;
        TResourceConfig config(File());
        config.AddList(&themes);
        config.LoadFromFile();
        EXPECT_EQ(item->Flag, c.expectedFlag) << c.flag;
        EXPECT_EQ(item->OrderId, c.expectedOrder) << c.orderId;
        EXPECT_EQ(item->ZebID, c.expectedZeb) << c.zebId;
        // Download comes after the numbers in the file, so a refused one must not end the reading
        // of the item.
        EXPECT_EQ(item->Download, "d");
    }
}

TEST_F(ResourceConfigTest, IdsAndNamesWithQuotesAreMatchedAsValues) {
    // Holds quotes, a piece of query syntax and XML's special characters. Each must be escaped in
    // the file and compared as plain text, never read as part of a query or as markup.
    const QStringList ids{"/home/a\"b/x.qproj", "x\"] | //*[@Id=\"", "it's <&>"};
    const QString name = "My \"List\"";
    {
        TResourceList list(name);
        for (const QString& id : ids) list.Add(NewItem(id))->Sample = "s:" + id;
        TResourceConfig config(File());
        config.AddList(&list);
        ASSERT_TRUE(config.SaveToFile());
    }
    TResourceList list(name);
    // Added in reverse, so matching the items by position instead of by Id would give them the
    // wrong samples.
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) list.Add(NewItem(*id));
    TResourceConfig config(File());
    config.AddList(&list);
    config.LoadFromFile();
    for (TResourceItem* item : list) EXPECT_EQ(item->Sample, "s:" + item->Id);
}

TEST_F(ResourceConfigTest, AFailedSaveKeepsTheOldFile) {
    const QByteArray old = "<ResourceConfig>old</ResourceConfig>";
    TResourceList list("ThemeResourceList");
    // Fifty items make the file much longer than the 256 bytes allowed further down.
    for (int i = 0; i < 50; ++i) list.Add(NewItem(QString("{%1}").arg(i)));
    TResourceConfig config(File());
    config.AddList(&list);

    // A folder the program may not write to (root may write anywhere: then nothing fails here).
    WriteBytes(File(), old);
    // The old file itself stays writable; it is creating or renaming files in the folder that is
    // refused.
    ASSERT_TRUE(QFile::setPermissions(m_folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    const bool folderRefuses = ::access(m_folder.path().toUtf8().constData(), W_OK) != 0;
    if (folderRefuses) {
        EXPECT_FALSE(config.SaveToFile());
    }
    // Write access comes back before the checks, since the rest of the test and the removal of the
    // folder need it.
    QFile::setPermissions(m_folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (folderRefuses) {
        EXPECT_EQ(ReadBytes(File()), old);
    }

    // A disk that fills up while the file is written.
    WriteBytes(File(), old);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error that the save can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers just the soft limit, which a process may raise again up to the unchanged hard limit.
    small.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is checked after the limit and the signal are restored, because the limit covers
    // each file the process writes, including redirected test output.
    const bool saved256 = config.SaveToFile();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved256);
    EXPECT_EQ(ReadBytes(File()), old);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{"ResourceConfig.xml"})
        << "no temporary file is left";
    // The same config can save once the limit is gone, so a failed attempt leaves it usable.
    EXPECT_TRUE(config.SaveToFile());
}

TEST_F(ResourceConfigTest, AnUnreadableFileLoadsNothing) {
    // A folder at the file's path exists but cannot be read as a file; the second file breaks off
    // inside an element.
    QDir(m_folder.path()).mkdir("ResourceConfig.xml");
    WriteBytes(Path("broken.xml"), "<ResourceConfig><ResourceList Name=\"L\"><ResourceItem");
    for (const QString& file : {File(), Path("broken.xml")}) {
        TResourceList list("L");
        list.Add(NewItem("a"));
        TResourceConfig config(file);
        config.AddList(&list);
        config.LoadFromFile();
        EXPECT_EQ(list.Items(0)->OrderId, 0);
    }
}

TEST_F(ResourceConfigTest, TheThumbnailComesFromTheFileElseFromThePixels) {
    // Called before any thumbnail is made, since those are GDI+ bitmaps.
    StartGdiPlus();
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    // White but fully transparent, so drawing it over black must give black; copying the colour
    // alone would give white.
    picture.setPixel(1, 0, qRgba(255, 255, 255, 0));
    ASSERT_TRUE(picture.save(Path("thumb.png")));
    WriteBytes(Path("broken.png"), "not a picture");
    // A readable picture file wins over the resource's own pixels, which step in when the file is
    // missing or broken. With neither, as in the last row, the width 0 stands for a thumbnail
    // without a handle.
    const struct {
        QString path;
        bool givesBits;
        int width;
        std::uint32_t firstPixel, secondPixel;
    } cases[] = {
        {Path("thumb.png"), true, 2, 0xFFFF0000, 0xFF000000},
        {Path("missing.png"), true, 1, 0x04030201, 0},
        {Path("broken.png"), true, 1, 0x04030201, 0},
        {Path("missing.png"), false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        FakeResource resource;
        resource.thumbnail.path = c.path.toStdU16String();
        resource.thumbnail.givesBitmap = c.givesBits;
        TResourceItem item(std::make_unique<TResourceBase>(&resource), "t");
        TBitmap* thumbnail = item.GetThumbnail();
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(item.GetThumbnail(), thumbnail) << "cached";
        if (c.width == 0) {
            EXPECT_EQ(thumbnail->Handle(), nullptr);
            continue;
        }
        ASSERT_NE(thumbnail->Handle(), nullptr) << c.path.toStdString();
        ASSERT_EQ(thumbnail->Width(), c.width);
        const auto* row = static_cast<const std::uint32_t*>(thumbnail->ScanLine(0));
        EXPECT_EQ(row[0], c.firstPixel);
        if (c.width == 2) {
            // Setting the alpha bits on the result makes this a comparison of colour alone.
            EXPECT_EQ(row[1] | 0xFF000000, c.secondPixel) << "over black";
        }
        // Without this the cached picture would be returned again. The resource then offers
        // neither file nor pixels, so a null handle shows that it was asked anew.
        item.DropThumbnail();
        resource.thumbnail.givesBitmap = false;
        resource.thumbnail.path = u"/none";
        EXPECT_EQ(item.GetThumbnail()->Handle(), nullptr) << "loaded again";
    }
}

}  // namespace
