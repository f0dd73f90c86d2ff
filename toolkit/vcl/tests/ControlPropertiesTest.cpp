/*
 * Checks control properties as a form file or an object inspector reaches them: found by name in
 * an index, read and written as text along a path, and, for events, bound to a handler by its
 * name. The fixture gives most tests a form, a panel on it and a label on the panel, so a value
 * set on the form has to pass through the panel. Text that does not fit a property raises
 * EPropertyError. The last test follows Ctl3D down a chain of its own and counts the notices.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "vcl/ActnList.h"
#include "vcl/DragDrop.h"
#include "vcl/Events.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"
#include "vcl/PropertyIndex.h"
#include "vcl/StdCtrls.h"
#include "vcltest/QtPrinters.h"

namespace {

// dynamic_cast yields null for a null pointer as well as for an object that is no component, so
// both come out as "nil".
std::string NameOf(TObject* object) {
    auto* component = dynamic_cast<TComponent*>(object);
    return component ? component->Name().toStdString() : "nil";
}

}  // namespace

// A form publishing handlers for the drag events and the context pop-up, as a form file names
// them.
class TfrmDragHandlers : public TForm {
    Q_OBJECT
public:
    explicit TfrmDragHandlers(TComponent* owner) : TForm(owner) {}
    // Shared by the five handlers, so one comparison checks the order of the events as well as
    // their arguments.
    std::vector<std::string> heard;

    void LabelStartDrag(TObject* sender, TDragObject*&) {
        heard.push_back("start " + NameOf(sender));
    }
    void LabelDragOver(TObject* sender, TObject* source, int x, int y, TDragState, bool& accept) {
        heard.push_back("over " + NameOf(sender) + " from " + NameOf(source) + " at " +
                        std::to_string(x) + "," + std::to_string(y));
        accept = true;
    }
    void LabelDragDrop(TObject* sender, TObject* source, int, int) {
        heard.push_back("drop " + NameOf(source) + " on " + NameOf(sender));
    }
    void LabelEndDrag(TObject* sender, TObject* target, int, int) {
        heard.push_back("end " + NameOf(sender) + " on " + NameOf(target));
    }
    void LabelContextPopup(TObject* sender, QPoint, bool& handled) {
        heard.push_back("popup " + NameOf(sender));
        // Tells the caller that the pop-up has been dealt with, so that no menu need be shown.
        handled = true;
    }
};

// Makes the handlers known by name. SetPropertyText looks up a text such as "LabelDragOver" on the
// form it is given and checks that the signature suits the event.
PUBLISH_HANDLERS(TfrmDragHandlers, PUBLISHED_HANDLER(LabelStartDrag),
                 PUBLISHED_HANDLER(LabelDragOver), PUBLISHED_HANDLER(LabelDragDrop),
                 PUBLISHED_HANDLER(LabelEndDrag), PUBLISHED_HANDLER(LabelContextPopup));

namespace {

class ControlPropertiesTest : public vcltest::AppTest {
protected:
    ControlPropertiesTest() { RegisterPropertyRoot(&TControl::staticMetaObject); }

    // The order of these three members matters: the form has to exist before it can own the
    // others, and the panel before the label can be put on it.
    TForm form{nullptr};
    TPanel* panel = MakeParented<TPanel>("pnlMain", &form);
    TLabel* label = MakeParented<TLabel>("lblName", panel);

    template <class Control>
    Control* MakeParented(const char* name, TWinControl* parent) {
        auto* control = new Control(&form);
        control->SetName(name);
        control->SetParent(parent);
        return control;
    }
    // The path is followed member by member: "Font.Size" goes from the control to its font object
    // and reads the size there.
    QString Get(TControl* control, const char* path) {
        return GetPropertyText(PublishedOf(control), path);
    }
    void Set(TControl* control, const char* path, const char* text) {
        SetPropertyText(PublishedOf(control), path, text);
    }
};

TEST_F(ControlPropertiesTest, TheIndexListsTheNewPropertiesByName) {
    struct Case {
        const char* name;
        TPropertyKind kind;
        const char* type;
    };
    // The lower-case "font" has to find the property that the paths in the next test spell "Font".
    const Case cases[] = {
        {"font", pkClass, "TFont*"},
        {"ParentFont", pkBoolean, "bool"},
        {"ParentColor", pkBoolean, "bool"},
        {"PopupMenu", pkClass, "TPopupMenu*"},
        {"Action", pkClass, "TBasicAction*"},
        {"OnContextPopup", pkEvent, "TContextPopupEvent"},
        {"OnStartDrag", pkEvent, "TStartDragEvent"},
        {"OnDragOver", pkEvent, "TDragOverEvent"},
        {"OnDragDrop", pkEvent, "TDragDropEvent"},
        {"OnEndDrag", pkEvent, "TEndDragEvent"},
    };
    const TPropertyIndex& index = TPropertyIndex::Of(&TLabel::staticMetaObject);
    for (const Case& c : cases) {
        const TPropInfo* info = index.Find(QString::fromLatin1(c.name));
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->Kind(), c.kind) << c.name;
        EXPECT_EQ(info->TypeName(), QByteArray(c.type)) << c.name;
    }
    // The font's own members, the style as a set.
    const TPropertyIndex& font = TPropertyIndex::Of(&TFont::staticMetaObject);
    for (const char* name : {"Charset", "Color", "Height", "Name", "Size", "Style"})
        EXPECT_NE(font.Find(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(font.Find(u"Style")->Kind(), pkSet);
    EXPECT_EQ(font.Find(u"Style")->ValueNames(),
              (QStringList{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}));
}

TEST_F(ControlPropertiesTest, FontMembersSetByPathBreakTheChainAndReadBack) {
    Set(&form, "Font.Size", "12");
    EXPECT_EQ(Get(label, "Font.Size"), "12");
    // Setting one member through the path acts like setting it in code: the label gets a font of
    // its own and ParentFont turns off.
    Set(label, "Font.Style", "[fsBold,fsStrikeOut]");
    EXPECT_EQ(Get(label, "Font.Style"), "[fsBold,fsStrikeOut]");
    EXPECT_TRUE(label->Font()->Style().Contains(fsStrikeOut));
    EXPECT_EQ(Get(label, "ParentFont"), "False");
    Set(label, "Font.Name", "Courier New");
    Set(label, "Font.Height", "-20");
    // A height of 20 pixels is 20 * 72 / 96 = 15 points, so writing Height changes what Size
    // reads.
    EXPECT_EQ(Get(label, "Font.Size"), "15");
    // A bad value changes nothing.
    EXPECT_THROW(Set(label, "Font.Style", "[fsHeavy]"), EPropertyError);
    EXPECT_EQ(Get(label, "Font.Style"), "[fsBold,fsStrikeOut]");
    // Following the parent again takes the panel's (the form's) font whole.
    Set(label, "ParentFont", "True");
    EXPECT_EQ(Get(label, "Font.Style"), "[]");
    EXPECT_EQ(Get(label, "Font.Name"), "MS Sans Serif");
    EXPECT_EQ(Get(label, "Font.Size"), "12");
}

TEST_F(ControlPropertiesTest, MenuAndActionPropertiesNameTheirComponents) {
    auto* menu = new TPopupMenu(&form);
    menu->SetName("pmLabel");
    auto* action = new TAction(&form);
    action->SetName("actRename");
    action->SetCaption("Rename");
    const TPropertyIndex& index = TPropertyIndex::Of(&TLabel::staticMetaObject);
    index.Find(u"PopupMenu")->Write(PublishedOf(label), QVariant::fromValue(menu));
    // The variant has to hold the property's declared type, so the TAction pointer is converted to
    // TBasicAction* first.
    index.Find(u"Action")->Write(PublishedOf(label), QVariant::fromValue<TBasicAction*>(action));
    EXPECT_EQ(label->PopupMenu(), menu);
    EXPECT_EQ(label->Action(), action);
    EXPECT_EQ(label->Caption(), "Rename");  // the action's caption reaches the label
    EXPECT_EQ(Get(label, "PopupMenu"), "pmLabel");
    EXPECT_EQ(Get(label, "Action"), "actRename");
    // The label has to drop its reference when the menu goes; otherwise the next read would ask a
    // destroyed component for its name.
    delete menu;
    EXPECT_EQ(Get(label, "PopupMenu"), "");
    index.Find(u"Action")->Write(PublishedOf(label), QVariant::fromValue<TBasicAction*>(nullptr));
    EXPECT_EQ(label->Action(), nullptr);
}

TEST_F(ControlPropertiesTest, DragAndPopupEventsBindToPublishedHandlersByName) {
    TfrmDragHandlers handlers(nullptr);
    auto* source = new TPanel(&handlers);
    source->SetName("pnlSource");
    const TPublishedObject published = PublishedOf(label);
    for (const char* event : {"OnStartDrag", "OnDragOver", "OnDragDrop", "OnEndDrag"}) {
        // Turns "OnStartDrag" into "LabelStartDrag", the name published by the handlers' form.
        const QString handler = QString::fromLatin1(event).replace("On", "Label");
        SetPropertyText(published, event, handler, &handlers);
        EXPECT_EQ(GetPropertyText(published, event, &handlers), handler) << event;
    }
    SetPropertyText(published, "OnContextPopup", "LabelContextPopup", &handlers);
    // A handler of another event's signature is refused.
    EXPECT_THROW(SetPropertyText(published, "OnDragOver", "LabelDragDrop", &handlers),
                 EPropertyError);

    TDragObject* dragObject = nullptr;
    label->DoStartDrag(dragObject);
    bool accept = false;
    // Reaches LabelDragOver, so the refused assignment above has left the earlier binding in
    // place.
    label->DragOver(source, 3, 4, dsDragMove, accept);
    EXPECT_TRUE(accept);
    label->DragDrop(source, 3, 4);
    label->DoEndDrag(source, 3, 4);
    // In Windows the position -1, -1 stands for a context menu asked for from the keyboard.
    label->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1));
    EXPECT_EQ(handlers.heard,
              (std::vector<std::string>{"start lblName", "over lblName from pnlSource at 3,4",
                                        "drop pnlSource on lblName", "end lblName on pnlSource",
                                        "popup lblName"}));
}

// A control counting the CM_CTL3DCHANGED notices it hears.
class TCtl3DPanel : public TPanel {
public:
    using TPanel::TPanel;
    int changes = 0;

protected:
    void Dispatch(TMessage& message) override {
        if (message.Msg == CM_CTL3DCHANGED) ++changes;
        TPanel::Dispatch(message);
    }
};

// The inner panel hears one notice for each change of its own value: false on joining, true with
// the parent, false when set directly, true when it follows again. That makes 2 and then 4; the
// parent's two changes in between add nothing, because the inner panel has left the chain.
TEST_F(ControlPropertiesTest, Ctl3DFollowsTheParentUntilSetAndAgainWhenParentCtl3DReturns) {
    TPanel outer(nullptr);
    auto* inner = new TCtl3DPanel(&outer);
    EXPECT_TRUE(outer.Ctl3D());
    EXPECT_TRUE(outer.ParentCtl3D());
    outer.SetCtl3D(false);
    inner->SetParent(&outer);
    EXPECT_FALSE(inner->Ctl3D());  // taken on joining the parent
    EXPECT_TRUE(inner->ParentCtl3D());
    outer.SetCtl3D(true);
    EXPECT_TRUE(inner->Ctl3D());
    EXPECT_EQ(inner->changes, 2);
    inner->SetCtl3D(false);
    EXPECT_FALSE(inner->ParentCtl3D());
    outer.SetCtl3D(false);
    outer.SetCtl3D(true);
    EXPECT_FALSE(inner->Ctl3D());  // its own value now
    inner->SetParentCtl3D(true);
    EXPECT_TRUE(inner->Ctl3D());
    EXPECT_EQ(inner->changes, 4);
    EXPECT_NE(TPropertyIndex::Of(&TPanel::staticMetaObject).Find(u"ParentCtl3D"), nullptr);
}

}  // namespace

#include "ControlPropertiesTest.moc"
