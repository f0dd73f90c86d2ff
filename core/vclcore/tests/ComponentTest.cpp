/*
 * Checks how TComponent keeps its owned components, looks them up by name, destroys them and tells
 * others of it. Probe writes each notification and each destruction to g_log, so a test compares
 * one list of strings to prove both what happened and in which order. Tests that read the log
 * clear it first, because it is shared by the whole file.
 */
#include "vcl/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Exceptions.h"
#include "vcltest/QtPrinters.h"

namespace {

std::vector<std::string> g_log;

// Logs its notifications and its end; tells whether its owner still lists it while it dies.
class Probe : public TComponent {
public:
    // The base constructor inserts the component into its owner before SetName runs, so the
    // owner's insert notification still sees an empty name and logs "Form +".
    Probe(TComponent* owner, const char* name) : TComponent(owner) {
        SetName(QString::fromUtf8(name));
    }
    ~Probe() override {
        // Owned components go while this object can still hear of it.
        Destroying();
        // Done here and not left to the base destructor, where virtual calls would no longer reach
        // Probe's Notification and the removals would be missing from the log.
        DestroyComponents();
        // True only if the owner finds this very object under its name, not another one of the
        // same name.
        const bool listed = Owner() && Owner()->FindComponent(Name()) == this;
        g_log.push_back("delete " + Name().toStdString() + (listed ? " listed" : " unlisted") +
                        ((ComponentState() & csDestroying) ? " destroying" : ""));
    }

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        g_log.push_back(Name().toStdString() + (operation == opInsert ? " +" : " -") +
                        component->Name().toStdString());
    }
};

TEST(TComponent, OwnerFindsComponentsByNameWithoutAsciiCase) {
    g_log.clear();
    Probe owner(nullptr, "Form");
    auto* button = new Probe(&owner, "btnOk");
    new Probe(&owner, "edtName");
    EXPECT_EQ(owner.FindComponent(QStringLiteral("BTNOK")), button);
    EXPECT_EQ(owner.FindComponent(QStringLiteral("btnOk2")), nullptr);
    // An empty name matches nothing, so unnamed components cannot be found by it.
    EXPECT_EQ(owner.FindComponent(QString()), nullptr);
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(1)->Name(), QStringLiteral("edtName"));
    EXPECT_THROW(owner.Components(2), EListError);
}

TEST(TComponent, DestroysOwnedComponentsLastFirstEachRemovedBeforeDeletion) {
    g_log.clear();
    {
        Probe owner(nullptr, "Form");
        new Probe(&owner, "a");
        new Probe(&owner, "b");
    }
    // Names are set after the owner took the component in, as in a form file.
    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "Form +", "Form +", "Form -b", "delete b unlisted destroying", "Form -a",
                         "delete a unlisted destroying", "delete Form unlisted destroying"}));
}

TEST(TComponent, FreeNotificationTellsEitherSideOfTheOthersEnd) {
    g_log.clear();
    Probe watcher(nullptr, "watcher");
    auto* watched = new Probe(nullptr, "watched");
    watched->FreeNotification(&watcher);
    delete watched;
    // The watcher is told after ~Probe has logged its line, yet the name of the dying component
    // can still be read.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"delete watched unlisted destroying", "watcher -watched"}));

    g_log.clear();
    auto* other = new Probe(nullptr, "other");
    {
        Probe shortLived(nullptr, "short");
        other->FreeNotification(&shortLived);
        // Cancels the link just made, so the one set up on the next line is the only one left and
        // runs the other way: short's end is told to other.
        other->RemoveFreeNotification(&shortLived);
        shortLived.FreeNotification(other);
    }
    delete other;
    // The end of other notifies nobody, since short is already gone and must have been dropped
    // from its links.
    EXPECT_EQ(g_log, (std::vector<std::string>{"delete short unlisted destroying", "other -short",
                                               "delete other unlisted destroying"}));
}

TEST(TComponent, MovesBetweenOwners) {
    g_log.clear();
    Probe first(nullptr, "first");
    Probe second(nullptr, "second");
    auto* child = new Probe(&first, "child");
    // Inserting into a second owner takes the child out of the first one beforehand, so it is
    // never listed twice.
    second.InsertComponent(child);
    EXPECT_EQ(first.ComponentCount(), 0);
    EXPECT_EQ(child->Owner(), &second);
    EXPECT_EQ(g_log, (std::vector<std::string>{"first +", "first -child", "second +child"}));
}

}  // namespace
