// What form-file reading rests on below the reader: component names, published fields, the
// global loading bracket, global components and property fixups.
#include <gtest/gtest.h>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "vcl/Component.h"
#include "vcl/Fixups.h"
#include "vcl/GlobalLoading.h"
#include "vcl/PropertyIndex.h"
#include "vcl/PublishedFields.h"
#include "vcltest/QtPrinters.h"

namespace {

// A component class unrelated to TStreamPart, so that a property typed for one class can be
// offered a component of the other.
class TStreamOther : public QObject, public TComponent {
    Q_OBJECT

public:
    explicit TStreamOther(TComponent* owner) : TComponent(owner) {}
};

// QObject has to stay the first base, as moc requires. Both properties are component references,
// the kind of value a fixup fills in once the named component can be found.
class TStreamPart : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(TStreamPart* Buddy READ Buddy WRITE SetBuddy)
    Q_PROPERTY(TStreamOther* Other READ Other WRITE SetOther)

public:
    explicit TStreamPart(TComponent* owner) : TComponent(owner) {}
    TStreamPart* Buddy() const { return m_buddy; }
    void SetBuddy(TStreamPart* value) { m_buddy = value; }
    TStreamOther* Other() const { return m_other; }
    void SetOther(TStreamOther* value) { m_other = value; }

    // The inherited call must stay: the fixup tests rely on Loaded() ending the state that
    // BeginLoading() started.
    void Loaded() override {
        TComponent::Loaded();
        loadedLog.push_back(Name().toStdString());
    }
    // Shared by all instances and kept between tests, so SetUp() empties it. The order of the
    // entries is the order of the Loaded() calls.
    static inline std::vector<std::string> loadedLog;

private:
    TStreamPart* m_buddy = nullptr;
    TStreamOther* m_other = nullptr;
};

// The two fields are plain pointers that the tests never assign themselves: giving a component
// owned by the form a matching name fills them.
class TStreamForm : public TStreamPart {
    Q_OBJECT

public:
    using TStreamPart::TStreamPart;
    TStreamPart* partA = nullptr;
    TStreamOther* other = nullptr;
};

// Adds one field to those it inherits, so that a name may have to be looked up in the class itself
// or in its ancestor.
class TStreamChildForm : public TStreamForm {
    Q_OBJECT

public:
    using TStreamForm::TStreamForm;
    TStreamPart* partB = nullptr;
};

// Each class lists just the fields it declares. partA is still found on a TStreamChildForm,
// because the lookup goes on to the ancestor's list.
PUBLISH_FIELDS(TStreamForm, PUBLISHED_FIELD(partA), PUBLISHED_FIELD(other));
PUBLISH_FIELDS(TStreamChildForm, PUBLISHED_FIELD(partB));

// The root class is registered before each lookup, so the tests can run in any order. The result
// of Find() is dereferenced unchecked: name must be a property of TStreamPart, "Buddy" or "Other".
// Fixup() keeps the address of the returned entry, so the entry has to outlive a waiting fixup.
const TPropInfo& Property(const char* name) {
    RegisterPropertyRoot(&TStreamPart::staticMetaObject);
    return *TPropertyIndex::Of(&TStreamPart::staticMetaObject).Find(QString::fromLatin1(name));
}

// Global roots for the fixup tests: the forms a test registers by hand.
std::vector<TComponent*> g_globalRoots;
// Answers the first registered root with that name, whatever its case, or null. Registered in
// SetUp(), it is how the global lookup reaches the forms in g_globalRoots.
TComponent* FindTestRoot(const QString& name) {
    for (TComponent* root : g_globalRoots) {
        if (root->Name().compare(name, Qt::CaseInsensitive) == 0) return root;
    }
    return nullptr;
}

class StreamingTest : public ::testing::Test {
protected:
    // The roots left from an earlier test point to locals of that test which are gone by now, so
    // the list is emptied before the routine that walks it is registered.
    void SetUp() override {
        g_globalRoots.clear();
        RegisterFindGlobalComponentProc(FindTestRoot);
        TStreamPart::loadedLog.clear();
    }
    void TearDown() override {
        // A null root with an empty name matches every waiting fixup, so a test that stops early
        // leaves none behind for the next one.
        RemoveFixupReferences(nullptr, QString());
        // One test has already unregistered the routine itself, so this call must also work when
        // it is no longer registered.
        UnregisterFindGlobalComponentProc(FindTestRoot);
    }

    // A fixup of `instance`'s property, read inside `root`, naming `name`.
    static TPropFixup Fixup(TStreamPart& instance, const char* property, TComponent* root,
                            const char* name) {
        // Instance and InstanceComponent describe the same object. Root is given separately
        // instead of being taken from the instance's owner, because one test needs the two to
        // differ.
        TPropFixup fixup;
        fixup.Instance = PublishedOf(&instance);
        fixup.InstanceComponent = &instance;
        fixup.Property = &Property(property);
        fixup.Root = root;
        fixup.Name = QString::fromLatin1(name);
        return fixup;
    }
};

// second stays unnamed through the whole table: a refused SetName() must leave the old name, here
// the empty one, in place.
TEST_F(StreamingTest, NamesMustBeIdentifiersUniqueInTheirOwner) {
    TStreamPart owner(nullptr);
    auto* first = new TStreamPart(&owner);
    auto* second = new TStreamPart(&owner);
    first->SetName(QStringLiteral("btnOk"));
    struct Case {
        const char* name;
        const char* message;
    };
    // The first five break the identifier rule with a leading digit, a blank, a dot, a quote and
    // letters outside ASCII. The last is a valid identifier, but clashes with btnOk because names
    // are compared without case.
    const Case refused[] = {
        {"1st", "'1st' is not a valid component name"},
        {"a b", "'a b' is not a valid component name"},
        {"a.b", "'a.b' is not a valid component name"},
        {"frm\"x", "'frm\"x' is not a valid component name"},
        {"Grüße", "'Grüße' is not a valid component name"},
        {"BTNOK", "A component named BTNOK already exists"},
    };
    for (const Case& entry : refused) {
        SCOPED_TRACE(entry.name);
        try {
            second->SetName(QString::fromUtf8(entry.name));
            FAIL() << "the name was taken";
        } catch (const EComponentError& error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(entry.message));
        }
        EXPECT_EQ(second->Name(), QString());
    }
    first->SetName(QStringLiteral("BtnOK"));  // its own name in other letters
    second->SetName(QStringLiteral("_second2"));
    // The empty text is no identifier, yet it is accepted: it takes the name away.
    second->SetName(QString());
    EXPECT_EQ(first->Name(), QStringLiteral("BtnOK"));

    // An owner does not take in a component whose name one of its own has.
    TStreamPart stranger(nullptr);
    stranger.SetName(QStringLiteral("btnok"));
    EXPECT_THROW(owner.InsertComponent(&stranger), EComponentError);
    // The refusal comes before any change of ownership, so the stranger still has no owner.
    EXPECT_EQ(stranger.Owner(), nullptr);
}

TEST_F(StreamingTest, PublishedFieldsFollowTheNamesOfTheOwnersComponents) {
    TStreamChildForm form(nullptr);
    auto* part = new TStreamPart(&form);
    // The field is matched without regard to case: PARTA fills partA.
    part->SetName(QStringLiteral("PARTA"));
    EXPECT_EQ(form.partA, part);
    // A rename has to clear the field of the old name as well as fill that of the new one, or
    // partA would go on pointing to a component of another name.
    part->SetName(QStringLiteral("partB"));  // an ancestor's field and the class's own
    EXPECT_EQ(form.partA, nullptr);
    EXPECT_EQ(form.partB, part);

    auto* other = new TStreamOther(&form);
    other->SetName(QStringLiteral("other"));
    EXPECT_EQ(form.other, other);
    // A component the field cannot hold keeps its old name and the field its value.
    auto* wrong = new TStreamPart(&form);
    EXPECT_THROW(wrong->SetName(QStringLiteral("other")), EComponentError);
    EXPECT_EQ(wrong->Name(), QString());

    // Leaving the owner and being destroyed clear the field.
    form.RemoveComponent(other);
    EXPECT_EQ(form.other, nullptr);
    // The component kept its name while it had no owner, so inserting it again is enough to fill
    // the field.
    form.InsertComponent(other);
    EXPECT_EQ(form.other, other);
    delete other;
    EXPECT_EQ(form.other, nullptr);
    delete part;
    EXPECT_EQ(form.partB, nullptr);
}

// c is logged before a although a was pushed first: the inner bracket has a list of its own and
// notifies it at once, while a waits for the outer one. The outer Notify() then does not repeat c.
TEST_F(StreamingTest, GlobalLoadingCallsLoadedOnceInOrderAndForgetsDestroyedComponents) {
    TStreamPart a(nullptr);
    a.SetName(QStringLiteral("a"));
    auto* b = new TStreamPart(nullptr);
    b->SetName(QStringLiteral("b"));
    TStreamPart c(nullptr);
    c.SetName(QStringLiteral("c"));
    EXPECT_EQ(GlobalLoaded(), nullptr);
    {
        TGlobalLoadingBracket outer;
        GlobalLoaded()->push_back(&a);
        {
            TGlobalLoadingBracket inner;
            GlobalLoaded()->push_back(&c);
            inner.Notify();
        }
        GlobalLoaded()->push_back(b);
        // b is destroyed while it stands in the outer list. Its destructor has to take it out, or
        // outer.Notify() would call Loaded() on freed memory.
        delete b;
        outer.Notify();
    }
    // The list exists only inside a bracket, so code that pushes to it needs one open.
    EXPECT_EQ(GlobalLoaded(), nullptr);
    EXPECT_EQ(TStreamPart::loadedLog, (std::vector<std::string>{"c", "a"}));
}

TEST_F(StreamingTest, FindNestedComponentFollowsDotsArrowsAndOwner) {
    TStreamPart root(nullptr);
    auto* panel = new TStreamPart(&root);
    panel->SetName(QStringLiteral("pnlTop"));
    auto* button = new TStreamPart(panel);
    button->SetName(QStringLiteral("btnOk"));
    struct Case {
        const char* path;
        TComponent* found;
    };
    // "Owner" stands for the component reached so far, not for that component's Owner(): from root
    // it gives root, and "pnlTop.Owner" gives the panel. A plain name is looked up one level deep,
    // so btnOk is not found from root. An empty part anywhere gives null.
    const Case cases[] = {
        {"pnlTop", panel},          {"PNLTOP.btnOk", button},
        {"pnlTop->btnOk", button},  {"Owner", &root},
        {"pnlTop.Owner", panel},    {"btnOk", nullptr},
        {"pnlTop.", nullptr},       {"", nullptr},
        {"pnlTop..btnOk", nullptr},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(FindNestedComponent(&root, QString::fromLatin1(entry.path)), entry.found)
            << entry.path;
    }
}

TEST_F(StreamingTest, AFixupSetsTheNamedComponentOrNoneAndRefusesAComponentOfAnotherClass) {
    TStreamPart root(nullptr);
    auto* holder = new TStreamPart(&root);
    auto* buddy = new TStreamPart(&root);
    buddy->SetName(QStringLiteral("buddy"));
    ResolveFixup(Fixup(*holder, "Buddy", &root, "buddy"));
    EXPECT_EQ(holder->Buddy(), buddy);
    // Buddy was set just before, so the null shows that an unknown name without a dot is written
    // as null at once and does not wait.
    ResolveFixup(Fixup(*holder, "Buddy", &root, "nobody"));
    EXPECT_EQ(holder->Buddy(), nullptr);

    holder->SetBuddy(buddy);
    try {
        // The name is found in root, but it belongs to a TStreamPart while Other takes a
        // TStreamOther. The fixup raises instead of writing null or waiting.
        ResolveFixup(Fixup(*holder, "Other", &root, "buddy"));
        FAIL() << "a part was taken for another class";
    } catch (const EPropertyError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid property value"));
    }
    EXPECT_EQ(holder->Other(), nullptr);
    EXPECT_EQ(GlobalFixupCount(), 0);
}

TEST_F(StreamingTest, AFixupIntoAnotherRootWaitsUntilThatRootIsLoaded) {
    TStreamPart root(nullptr);
    auto* holder = new TStreamPart(&root);
    // The name has a dot and its first part is not found in root, so it may mean another form. The
    // fixup is put on the global list and Buddy is left alone.
    ResolveFixup(Fixup(*holder, "Buddy", &root, "frmOther.shared"));
    ASSERT_EQ(GlobalFixupCount(), 1);
    GlobalFixupReferences();  // the other form does not exist yet
    EXPECT_EQ(GlobalFixupCount(), 1);

    TStreamPart other(nullptr);
    other.SetName(QStringLiteral("frmOther"));
    auto* shared = new TStreamPart(&other);
    shared->SetName(QStringLiteral("shared"));
    g_globalRoots.push_back(&other);
    // The root can now be found and already owns shared, but the fixup must still wait until the
    // loading has ended.
    other.BeginLoading();
    GlobalFixupReferences();  // still loading
    EXPECT_EQ(holder->Buddy(), nullptr);
    other.Loaded();
    GlobalFixupReferences();
    EXPECT_EQ(holder->Buddy(), shared);
    EXPECT_EQ(GlobalFixupCount(), 0);
}

// Both fixups write holder's Buddy. If the first stayed on the list, a later
// GlobalFixupReferences() could replace buddy with the component of the other form.
TEST_F(StreamingTest, ALocalFixupOfTheSamePropertyDropsTheWaitingGlobalOne) {
    TStreamPart root(nullptr);
    auto* holder = new TStreamPart(&root);
    auto* buddy = new TStreamPart(&root);
    buddy->SetName(QStringLiteral("buddy"));
    ResolveFixup(Fixup(*holder, "Buddy", &root, "frmOther.shared"));
    ResolveFixup(Fixup(*holder, "Buddy", &root, "buddy"));
    EXPECT_EQ(GlobalFixupCount(), 0);
    EXPECT_EQ(holder->Buddy(), buddy);
}

// A form freed while its fixup waits takes the fixup with it: resolving later must not write
// into freed memory (the sanitizer build checks).
TEST_F(StreamingTest, DestroyingTheWaitingObjectOrItsRootDropsItsGlobalFixups) {
    auto root = std::make_unique<TStreamPart>(nullptr);
    auto* holder = new TStreamPart(root.get());
    ResolveFixup(Fixup(*holder, "Buddy", root.get(), "frmOther.shared"));
    auto* survivor = new TStreamPart(root.get());
    TStreamPart otherRoot(nullptr);
    // The survivor is owned by root, but its fixup names otherRoot as Root. When root goes, only
    // the death of the instance can drop this fixup, not a match on its Root.
    ResolveFixup(Fixup(*survivor, "Buddy", &otherRoot, "frmOther.shared"));
    ASSERT_EQ(GlobalFixupCount(), 2);
    delete holder;
    EXPECT_EQ(GlobalFixupCount(), 1);
    root.reset();  // the survivor's waiting object goes with its owner
    EXPECT_EQ(GlobalFixupCount(), 0);

    TStreamPart other(nullptr);
    other.SetName(QStringLiteral("frmOther"));
    // With frmOther to be found, a fixup left on the list would no longer wait but be written into
    // its destroyed instance.
    g_globalRoots.push_back(&other);
    GlobalFixupReferences();
}

// Three fixups wait at first. The first root with FRMX drops a's Buddy alone, as names match
// without case; an empty name then drops what else that root has; b's fixup goes only with the
// null root.
TEST_F(StreamingTest, RemoveFixupReferencesPicksByRootAndRootName) {
    TStreamPart first(nullptr);
    TStreamPart second(nullptr);
    auto* a = new TStreamPart(&first);
    auto* b = new TStreamPart(&second);
    ResolveFixup(Fixup(*a, "Buddy", &first, "frmX.p"));
    ResolveFixup(Fixup(*a, "Other", &first, "frmY.p"));
    ResolveFixup(Fixup(*b, "Buddy", &second, "frmX.p"));
    RemoveFixupReferences(&first, QStringLiteral("FRMX"));
    EXPECT_EQ(GlobalFixupCount(), 2);
    RemoveFixupReferences(&first, QString());
    EXPECT_EQ(GlobalFixupCount(), 1);
    RemoveFixupReferences(nullptr, QString());
    EXPECT_EQ(GlobalFixupCount(), 0);
}

TEST_F(StreamingTest, GlobalComponentsAreFoundThroughTheRegisteredRoutines) {
    TStreamPart form(nullptr);
    form.SetName(QStringLiteral("frmMain"));
    g_globalRoots.push_back(&form);
    EXPECT_EQ(FindGlobalComponent(QStringLiteral("FRMMAIN")), &form);
    EXPECT_EQ(FindGlobalComponent(QString()), nullptr);
    // The form is still in g_globalRoots, so the null that follows shows that the lookup has no
    // other way to it than the registered routine.
    UnregisterFindGlobalComponentProc(FindTestRoot);
    EXPECT_EQ(FindGlobalComponent(QStringLiteral("frmMain")), nullptr);
}

}  // namespace

#include "StreamingTest.moc"
