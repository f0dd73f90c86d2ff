// The skin engine over skin folders written into a temporary folder: preloading, lookups, loads
// on demand, reloads with their listeners, the image cache and the paths it refuses.
#include "kqcontrols/KQSkinEngine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <vector>

#include "kqcontrols/KQSkinPart.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcltest/WidgetTest.h"

using namespace Qt::StringLiterals;

namespace {

// A program folder with Skin/<name>/ folders, and an engine of its own reading them.
class SkinFolders : public ::testing::Test {
protected:
    // Every lookup of a skin name goes through the reader's program folder, so it is set before a
    // test body runs; "Default" then means Skin/Default inside the temporary folder.
    SkinFolders() { engine.Reader()->ProgramFolder = temp.path(); }

    // Plain joining with a slash: nothing is normalised, so a trailing slash in the argument stays
    // in the result. The last step of the path test depends on that.
    QString Path(const QString& relative) const { return temp.path() + u'/' + relative; }

    // Creates the parent folders first, since QFile does not. An ASSERT in a helper leaves only
    // the helper, so a failed open marks the test as failed but its body goes on. The file is
    // closed, and so flushed, when the function returns.
    void Write(const QString& relative, const QByteArray& content) const {
        QDir().mkpath(QFileInfo(Path(relative)).path());
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A skin file holding the given items (name="..." attributes and content).
    void WriteSkin(const QString& relative, const QByteArray& items) const {
        // The items go in unescaped and must be well-formed XML by themselves. A test that needs a
        // broken document calls Write with its own root element.
        Write(relative, "<Skin>" + items + "</Skin>");
    }
    // The pictures are plain red, so their size is what tells one from another in the tests.
    void WritePng(const QString& relative, int width, int height) const {
        QDir().mkpath(QFileInfo(Path(relative)).path());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(Path(relative), "PNG"));
    }

    // Declared before the engine and therefore destroyed after it: the folder is still there for
    // as long as the engine lives.
    QTemporaryDir temp;
    TKQSkinEngine engine{nullptr};
};

// Listeners are registered with a TObject as owner and get that pointer back, which is why the log
// derives from TObject.
struct StageLog : TObject {
    std::vector<int> stages;
};

// The cast holds only for listeners registered with a StageLog as their owner.
void RecordStage(TObject* owner, TKQSkinEngine*, int stage) {
    static_cast<StageLog*>(owner)->stages.push_back(stage);
}

// Both files define the same item in different case, and the part names "c" and "m" show which
// definition was kept.
TEST_F(SkinFolders, PreloadedFilesComeFirstInListOrderAndDuplicatesAreSkipped) {
    // The list an engine starts with, before anything is set.
    EXPECT_EQ(engine.PreloadList(), QStringList{QStringLiteral("Controls")});
    WriteSkin(u"Skin/Default/Controls.xml"_s, R"(<Item name="Shared"><Part Name="c"/></Item>)");
    WriteSkin(u"Skin/Default/Main.xml"_s,
              R"(<Item name="shared"><Part Name="m"/></Item><Item name="Main"/>)");
    // "CONTROLS" repeats "Controls" when case is ignored, so three entries leave two, in the order
    // of their first appearance.
    engine.SetPreloadList({u"Controls"_s, u"Main"_s, u"CONTROLS"_s});
    EXPECT_EQ(engine.PreloadList().size(), 2);
    EXPECT_TRUE(engine.SelectSkin(u"Default"_s));
    EXPECT_EQ(engine.FileCount(), 2);
    // Three definitions, two items: Controls.xml is read first, so the "shared" of Main.xml is
    // dropped while the "Main" item beside it still counts.
    EXPECT_EQ(engine.ItemCount(), 2);
    const TSkinItem* shared = engine.FindLoadedItem(u"SHARED"_s);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->File->FileName, u"Controls"_s);
    EXPECT_EQ(shared->GetPartByIndex(0)->Name, u"c"_s);
    EXPECT_NE(engine.FindLoadedItem(u"Main"_s), nullptr);
}

// An empty name means two things: FindItem answers with nothing, while FindLoadedItem falls back
// to the loaded item called "Default".
TEST_F(SkinFolders, EmptyNamesFindNothingButTheDefaultItemAmongLoadedOnes) {
    WriteSkin(u"Skin/Default/Controls.xml"_s, R"(<Item name="Default"/>)");
    engine.SelectSkin(u"Default"_s);
    EXPECT_EQ(engine.FindItem(QString()), nullptr);
    const TSkinItem* item = engine.FindLoadedItem(QString());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name, u"Default"_s);
    EXPECT_EQ(engine.FindLoadedItem(u"default"_s), item);
}

TEST_F(SkinFolders, ItemsLoadOnDemandFromTheirFileAndMissesAreRemembered) {
    // This item has no name attribute and takes the name of its file, which the lookup of "Button"
    // below confirms.
    WriteSkin(u"Skin/Default/Button.xml"_s, R"(<Item><Part id="3" Name="three"/></Item>)");
    WriteSkin(u"Skin/Default/Other.xml"_s, R"(<Item name="SomethingElse"/>)");
    engine.SelectSkin(u"Default"_s);
    // There is no Controls.xml in this skin, so preloading leaves no file behind and the counts
    // below come from loads on demand alone.
    ASSERT_EQ(engine.FileCount(), 0);

    // Asking for a part is enough to load Button.xml; the 3 is matched against the part's id
    // attribute, not its position, as the item has a single part.
    const TSkinItemPart* part = engine.FindPart(u"Button"_s, 3);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Name, u"three"_s);
    EXPECT_EQ(engine.FileCount(), 1);
    EXPECT_EQ(engine.FindItem(u"Button"_s)->Name, u"Button"_s);

    // A file that does not define its item is read once, a missing file looked for once.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(engine.FindItem(u"Other"_s), nullptr);
        EXPECT_EQ(engine.FindItem(u"Ghost"_s), nullptr);
    }
    // Button.xml and Other.xml. The second is kept although it lacks the wanted item; Ghost adds
    // nothing because there was no file.
    EXPECT_EQ(engine.FileCount(), 2);
    // The file turns up after the miss was remembered, so the lookup still fails until Reload
    // clears what the engine knows.
    WriteSkin(u"Skin/Default/Ghost.xml"_s, R"(<Item/>)");
    EXPECT_EQ(engine.FindItem(u"Ghost"_s), nullptr);
    engine.Reload();
    EXPECT_NE(engine.FindItem(u"Ghost"_s), nullptr);
    EXPECT_EQ(engine.FileCount(), 1);  // on-demand files are not reloaded
}

// Three kinds of failure: a value that cannot be read, a document without items and XML that is
// not well-formed.
TEST_F(SkinFolders, FilesThatFailAreNotKept) {
    // The bad colour sits in the second item. The first one is valid, yet it must not stay behind,
    // so a file is taken as a whole or not at all.
    WriteSkin(
        u"Skin/Default/BadColour.xml"_s,
        R"(<Item name="BadColour"/><Item name="Later"><Part><State><Color>reddish</Color></State></Part></Item>)");
    WriteSkin(u"Skin/Default/NoItems.xml"_s, R"(<Graphic Name="x.png"/>)");
    Write(u"Skin/Default/Broken.xml"_s, "<Skin><Item name=\"Broken\"></Skin>");
    engine.SelectSkin(u"Default"_s);
    for (const QString& name : {u"BadColour"_s, u"NoItems"_s, u"Broken"_s}) {
        EXPECT_FALSE(engine.LoadSkinFile(name)) << name.toStdString();
        // FindItem would load the file on demand, so this also shows that a second way in gives no
        // half-read item.
        EXPECT_EQ(engine.FindItem(name), nullptr) << name.toStdString();
    }
    EXPECT_EQ(engine.FileCount(), 0);
    EXPECT_EQ(engine.ItemCount(), 0);
}

// Listeners are called with stage 0 and then stage 1. A listener may hold a part of the old skin
// until the second call returns, and can already look up its replacement in that call.
TEST_F(SkinFolders, PartsOfTheOldSkinLiveThroughBothListenerStages) {
    WriteSkin(
        u"Skin/Default/Controls.xml"_s,
        R"(<Item name="Button"><Part Name="face"><State Width="4" Height="4"/></Part></Item>)");
    engine.SelectSkin(u"Default"_s);
    // The part in the file has no id and is found under 0.
    TSkinItemPart* old = engine.FindPart(u"Button"_s, 0);
    ASSERT_NE(old, nullptr);

    struct Listener : StageLog {
        TSkinItemPart* part = nullptr;
        std::vector<QString> seen;
        const TSkinItemPart* fresh = nullptr;
    } listener;
    listener.part = old;
    // The lambda captures nothing; what it needs travels through the owner pointer it was
    // registered with.
    const TSkinChangeProc callback = [](TObject* owner, TKQSkinEngine* engine, int stage) {
        auto* self = static_cast<Listener*>(owner);
        self->stages.push_back(stage);
        // Reading the old part after its files were replaced is what the sanitizers watch.
        self->seen.push_back(self->part->Name +
                             QString::number(self->part->GetState(0)->GetWidth()));
        // The lookup is made while the old part is still alive, so the two cannot share an address
        // and the comparison of pointers below is meaningful.
        if (stage == 1) self->fresh = engine->FindPart(u"Button"_s, 0);
    };
    TObject* owner = &listener;
    // Callback and owner together identify a listener. Adding the pair again reports success
    // without a second entry: one reload gives two calls, not four, and the second removal finds
    // nothing.
    EXPECT_TRUE(engine.AddListener(callback, owner));
    EXPECT_TRUE(engine.AddListener(callback, owner));  // registered once
    engine.Reload();
    EXPECT_EQ(listener.stages, (std::vector<int>{0, 1}));
    EXPECT_EQ(listener.seen, (std::vector<QString>{u"face4"_s, u"face4"_s}));
    ASSERT_NE(listener.fresh, nullptr);
    EXPECT_NE(listener.fresh, old);
    EXPECT_TRUE(engine.RemoveListener(callback, owner));
    EXPECT_FALSE(engine.RemoveListener(callback, owner));
}

// Each change of folder adds two entries to the log, stage 0 and stage 1, so the size of the log
// counts the reloads.
TEST_F(SkinFolders, TheSameFolderTextDoesNotReloadAndADifferentCaseDoes) {
    StageLog log;
    engine.AddListener(RecordStage, &log);
    const QString folder = Path(u"Skin/Default"_s);
    // The first call changes the folder, the second passes the same text and is ignored: two
    // entries, not four.
    engine.SetSkinFolder(folder);
    engine.SetSkinFolder(folder);
    EXPECT_EQ(log.stages.size(), 2u);
    // The texts are compared exactly. A difference in case counts as another folder, whatever the
    // file system thinks of it, and brings the log to four.
    engine.SetSkinFolder(Path(u"Skin/DEFAULT"_s));
    EXPECT_EQ(log.stages.size(), 4u);
    EXPECT_EQ(engine.GetSkinFolder(), Path(u"Skin/DEFAULT"_s));
    // A skin that does not exist is still switched to.
    EXPECT_FALSE(engine.SelectSkin(u"Missing"_s));
    // SelectSkin returns false, but folder, skin name and listeners have all moved on, so a caller
    // must not read false as "nothing changed".
    EXPECT_EQ(engine.GetSkinFolder(), Path(u"Skin/Missing"_s));
    EXPECT_EQ(engine.Reader()->SkinName(), u"Missing"_s);
    EXPECT_EQ(log.stages.size(), 6u);
}

// The picture is named on an item, on a part and in different case; the three skinned items are
// told apart by which image they reach.
TEST_F(SkinFolders, OneImageServesEveryItemThatNamesIt) {
    WritePng(u"Skin/Default/Button.png"_s, 8, 4);
    WriteSkin(u"Skin/Default/Controls.xml"_s,
              R"(<Item name="A"><Graphic Name="Button.png"/><Part/></Item>
                 <Item name="B"><Part><Graphic Name="button.PNG"/></Part></Item>
                 <Item name="C"><Graphic Name="Missing.png"/></Item>)");
    engine.SelectSkin(u"Default"_s);
    // The part of A has no graphic of its own and answers with the one of its item.
    TBitmap* a = engine.FindPart(u"A"_s, 0)->GetImageRef()->GetImage();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Width(), 8);
    // The same bitmap object, not an equal copy: the cache finds "button.PNG" under "Button.png".
    EXPECT_EQ(engine.FindPart(u"B"_s, 0)->GetImageRef()->GetImage(), a);
    EXPECT_EQ(engine.ImageCount(), 1);
    EXPECT_EQ(engine.FindItem(u"C"_s)->GetImageRef()->GetImage(), nullptr);
    EXPECT_EQ(engine.ImageCount(), 1);  // failures are not cached
}

// A reference remembers the image it found between draws: it must give it up once the engine's
// images change (another skin, an image dropped), never hand out a freed one.
TEST_F(SkinFolders, AReferenceFollowsItsImageAcrossSkinChanges) {
    // The same file name in both skins, 8 pixels wide in one and 6 in the other, so the width
    // tells which skin an image came from.
    WritePng(u"Skin/Default/Button.png"_s, 8, 4);
    WritePng(u"Skin/Other/Button.png"_s, 6, 3);
    WriteSkin(u"Skin/Default/Controls.xml"_s, R"(<Item name="A"/>)");
    WriteSkin(u"Skin/Other/Controls.xml"_s, R"(<Item name="A"/>)");
    engine.SelectSkin(u"Default"_s);
    // A reference filled in by hand: engine and name are what it needs to find its image in the
    // current skin.
    TSkinImageRef reference;
    reference.Engine = &engine;
    reference.Name = u"Button.png"_s;
    ASSERT_NE(reference.GetImage(), nullptr);
    EXPECT_EQ(reference.GetImage()->Width(), 8);
    // The reference itself is not touched here; it has to notice by itself that the image it
    // remembers belongs to the skin before.
    engine.SelectSkin(u"Other"_s);
    ASSERT_NE(reference.GetImage(), nullptr);
    EXPECT_EQ(reference.GetImage()->Width(), 6);
    // A changed name must drop the remembered image too, otherwise the 6-pixel one would come
    // back.
    reference.Name = u"Missing.png"_s;
    EXPECT_EQ(reference.GetImage(), nullptr);
    // Both skins that have a Button.png are left, so the name that worked before finds nothing
    // now.
    engine.SelectSkin(u"Missing"_s);
    reference.Name = u"Button.png"_s;
    EXPECT_EQ(reference.GetImage(), nullptr);
}

TEST_F(SkinFolders, NamesAndPathsOutsideTheSkinRootAreRefused) {
    // The files that must not be reached do exist. A null image below therefore comes from the
    // refusal and not from a missing file.
    WritePng(u"outside.png"_s, 2, 2);
    WritePng(u"Skin/Shared/inside.png"_s, 2, 2);
    WritePng(u"Skin/Default/sub/deep.png"_s, 2, 2);
    // Decoys again: this file and the next lie where the names "../x" and "a/b" would lead if they
    // were used as paths, and they define items of just those names.
    WriteSkin(u"Skin/x.xml"_s, R"(<Item name="../x"/>)");
    WriteSkin(u"Skin/Default/a/b.xml"_s, R"(<Item name="a/b"/><Item name="a\b"/>)");
    WriteSkin(u"Skin/Default/sub/Nested.xml"_s,
              R"(<Item name="Nested"><Graphic Name="deep.png"/></Item>)");
    const QByteArray absolute = Path(u"outside.png"_s).toUtf8();
    WriteSkin(u"Skin/Default/Controls.xml"_s,
              R"(<Item name="Up"><Graphic Name="..\..\outside.png"/></Item>
                 <Item name="Absolute"><Graphic Name=")" +
                  absolute + R"("/></Item>
                 <Item name="Sibling"><Graphic Name="../Shared/inside.png"/></Item>)");
    // The path of the link lies inside the skin, its target outside the root; checking the text of
    // the path alone would let it through.
    QFile::link(Path(u"outside.png"_s), Path(u"Skin/Default/link.png"_s));
    WriteSkin(u"Skin/Default/Linked.xml"_s,
              R"(<Item name="Linked"><Graphic Name="link.png"/></Item>)");

    engine.SelectSkin(u"Default"_s);
    // For a skin chosen by name the root is the folder above it, which is why a neighbouring skin
    // may be shared.
    EXPECT_EQ(engine.Reader()->RootFolder(), Path(u"Skin"_s));
    for (const QString& name : {u"../x"_s, u"a/b"_s, u"a\\b"_s, u"..x"_s})
        EXPECT_EQ(engine.FindItem(name), nullptr) << name.toStdString();
    // Only Controls.xml: none of the refused names led to a file being read.
    EXPECT_EQ(engine.FileCount(), 1);
    EXPECT_EQ(engine.FindItem(u"Up"_s)->GetImageRef()->GetImage(), nullptr);
    EXPECT_EQ(engine.FindItem(u"Absolute"_s)->GetImageRef()->GetImage(), nullptr);
    EXPECT_EQ(engine.FindItem(u"Linked"_s)->GetImageRef()->GetImage(), nullptr);
    // One step up from Skin/Default stays inside Skin, so this relative path is allowed.
    EXPECT_NE(engine.FindItem(u"Sibling"_s)->GetImageRef()->GetImage(), nullptr);
    // A preloaded file in a sub-folder finds its images beside itself.
    EXPECT_TRUE(engine.LoadSkinFile(u"sub\\Nested"_s));
    // deep.png exists only in the sub folder, so the search has to start from the file that names
    // it.
    EXPECT_NE(engine.FindLoadedItem(u"Nested"_s)->GetImageRef()->GetImage(), nullptr);

    // A folder set as such is its own root: its siblings are out of reach.
    engine.SetSkinFolder(Path(u"Skin/Default/"_s));
    // The trailing slash is dropped. With the root now at Skin/Default, the same
    // "../Shared/inside.png" that was allowed above leads out of it.
    EXPECT_EQ(engine.Reader()->RootFolder(), Path(u"Skin/Default"_s));
    EXPECT_EQ(engine.FindItem(u"Sibling"_s)->GetImageRef()->GetImage(), nullptr);
}

// By byte value capitals come before small letters: B, Default, a, b.
TEST_F(SkinFolders, EnumSkinsListsSubFoldersInByteOrder) {
    for (const char* name : {"b", "B", "a", "Default"}) QDir().mkpath(Path(u"Skin/"_s + name));
    Write(u"Skin/file.xml"_s, "<Skin/>");
    QStringList names;
    // The callback returns whether to go on. At the third name the list has 3 entries, 3 < 3 is
    // false, and "b" is not visited.
    const int count = engine.Reader()->EnumSkins([&names](const QString& name) {
        names << name;
        return names.size() < 3;
    });
    EXPECT_EQ(names, (QStringList{u"B"_s, u"Default"_s, u"a"_s}));
    // The name at which the callback stopped the listing was passed to it but is not counted.
    EXPECT_EQ(count, 2);
}

TEST(SkinNames, ParseAndMake) {
    struct Case {
        QString text;
        bool valid;
        QString item;
        int id;
    };
    // The number ends at the first character that does not belong to it, so "2,5" gives 2; a
    // dollar sign starts a hexadecimal one, so "$10" gives 16 even without the closing bracket.
    // "(3)" is invalid for want of an item, yet its id is still given.
    const Case cases[] = {
        {u"Button(3)"_s, true, u"Button"_s, 3}, {u"Button"_s, true, u"Button"_s, 0},
        {u"Button(x)"_s, true, u"Button"_s, 0}, {u"(3)"_s, false, QString(), 3},
        {u"Tab(2,5)"_s, true, u"Tab"_s, 2},     {u"Tab($10"_s, true, u"Tab"_s, 16},
        {QString(), false, QString(), 0},
    };
    for (const Case& c : cases) {
        // Stale values go in so that the checks prove both outputs are written, also when parsing
        // fails.
        QString item = u"stale"_s;
        int id = -1;
        EXPECT_EQ(ParseSkinName(c.text, item, id), c.valid) << c.text.toStdString();
        EXPECT_EQ(item, c.item) << c.text.toStdString();
        EXPECT_EQ(id, c.id) << c.text.toStdString();
    }
    // Id 0 is left out of the name, which matches the parser reading a name without brackets as 0.
    // Other ids are written, negative ones too, and an empty item gives an empty name.
    EXPECT_EQ(MakeSkinName(u"Button"_s, 0), u"Button"_s);
    EXPECT_EQ(MakeSkinName(u"Button"_s, 3), u"Button(3)"_s);
    EXPECT_EQ(MakeSkinName(u"Button"_s, -2), u"Button(-2)"_s);
    EXPECT_EQ(MakeSkinName(QString(), 3), QString());
}

TEST(SkinUnits, TheProgramEngineIsNamedSkinEngine) {
    ASSERT_NE(SkinEngine(), nullptr);
    EXPECT_EQ(SkinEngine()->Name(), u"SkinEngine"_s);
}

// A control that notes the skin-change notices it hears.
class NoticeLog : public TWinControl {
public:
    // The log is held by reference and must outlive the control.
    NoticeLog(std::vector<QString>& log, const QString& name) : TWinControl(nullptr), m_log(log) {
        SetName(name);
    }

protected:
    // Message numbers are told apart by their family as well, so both are compared. The name is
    // noted before the base class handles the message.
    void WndProc(TMessage& message) override {
        if (message.Msg == CM_SKINCHANGED && message.Family == mfToolkit) m_log.push_back(Name());
        TWinControl::WndProc(message);
    }

private:
    std::vector<QString>& m_log;
};

class SkinBroadcast : public vcltest::WidgetTest {};

// A skinned control as the toolkit makes them: bound to a part by name, it looks the part up
// again when it hears CM_SKINCHANGED and reads it in every paint.
class PartControl : public TWinControl {
public:
    // The part is looked up here for the first time, so a skin must be set before the control is
    // made if its first paint is to find one.
    PartControl() : TWinControl(nullptr) {
        m_part.Init(this);
        m_part.SetSkinName(u"Button"_s);
        m_part.ResolvePart();
    }
    const TSkinItemPart* Part() const { return m_part.Part; }
    // The name of the part the last paint drew.
    QString Painted;

protected:
    // Follows the stored pointer at paint time without a new lookup; a pointer left over from a
    // freed skin would be read right here.
    void PaintWindow(HDC) override { Painted = m_part.Part ? m_part.Part->Name : QString(); }
    void WndProc(TMessage& message) override {
        if (message.Msg == CM_SKINCHANGED && message.Family == mfToolkit) m_part.ResolvePart();
        TWinControl::WndProc(message);
    }

private:
    TControlSkinPart m_part;
};

// The program's engine over a skin folder of the test's own, emptied again afterwards.
class ProgramSkin : public vcltest::WidgetTest {
protected:
    // The program's engine outlives the test, so it is taken off this folder. The body of the
    // destructor runs before temp is destroyed, while the folder still exists.
    ~ProgramSkin() override { SkinEngine()->SetSkinFolder(QString()); }

    // Writes the skin's Controls.xml with a button whose part has the name.
    void WriteButton(const QString& partName) const {
        // Truncating lets the same call replace the skin between two loads. The file is closed on
        // return, so a Reload right after it reads the new content.
        QFile file(temp.filePath(u"Controls.xml"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral(R"(<Skin><Item name="Button"><Part Name="%1"/></Item></Skin>)")
                       .arg(partName)
                       .toUtf8());
    }

    QTemporaryDir temp;
};

// The window is a plain TForm. The control has to get its new part through the engine's notice,
// with no skinned form to pass it on.
TEST_F(ProgramSkin, AControlOnNoSkinnedWindowNeverPaintsAPartOfTheFreedSkin) {
    TKQSkinEngine* engine = SkinEngine();
    WriteButton(u"old"_s);
    engine->SetSkinFolder(temp.path());
    TForm window(nullptr);
    window.SetBounds(0, 0, 64, 64);
    PartControl control;
    control.SetBounds(0, 0, 16, 16);
    control.SetParent(&window);
    window.Show();
    QApplication::processEvents();
    // Repaint paints before it returns, so Painted can be checked on the next line.
    control.Repaint();
    ASSERT_EQ(control.Painted, u"old"_s);

    // While the engine tells of the change the old skin is still there to paint.
    struct Repainter : TObject {
        PartControl* control = nullptr;
        std::vector<QString> painted;
    } repainter;
    repainter.control = &control;
    // Runs once for each stage and paints the control in the middle of the reload.
    const TSkinChangeProc repaint = [](TObject* owner, TKQSkinEngine*, int) {
        auto* self = static_cast<Repainter*>(owner);
        self->control->Repaint();
        self->painted.push_back(self->control->Painted);
    };
    engine->AddListener(repaint, &repainter);
    WriteButton(u"new"_s);
    engine->Reload();
    engine->RemoveListener(repaint, &repainter);
    // Two stages, two paints, both with the old part: the control looks its part up again on
    // CM_SKINCHANGED, which reaches it only after the listeners are done.
    EXPECT_EQ(repainter.painted, (std::vector<QString>{u"old"_s, u"old"_s}));
    // Afterwards the control paints the new skin's part, never the freed one.
    control.Repaint();
    EXPECT_EQ(control.Painted, u"new"_s);
    EXPECT_EQ(control.Part(), engine->FindPart(u"Button"_s, 0));
}

// The tree is root with first and second, and inner below first. Depth first means inner is told
// before second.
TEST_F(SkinBroadcast, ReachesEveryControlDepthFirst) {
    std::vector<QString> log;
    // The log comes before the controls that refer to it, and the root before its children, so the
    // children are destroyed first.
    NoticeLog root(log, u"root"_s), first(log, u"first"_s), inner(log, u"inner"_s),
        second(log, u"second"_s);
    first.SetParent(&root);
    inner.SetParent(&first);
    second.SetParent(&root);
    BroadcastSkinChanged(&root);
    EXPECT_EQ(log, (std::vector<QString>{u"root"_s, u"first"_s, u"inner"_s, u"second"_s}));
    // A null root is accepted.
    BroadcastSkinChanged(nullptr);
}

}  // namespace
