// Actions: named commands (TAction) kept in action lists (TActionList) that controls and menu
// items are linked to. An action's Caption, Enabled, Checked, Visible and Hint go to every
// linked client when they change; a linked client's click executes the action.
//
// Execute first updates the action (OnUpdate may enable or disable it), then, when it is
// enabled, runs the list's OnExecute and, unless that handled it, the action's OnExecute.
// Updates run at idle time: before the application's loop waits, every action of the visible,
// enabled forms (their action lists and the actions their controls are linked to) is updated:
// the list's OnUpdate, then the action's OnUpdate. A form's key presses run the action whose
// ShortCut matches.
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

#include "vcl/Component.h"
#include "vcl/Forms.h"
#include "vcl/Method.h"

class TBasicAction;
class TCustomActionList;

using TActionEvent = TMethodEvent<void(TBasicAction*, bool&)>;

class TBasicAction : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TNotifyEvent OnExecute MEMBER OnExecute)
    Q_PROPERTY(TNotifyEvent OnUpdate MEMBER OnUpdate)
public:
    explicit TBasicAction(TComponent* owner);
    ~TBasicAction() override;

    // True when a handler ran.
    virtual bool Execute();
    // True when a handler ran.
    virtual bool Update();

    // The objects linked to the action (controls, menu items).
    void RegisterClient(QObject* client);
    void UnregisterClient(QObject* client);
    std::vector<QObject*> Clients() const;

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

protected:
    // Sets a property on every client that has it (by its published name).
    void Propagate(const char* property, const QVariant& value);

private:
    std::vector<QPointer<QObject>> m_clients;
};

class TContainedAction : public TBasicAction {
    Q_OBJECT
    Q_PROPERTY(QString Category READ Category WRITE SetCategory)
public:
    explicit TContainedAction(TComponent* owner) : TBasicAction(owner) {}
    ~TContainedAction() override;
    TCustomActionList* ActionList() const { return m_actionList; }
    void SetActionList(TCustomActionList* list);
    // A form file nests actions in their list.
    void SetParentComponent(TComponent* parent) override;
    TComponent* GetParentComponent() const override;
    int Index() const;
    QString Category() const { return m_category; }
    void SetCategory(const QString& value) { m_category = value; }
    bool Execute() override;
    bool Update() override;

private:
    friend class TCustomActionList;
    TCustomActionList* m_actionList = nullptr;
    QString m_category;
};

class TCustomAction : public TContainedAction {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool AutoCheck READ AutoCheck WRITE SetAutoCheck)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int ShortCut READ ShortCut WRITE SetShortCut)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
public:
    explicit TCustomAction(TComponent* owner) : TContainedAction(owner) {}

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    bool Checked() const { return m_checked; }
    void SetChecked(bool value);
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);
    bool AutoCheck() const { return m_autoCheck; }
    void SetAutoCheck(bool value) { m_autoCheck = value; }
    QString Hint() const { return m_hint; }
    void SetHint(const QString& value);
    TShortCut ShortCut() const { return m_shortCut; }
    void SetShortCut(int value) { m_shortCut = TShortCut(value); }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);

    // Updates, then runs the handlers when enabled (AutoCheck flips Checked first).
    bool Execute() override;

    // What a newly linked client takes over.
    void ApplyTo(QObject* client) const;

private:
    QString m_caption;
    bool m_enabled = true;
    bool m_checked = false;
    bool m_visible = true;
    bool m_autoCheck = false;
    QString m_hint;
    TShortCut m_shortCut = scNone;
    int m_imageIndex = -1;
};

class TAction : public TCustomAction {
    Q_OBJECT
public:
    explicit TAction(TComponent* owner) : TCustomAction(owner) {}
};

class TCustomActionList : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TActionEvent OnExecute MEMBER OnExecute)
    Q_PROPERTY(TActionEvent OnUpdate MEMBER OnUpdate)
public:
    explicit TCustomActionList(TComponent* owner);
    ~TCustomActionList() override;

    int ActionCount() const { return int(m_actions.size()); }
    TContainedAction* Actions(int index) const;
    // Runs the action whose shortcut this is; true when one ran.
    bool IsShortCut(TShortCut shortCut);
    // Updates every action.
    void UpdateActions();

    TActionEvent OnExecute;
    TActionEvent OnUpdate;

private:
    friend class TContainedAction;
    void AddAction(TContainedAction* action);
    void RemoveAction(TContainedAction* action);

    std::vector<TContainedAction*> m_actions;
};

class TActionList : public TCustomActionList {
    Q_OBJECT
public:
    explicit TActionList(TComponent* owner) : TCustomActionList(owner) {}
};

// The form's action lists run the action of a key press's shortcut; true when one ran.
bool ActionListsShortCut(TCustomForm* form, TShortCut shortCut);
// The idle update of a form's actions: its lists' actions and those its controls link to.
void UpdateFormActions(TCustomForm* form);
