/*
 * Exercises reading and writing published properties as text, binding events to handlers by name,
 * and finding classes by name. The fixture's Get and Set take a dotted path, wrap one TTestControl
 * with PublishedOf and hand both to GetPropertyText or SetPropertyText; the path can step on into
 * the control's font, strings, blob or buddy. TTestForm and TTestChildForm supply the handlers
 * that the control's events bind to. Roots, classes and colour names are registered through free
 * functions and no test takes a registration back, so what one test registers can change what a
 * later one sees.
 */
#include "vcl/PropertyIndex.h"

#include <gtest/gtest.h>

#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "vcl/ClassRegistry.h"
#include "vcl/Collection.h"
#include "vcl/Component.h"
#include "vcl/Events.h"
#include "vcl/Filer.h"
#include "vcl/Strings.h"
#include "vcltest/QtPrinters.h"

// Test classes: a QObject chain whose published part starts at TTestRoot, persistent gadgets
// reached through properties, a collection, events and forms publishing handlers.

using TTestColor = std::int32_t;

class TTestFont : public TPersistent {
    Q_GADGET
    Q_PROPERTY(TTestColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle)

public:
    // Each style is a bit of its own, so a TFontStyles value can hold several at once: fsBold with
    // fsItalic is 1 | 2 = 3.
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

    TTestColor Color() const { return m_color; }
    void SetColor(TTestColor color) { m_color = color; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles style) { m_style = style; }

private:
    TTestColor m_color = 0;
    int m_size = 8;
    TFontStyles m_style;
};

// A font class that publishes more than the type its holders declare.
class TTestWideFont : public TTestFont {
    Q_GADGET
    Q_PROPERTY(int Weight READ Weight WRITE SetWeight)

public:
    // Reports this class's meta-object, which is how Weight can be reached through a property
    // declared as TTestFont*. The name staticMetaObject is bound at compile time to the class that
    // holds the override, so a further subclass with properties of its own would need to override
    // this again.
    TPublishedObject Published() override { return {&staticMetaObject, this, false, this}; }
    int Weight() const { return m_weight; }
    void SetWeight(int weight) { m_weight = weight; }

private:
    int m_weight = 400;
};

// A gadget that streams a block of bytes ("Data") itself.
class TTestBlob : public TPersistent {
    Q_GADGET
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    // Tag is a constant 0 and its setter drops the value; the state of a blob is in bytes alone.
    int Tag() const { return 0; }
    void SetTag(int) {}
    QByteArray bytes;

protected:
    void DefineProperties(TFiler* filer) override {
        // The last argument tells the filer whether there is anything to store, and is false while
        // bytes is empty. It is worked out at the time of the call, so it follows the current
        // content.
        filer->DefineBinaryProperty(QStringLiteral("Data"), TStreamProc(this, &TTestBlob::Read),
                                    TStreamProc(this, &TTestBlob::Write), !bytes.isEmpty());
    }

private:
    void Read(TStream* stream) {
        // Sizing the array to the stream first makes the read replace the old content instead of
        // adding to it. The stream has to stand at its start: the read asks for Size() bytes, and
        // ReadBuffer raises EReadError when fewer are left.
        bytes.resize(static_cast<qsizetype>(stream->Size()));
        stream->ReadBuffer(bytes.data(), bytes.size());
    }
    void Write(TStream* stream) { stream->WriteBuffer(bytes.constData(), bytes.size()); }
};

// Gadgets for a root that is registered late.
class TTestPlainGadget {
    Q_GADGET
    Q_PROPERTY(int Outer READ Outer)

public:
    int Outer() const { return 1; }
};

// Becomes a property root partway through a test. Before that its index lists both Outer and
// Inner; afterwards a newly requested index lists only Inner, since Outer is declared above it.
class TTestRootedGadget : public TTestPlainGadget {
    Q_GADGET
    Q_PROPERTY(int Inner READ Inner)

public:
    int Inner() const { return 2; }
};

class TTestColumn : public TCollectionItem {
    Q_GADGET
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    using TCollectionItem::TCollectionItem;
    int Width() const { return m_width; }
    void SetWidth(int width) {
        m_width = width;
        // Called after the new width is stored, so whatever reacts to the change already reads the
        // new value. SetCaption stores its text without such a call.
        Changed(false);
    }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }

private:
    int m_width = 50;
    QString m_caption;
};

// Lies above the registered root, so Hidden is a real Qt property that the property index must
// still leave out.
class TTestBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Hidden READ Hidden WRITE SetHidden)

public:
    int Hidden() const { return m_hidden; }
    void SetHidden(int hidden) { m_hidden = hidden; }

private:
    int m_hidden = 0;
};

// The QObject side has to be the first base, as moc requires with multiple inheritance; TComponent
// then adds the owner and the name. The suite registers this class as the root, so its own Width
// is published while the Hidden it inherits is not.
class TTestRoot : public TTestBase, public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)

public:
    explicit TTestRoot(TComponent* owner) : TComponent(owner) {}
    int Width() const { return m_width; }
    void SetWidth(int width) { m_width = width; }

private:
    int m_width = 0;
};

// Holds properties of many kinds so that one object can serve most tests here. Font, Items,
// Columns and Blob have no WRITE accessor and cannot be replaced through their property, but the
// objects they return can still be changed in place by a longer path such as Font.Size.
class TTestControl : public TTestRoot {
    Q_OBJECT
    Q_PROPERTY(TTestColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(TAnchors Anchors READ Anchors WRITE SetAnchors)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QChar Accelerator READ Accelerator WRITE SetAccelerator)
    Q_PROPERTY(qint64 Big READ Big WRITE SetBig)
    Q_PROPERTY(uchar Level READ Level WRITE SetLevel)
    Q_PROPERTY(QVariant Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(TTestFont* Font READ Font)
    Q_PROPERTY(TStrings* Items READ Items)
    Q_PROPERTY(TCollection* Columns READ Columns)
    Q_PROPERTY(TTestRoot* Buddy READ Buddy)
    Q_PROPERTY(TTestBlob* Blob READ Blob)
    Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)
    Q_PROPERTY(TKeyEvent OnKey READ OnKey WRITE SetOnKey)

public:
    // The values run from 0, so alLeft is 3. Property text goes by name only: writing "3" to Align
    // is refused even though it is the number of a valid member.
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
    Q_ENUM(TAlign)
    enum TAnchorKind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
    Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
    Q_FLAG(TAnchors)
    using TKeyEvent = TMethodEvent<void(TObject*, int&)>;

    explicit TTestControl(TComponent* owner) : TTestRoot(owner) {}

    TTestColor Color() const { return m_color; }
    void SetColor(TTestColor color) { m_color = color; }
    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align) { m_align = align; }
    TAnchors Anchors() const { return m_anchors; }
    void SetAnchors(TAnchors anchors) { m_anchors = anchors; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    double Ratio() const { return m_ratio; }
    void SetRatio(double ratio) { m_ratio = ratio; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    QChar Accelerator() const { return m_accelerator; }
    void SetAccelerator(QChar accelerator) { m_accelerator = accelerator; }
    qint64 Big() const { return m_big; }
    void SetBig(qint64 big) { m_big = big; }
    uchar Level() const { return m_level; }
    void SetLevel(uchar level) { m_level = level; }
    QVariant Hint() const { return m_hint; }
    void SetHint(const QVariant& hint) { m_hint = hint; }
    // Has no setter, so writing "3" to it gives "Property is read-only" although the text is a
    // good integer.
    int Count() const { return 7; }
    TTestFont* Font() { return m_font.get(); }
    // Destroys the font held so far, so a pointer taken from Font() earlier must not be used after
    // this call.
    void UseWideFont() { m_font = std::make_unique<TTestWideFont>(); }
    TStrings* Items() { return &m_items; }
    TCollection* Columns() { return &m_columns; }
    TTestBlob* Blob() { return &m_blob; }
    TTestRoot* Buddy() { return m_buddy; }
    void SetBuddy(TTestRoot* buddy) { m_buddy = buddy; }
    TNotifyEvent OnClick() const { return m_onClick; }
    void SetOnClick(TNotifyEvent onClick) { m_onClick = onClick; }
    TKeyEvent OnKey() const { return m_onKey; }
    void SetOnKey(TKeyEvent onKey) { m_onKey = onKey; }

private:
    TTestColor m_color = 0;
    TAlign m_align = alNone;
    TAnchors m_anchors = {akLeft, akTop};
    bool m_visible = true;
    double m_ratio = 1;
    QString m_caption;
    QChar m_accelerator;
    qint64 m_big = 0;
    uchar m_level = 0;
    QVariant m_hint;
    std::unique_ptr<TTestFont> m_font = std::make_unique<TTestFont>();
    TStringList m_items;
    // The collection is given the class of the items it creates, which is what lets a test cast
    // the result of Add() to TTestColumn.
    TCollection m_columns{CollectionItemClass<TTestColumn>()};
    TTestBlob m_blob;
    // Borrowed, not owned: whoever calls SetBuddy must keep the object alive while it is used
    // here. While it is null, Buddy reads as empty text and Buddy.Width is an invalid path.
    TTestRoot* m_buddy = nullptr;
    TNotifyEvent m_onClick;
    TKeyEvent m_onKey;
};

class TTestForm : public TTestRoot {
    Q_OBJECT

public:
    explicit TTestForm(TComponent* owner) : TTestRoot(owner) {}
    void ButtonClick(TObject* sender) { clicked.push_back(sender); }
    // Writes through the reference so that the caller can tell the handler ran and that the
    // argument was not copied on the way: a key of 13 comes back as 0.
    void FieldKey(TObject*, int& key) { key = 0; }

    // Senders in the order of the calls, so a test can check both how often ButtonClick ran and
    // for which object.
    std::vector<TObject*> clicked;
};

class TTestChildForm : public TTestForm {
    Q_OBJECT

public:
    explicit TTestChildForm(TComponent* owner) : TTestForm(owner) {}
    void ChildClick(TObject*) { ++childClicks; }

    int childClicks = 0;
};

// A QObject class outside any root: it publishes nothing.
class TTestUnrooted : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width)

public:
    int Width() const { return 1; }
};

// The handlers are ordinary members, neither slots nor invokable, so moc records nothing about
// them and each one must be listed here to be found by name. A class lists just the handlers it
// adds; a lookup on TTestChildForm also finds those of TTestForm, but not the other way round.
PUBLISH_HANDLERS(TTestForm, PUBLISHED_HANDLER(ButtonClick), PUBLISHED_HANDLER(FieldKey));
PUBLISH_HANDLERS(TTestChildForm, PUBLISHED_HANDLER(ChildClick));

namespace {

// Red is in the low byte and blue in the third, so the plain number 255 equals kRed and reads back
// as clRed.
constexpr TTestColor kRed = 0x0000FF;
constexpr TTestColor kBlue = 0xFF0000;

class PropertyIndexTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. Without the root the control would publish
    // nothing, as TTestUnrooted shows for a QObject class that has none. The colour names are
    // registered under the alias TTestColor, the same type name that the index reports for Color,
    // although the alias is only a 32-bit integer.
    static void SetUpTestSuite() {
        RegisterPropertyRoot(&TTestRoot::staticMetaObject);
        RegisterClass(ClassOf<TTestBlob>());
        RegisterIntegerIdents("TTestColor", {{kRed, QStringLiteral("clRed")},
                                             {kBlue, QStringLiteral("clBlue")},
                                             {0, QStringLiteral("clBlack")}});
    }

    // Neither helper passes a form, so there is nothing on which to look up a handler name. That
    // is why setting OnClick to ButtonClick through Set is an invalid value, while the event tests
    // pass a form and succeed.
    QString Get(const QString& path) { return GetPropertyText(PublishedOf(&control), path); }
    void Set(const QString& path, const QString& text) {
        SetPropertyText(PublishedOf(&control), path, text);
    }

    // GoogleTest builds a new fixture for each test, so property values do not carry over from one
    // test to the next; registrations do.
    TTestControl control{nullptr};
};

TEST_F(PropertyIndexTest, ListsKindsAndDeclaredTypesOfVisiblePropertiesOnly) {
    struct Case {
        const char* name;
        TPropertyKind kind;
        const char* typeName;
        bool writable;
    };
    // The type name is the one written in the declaration, as with TTestColor, except that qint64
    // appears as qlonglong, Qt's own name for it. A uchar counts as an integer, not as a
    // character. Properties without a WRITE accessor are listed too, marked as not writable.
    const Case cases[] = {
        {"Width", pkInteger, "int", true},           {"Color", pkInteger, "TTestColor", true},
        {"Align", pkEnumeration, "TAlign", true},    {"Anchors", pkSet, "TAnchors", true},
        {"Visible", pkBoolean, "bool", true},        {"Ratio", pkFloat, "double", true},
        {"Caption", pkString, "QString", true},      {"Accelerator", pkChar, "QChar", true},
        {"Big", pkInt64, "qlonglong", true},         {"Level", pkInteger, "uchar", true},
        {"Hint", pkVariant, "QVariant", true},       {"Count", pkInteger, "int", false},
        {"Font", pkClass, "TTestFont*", false},      {"Items", pkClass, "TStrings*", false},
        {"Columns", pkClass, "TCollection*", false}, {"Buddy", pkClass, "TTestRoot*", false},
        {"Blob", pkClass, "TTestBlob*", false},      {"OnClick", pkEvent, "TNotifyEvent", true},
        {"OnKey", pkEvent, "TKeyEvent", true},
    };
    const TPropertyIndex& index = TPropertyIndex::Of(&TTestControl::staticMetaObject);
    // With every name below found as well, an equal count rules out extra entries such as Hidden.
    // It is an ASSERT so that the test stops here on a mismatch, before front() is used.
    ASSERT_EQ(index.Properties().size(), std::size(cases));
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        const TPropInfo* property = index.Find(QString::fromLatin1(expected.name));
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->Kind(), expected.kind);
        EXPECT_EQ(property->TypeName(), QByteArray(expected.typeName));
        EXPECT_EQ(property->Writable(), expected.writable);
    }
    // Width is declared in TTestRoot, so the root's property comes ahead of those that
    // TTestControl adds.
    EXPECT_EQ(index.Properties().front().Name(), QStringLiteral("Width"));
    EXPECT_EQ(index.Find(QStringLiteral("Align"))->ValueNames(),
              QStringList({"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}));
    EXPECT_EQ(index.Find(QStringLiteral("Anchors"))->ValueNames(),
              QStringList({"akLeft", "akTop", "akRight", "akBottom"}));
    // A boolean has value names like an enumeration, with False first, so the position in the list
    // matches the value; a plain integer such as Width has none.
    EXPECT_EQ(index.Find(QStringLiteral("Visible"))->ValueNames(), QStringList({"False", "True"}));
    EXPECT_TRUE(index.Find(QStringLiteral("Width"))->ValueNames().isEmpty());
    EXPECT_EQ(index.Find(QStringLiteral("Width"))->DeclaringClass(), &TTestRoot::staticMetaObject);
}

TEST_F(PropertyIndexTest, FindsNamesWithoutAsciiCaseOnly) {
    const TPropertyIndex& index = TPropertyIndex::Of(&TTestControl::staticMetaObject);
    // Two failed lookups would compare equal too, since both give null; the next check shows that
    // a spelling of this name really is found.
    EXPECT_EQ(index.Find(QStringLiteral("ANCHORS")), index.Find(QStringLiteral("anchors")));
    EXPECT_NE(index.Find(QStringLiteral("aNcHoRs")), nullptr);
    // The dotless capital I folds to nothing ASCII, so it matches no declared name.
    EXPECT_EQ(index.Find(QStringLiteral("V\u0130sible")), nullptr);
    EXPECT_EQ(index.Find(QString()), nullptr);
}

TEST_F(PropertyIndexTest, HidesWhatIsDeclaredAboveTheRoot) {
    const TPropertyIndex& index = TPropertyIndex::Of(&TTestControl::staticMetaObject);
    EXPECT_EQ(index.Find(QStringLiteral("Hidden")), nullptr);
    EXPECT_EQ(index.Find(QStringLiteral("objectName")), nullptr);
    // A class derived from QObject publishes nothing until it has a root, while a gadget needs
    // none: TTestFont lists Color, Size and Style although no root was registered for it.
    EXPECT_TRUE(TPropertyIndex::Of(&TTestUnrooted::staticMetaObject).Properties().empty());
    EXPECT_EQ(TPropertyIndex::Of(&TTestFont::staticMetaObject).Properties().size(), 3u);
    try {
        Set(QStringLiteral("Hidden"), QStringLiteral("1"));
        FAIL() << "a property above the root was set";
    } catch (const EPropertyError& error) {
        // The message is the same as for a name that was never declared, so a caller cannot tell a
        // hidden property from a missing one.
        EXPECT_EQ(error.Message(), QStringLiteral("Property Hidden does not exist"));
    }
    EXPECT_EQ(control.Hidden(), 0);
}

TEST_F(PropertyIndexTest, ValueTextsRoundTripAsFormFilesWriteThem) {
    // Puts a line in the list beforehand, so that the Items.Strings row shows a write replacing
    // the content: "old" must not turn up in what is read back.
    control.Items()->Add(QStringLiteral("old"));
    struct Case {
        const char* path;
        const char* text;
        const char* readBack;
    };
    // The third column is the normal form in which a value is read back. Hexadecimal is taken as a
    // 32-bit pattern, so $1F gives 31 and $FFFFFFFF gives -1; $00123456 has no colour name and
    // comes back as 1193046. Sets are rewritten in declaration order, hence akLeft before
    // akBottom, and a bare name counts as a set of one. A character property keeps the first
    // character of "xyz". Binary data skips white space and stops at the first pair that is not
    // hexadecimal, so " 0a FF\r\n10zz" leaves 0AFF10.
    const Case cases[] = {
        {"Width", "-12", "-12"},
        {"width", "$1F", "31"},
        {"Width", "$FFFFFFFF", "-1"},
        {"Color", "clRed", "clRed"},
        {"Color", "CLBLUE", "clBlue"},
        {"Color", "255", "clRed"},
        {"Color", "$00123456", "1193046"},
        {"Level", "255", "255"},
        {"Align", "alClient", "alClient"},
        {"Align", "ALTOP", "alTop"},
        {"Anchors", "[akRight,akBottom]", "[akRight,akBottom]"},
        {"Anchors", " [ akBottom ,\r\n\takLeft ] ", "[akLeft,akBottom]"},
        {"Anchors", "akTop", "[akTop]"},
        {"Anchors", "[]", "[]"},
        {"Visible", "false", "False"},
        {"Visible", "TRUE", "True"},
        {"Ratio", "0.1", "0.1"},
        {"Ratio", "-2.5e3", "-2500"},
        {"Caption", " spaced, & quoted \"", " spaced, & quoted \""},
        {"Accelerator", "xyz", "x"},
        {"Accelerator", "", ""},
        {"Big", "-9000000000", "-9000000000"},
        {"Hint", "12 monkeys", "12 monkeys"},
        {"Font.Style", "[fsBold,fsItalic]", "[fsBold,fsItalic]"},
        {"font.style", "fsUnderline", "[fsUnderline]"},
        {"Font.Size", "11", "11"},
        {"Font.Color", "clBlue", "clBlue"},
        {"Items.Strings", "first\r\nsecond", "first\r\nsecond\r\n"},
        {"Blob.Data", " 0a FF\r\n10zz", "0AFF10"},
        {"Blob.data", "", ""},
        {"ITEMS.strings", "", ""},
    };
    // The rows run in order on one control, so a later row for the same property overwrites an
    // earlier one, and the checks after the loop depend on which row came last.
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.path + std::string(" = ") + entry.text);
        const QString path = QString::fromLatin1(entry.path);
        Set(path, QString::fromUtf8(entry.text));
        EXPECT_EQ(Get(path), QString::fromUtf8(entry.readBack));
    }
    // The bold and italic set by the earlier Font.Style row are gone: writing a set replaces it
    // and does not merge.
    EXPECT_EQ(control.Font()->Style(), TTestFont::TFontStyles(TTestFont::fsUnderline));
    EXPECT_EQ(control.Items()->Count(), 0);
}

TEST_F(PropertyIndexTest, BadPathsAndValuesRaiseTheVclMessagesAndChangeNothing) {
    struct Case {
        const char* path;
        const char* text;
        const char* message;
    };
    // A missing name is reported by the step that failed, so Font.Nope complains of Nope alone. A
    // path is invalid when it steps into something that is not an object, as in Width.Size, or
    // into a null one, as with Buddy here. Range follows the declared type: 2147483648 is one more
    // than an int can hold, and Level, a uchar, refuses both 256 and -1. One unknown name spoils a
    // whole set, so [akLeft,akMiddle] does not set akLeft.
    const Case cases[] = {
        {"Nope", "1", "Property Nope does not exist"},
        {"Font.Nope", "1", "Property Nope does not exist"},
        {"Nope.Size", "1", "Property Nope does not exist"},
        {"Items.Lines", "a", "Property Lines does not exist"},
        {"Blob.Bytes", "00", "Property Bytes does not exist"},
        {"Width.Size", "1", "Invalid property path"},
        {"Buddy.Width", "1", "Invalid property path"},
        {"Font..Size", "1", "Invalid property path"},
        {"", "1", "Invalid property path"},
        {"Width", "twelve", "Invalid property value"},
        {"Width", "", "Invalid property value"},
        {"Width", "2147483648", "Invalid property value"},
        {"Width", "$", "Invalid property value"},
        {"Level", "256", "Invalid property value"},
        {"Level", "-1", "Invalid property value"},
        {"Color", "clGreen", "Invalid property value"},
        {"Align", "alNowhere", "Invalid property value"},
        {"Align", "3", "Invalid property value"},
        {"Anchors", "[akLeft,akMiddle]", "Invalid property value"},
        {"Anchors", "[akLeft,,akTop]", "Invalid property value"},
        {"Visible", "yes", "Invalid property value"},
        {"Ratio", "1,5", "Invalid property value"},
        {"Ratio", "inf", "Invalid property value"},
        {"Big", "1e3", "Invalid property value"},
        {"Font.Style", "[fsBold,fsHeavy]", "Invalid property value"},
        {"Count", "3", "Property is read-only"},
        {"Font", "x", "Property is read-only"},
        {"OnClick", "ButtonClick", "Invalid property value"},
    };
    const QStringList watched = {"Width",      "Level",     "Color",        "Align",
                                 "Anchors",    "Visible",   "Ratio",        "Big",
                                 "Font.Style", "Font.Size", "Items.Strings"};
    // The list needs content before the snapshot is taken, or a refused write that cleared it
    // would go unnoticed.
    control.Items()->Add(QStringLiteral("kept"));
    QStringList before;
    for (const QString& path : watched) before.append(Get(path));
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.path + std::string(" = ") + entry.text);
        try {
            Set(QString::fromLatin1(entry.path), QString::fromLatin1(entry.text));
            // Records the failure and lets the loop go on to the remaining rows; FAIL() would
            // return from the test at the first one.
            ADD_FAILURE() << "no error";
        } catch (const EPropertyError& error) {
            EXPECT_EQ(error.Message(), QString::fromLatin1(entry.message));
        }
    }
    QStringList after;
    for (const QString& path : watched) after.append(Get(path));
    EXPECT_EQ(after, before);
}

TEST_F(PropertyIndexTest, ReachesARegisteredGadgetThroughItsOwnPublishedClass) {
    control.UseWideFont();
    // Unregistered, the font is seen as the type the property declares.
    EXPECT_THROW(Set(QStringLiteral("Font.Weight"), QStringLiteral("700")), EPropertyError);
    // It is enough to register the declared class: from here on the path follows the font's own
    // Published(), and Weight is found on TTestWideFont, which is not registered itself. The
    // registration stays in place, so the refusal checked just above needs a process in which no
    // earlier test has registered TTestFont.
    RegisterClass(ClassOf<TTestFont>());
    Set(QStringLiteral("Font.Weight"), QStringLiteral("700"));
    Set(QStringLiteral("Font.Size"), QStringLiteral("14"));
    EXPECT_EQ(static_cast<TTestWideFont*>(control.Font())->Weight(), 700);
    EXPECT_EQ(Get(QStringLiteral("Font.Size")), QStringLiteral("14"));
}

TEST_F(PropertyIndexTest, ObjectPropertiesReadAsTheComponentNameOrTheClass) {
    TTestRoot buddy(nullptr);
    buddy.SetName(QStringLiteral("pnlBuddy"));
    EXPECT_EQ(Get(QStringLiteral("Buddy")), QString());
    control.SetBuddy(&buddy);
    EXPECT_EQ(Get(QStringLiteral("Buddy")), QStringLiteral("pnlBuddy"));
    EXPECT_EQ(Get(QStringLiteral("Buddy.Width")), QStringLiteral("0"));
    // An object that is not a named component reads as its class in parentheses. The name is that
    // of the actual object, TStringList, and not the TStrings of the declaration.
    EXPECT_EQ(Get(QStringLiteral("Items")), QStringLiteral("(TStringList)"));
    EXPECT_EQ(Get(QStringLiteral("Font")), QStringLiteral("(TTestFont)"));
}

TEST_F(PropertyIndexTest, CollectionItemsPublishTheirItemClass) {
    auto* column = static_cast<TTestColumn*>(control.Columns()->Add());
    // The view refers to the item and holds no copy of its values: what is written through it is
    // seen by column->Width() straight away, and one view serves for writing and reading.
    const TPublishedObject item = PublishedOf(column);
    SetPropertyText(item, QStringLiteral("width"), QStringLiteral("120"));
    SetPropertyText(item, QStringLiteral("Caption"), QStringLiteral("Name"));
    EXPECT_EQ(column->Width(), 120);
    EXPECT_EQ(GetPropertyText(item, QStringLiteral("CAPTION")), QStringLiteral("Name"));
}

TEST_F(PropertyIndexTest, ARootRegisteredLateHidesWhatLiesAboveItFromThenOn) {
    // Has to be fetched before the root is registered: a gadget without a root lists its whole
    // chain, here Outer and Inner.
    const TPropertyIndex& before = TPropertyIndex::Of(&TTestRootedGadget::staticMetaObject);
    ASSERT_EQ(before.Properties().size(), 2u);
    RegisterPropertyRoot(&TTestRootedGadget::staticMetaObject);
    // The index must be asked for again. The reference in before goes on describing the class as
    // it was, with Outer still in it.
    const TPropertyIndex& after = TPropertyIndex::Of(&TTestRootedGadget::staticMetaObject);
    ASSERT_EQ(after.Properties().size(), 1u);
    EXPECT_EQ(after.Properties().front().Name(), QStringLiteral("Inner"));
    // What was handed out before stays valid.
    EXPECT_NE(before.Find(QStringLiteral("Outer")), nullptr);
}

TEST_F(PropertyIndexTest, IndexIsBuiltOnceWhateverThreadAsksFirst) {
    std::vector<std::thread> threads;
    // Sized in advance so that each thread writes an element of its own; the vector never grows
    // while they run, and no lock is needed.
    std::vector<const TPropertyIndex*> seen(6);
    std::atomic<bool> go{false};
    for (std::size_t index = 0; index < seen.size(); ++index) {
        // The loop counter is captured by value because it moves on while the threads are
        // starting. The rest is captured by reference, which is sound because the threads are
        // joined before those locals go away. Each thread spins until go is set, so that the first
        // calls fall close together.
        threads.emplace_back([&, index] {
            while (!go) std::this_thread::yield();
            seen[index] = &TPropertyIndex::Of(&TTestChildForm::staticMetaObject);
        });
    }
    go = true;
    // All joins come before seen is read, which makes every thread's write complete and visible to
    // this one.
    for (std::thread& thread : threads) thread.join();
    for (const TPropertyIndex* index : seen) EXPECT_EQ(index, seen.front());
    // The single entry is Width from TTestRoot; the handlers that the forms publish are not
    // properties and do not count.
    EXPECT_EQ(seen.front()->Properties().size(), 1u);
}

// --- events ---

TEST_F(PropertyIndexTest, BindsEventsToPublishedHandlersByName) {
    TTestForm form(nullptr);
    const TPublishedObject published = PublishedOf(&control);
    // The handler is looked up without regard to case, but reading the event back below gives the
    // declared spelling, ButtonClick.
    SetPropertyText(published, QStringLiteral("OnClick"), QStringLiteral("buttonclick"), &form);
    ASSERT_TRUE(control.OnClick());
    control.OnClick()(&control);
    ASSERT_EQ(form.clicked.size(), 1u);
    EXPECT_EQ(form.clicked.front(), &control);
    EXPECT_EQ(GetPropertyText(published, QStringLiteral("OnClick"), &form),
              QStringLiteral("ButtonClick"));

    SetPropertyText(published, QStringLiteral("OnKey"), QStringLiteral("FieldKey"), &form);
    int key = 13;
    control.OnKey()(&control, key);
    EXPECT_EQ(key, 0);

    // An empty handler name is not an error: it unbinds the event, which then tests false and
    // reads as empty text.
    SetPropertyText(published, QStringLiteral("OnClick"), QString(), &form);
    EXPECT_FALSE(control.OnClick());
    EXPECT_EQ(GetPropertyText(published, QStringLiteral("OnClick"), &form), QString());
}

TEST_F(PropertyIndexTest, RefusesAHandlerOfAnotherSignatureOrName) {
    TTestForm form(nullptr);
    const TPublishedObject published = PublishedOf(&control);
    SetPropertyText(published, QStringLiteral("OnClick"), QStringLiteral("ButtonClick"), &form);
    // Kept so that the end of the test can compare it with the binding left after the refusals;
    // equality covers both the object and the member.
    const TMethod bound = control.OnClick().Method();
    try {
        // FieldKey also takes an int&, which OnClick has no argument for, so the binding is
        // refused by signature even though the name is found on the form.
        SetPropertyText(published, QStringLiteral("OnClick"), QStringLiteral("FieldKey"), &form);
        FAIL() << "a handler of another signature was bound";
    } catch (const EPropertyError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Handler FieldKey does not fit the event OnClick"));
    }
    EXPECT_THROW(
        SetPropertyText(published, QStringLiteral("OnKey"), QStringLiteral("ButtonClick"), &form),
        EPropertyError);
    EXPECT_THROW(
        SetPropertyText(published, QStringLiteral("OnClick"), QStringLiteral("Missing"), &form),
        EPropertyError);
    EXPECT_EQ(control.OnClick().Method(), bound);
    EXPECT_FALSE(control.OnKey());
}

TEST_F(PropertyIndexTest, AFormSeesItsAncestorsHandlersButNotItsDescendants) {
    TTestChildForm child(nullptr);
    TTestForm parent(nullptr);
    EXPECT_NE(FindHandler(&TTestChildForm::staticMetaObject, QStringLiteral("ButtonClick")),
              nullptr);
    EXPECT_EQ(FindHandler(&TTestForm::staticMetaObject, QStringLiteral("ChildClick")), nullptr);
    const TPublishedObject published = PublishedOf(&control);
    SetPropertyText(published, QStringLiteral("OnClick"), QStringLiteral("ChildClick"), &child);
    control.OnClick()(&control);
    EXPECT_EQ(child.childClicks, 1);
    // ButtonClick is declared in TTestForm yet binds to the child object, and the next click is
    // recorded in the list that the child inherits. The new binding takes the place of ChildClick.
    SetPropertyText(published, QStringLiteral("OnClick"), QStringLiteral("ButtonClick"), &child);
    control.OnClick()(&control);
    EXPECT_EQ(child.clicked.size(), 1u);
    // The handler name is only known on the form it was bound to.
    EXPECT_EQ(GetPropertyText(published, QStringLiteral("OnClick"), &parent), QString());
}

// --- classes ---

namespace first {
// Shares its bare name with the class in namespace second. Classes are registered without their
// namespace, so the two collide, while Q_GADGET gives each its own staticMetaObject by which they
// can be told apart.
class TDuplicate : public TComponent {
    Q_GADGET

public:
    using TComponent::TComponent;
};
}  // namespace first

namespace second {
class TDuplicate : public TComponent {
    Q_GADGET

public:
    using TComponent::TComponent;
};
}  // namespace second

TEST(ClassRegistry, FindsRegisteredClassesByNameWithoutAsciiCase) {
    RegisterClasses({ClassOf<TTestControl>(), ClassOf<TTestForm>()});
    // Registering the same class a second time is accepted; only a different class under a taken
    // name raises an error.
    RegisterClass(ClassOf<TTestControl>());
    const TPersistentClass& found = FindClass(QStringLiteral("ttestcontrol"));
    EXPECT_EQ(found.Name, QStringLiteral("TTestControl"));
    EXPECT_EQ(found.MetaObject, &TTestControl::staticMetaObject);
    TTestForm owner(nullptr);
    TComponent* made = found.Create(&owner);
    EXPECT_NE(dynamic_cast<TTestControl*>(made), nullptr);
    EXPECT_EQ(made->Owner(), &owner);
    // GetClass answers an unknown name with null, where FindClass raises EClassNotFound, so only
    // the result of GetClass needs a null check.
    EXPECT_EQ(GetClass(QStringLiteral("TTestMissing")), nullptr);
    try {
        FindClass(QStringLiteral("TTestMissing"));
        FAIL() << "an unknown class was found";
    } catch (const EClassNotFound& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Class TTestMissing not found"));
    }
}

TEST(ClassRegistry, RefusesAnotherClassUnderATakenName) {
    RegisterClass(ClassOf<first::TDuplicate>());
    // The refused registration leaves the first one in place, as the lookup that follows confirms.
    EXPECT_THROW(RegisterClass(ClassOf<second::TDuplicate>()), EFilerError);
    EXPECT_EQ(FindClass(QStringLiteral("TDuplicate")).MetaObject,
              &first::TDuplicate::staticMetaObject);
}

}  // namespace

#include "PropertyIndexTest.moc"
