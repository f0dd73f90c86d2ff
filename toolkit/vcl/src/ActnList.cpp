/*
 * Keeps actions and the controls linked to them in step. The link runs both ways: an action holds
 * guarded pointers to its clients, and a client names its action in a dynamic property. Changed
 * action values are written to the clients through Qt properties, and a click on a linked control
 * comes back as Execute. Execute and Update offer the work to the action list's event before the
 * action's own. The form functions at the end collect actions from owned lists and from controls,
 * for shortcuts and for idle updates.
 */
#include "vcl/ActnList.h"

#include <QMetaProperty>
#include <QVariant>
#include <algorithm>
#include <set>

#include "vcl/SysUtils.h"

namespace {

// The dynamic property that names a client's action.
constexpr char kActionProperty[] = "_vclAction";

// Looks the property up first because setProperty on an unknown name would add a dynamic property.
// A client without, say, Checked is passed over silently.
void SetClientProperty(QObject* client, const char* property, const QVariant& value) {
    const QMetaObject* meta = client->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index >= 0 && meta->property(index).isWritable()) client->setProperty(property, value);
}

// Every component `owner` owns, at any depth.
template <class Visit>
void ForEachOwned(const TComponent* owner, const Visit& visit) {
    // Visits a component before the ones it owns. The count is read again on each turn, so `visit`
    // should only look or collect, not free components.
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* component = owner->Components(i);
        visit(component);
        ForEachOwned(component, visit);
    }
}

// Walks by parent rather than by owner, so it also reaches controls on the form that something
// else owns.
template <class Visit>
void ForEachControl(const TWinControl* parent, const Visit& visit) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* control = parent->Controls(i);
        visit(control);
        if (control->IsWindowed()) ForEachControl(static_cast<TWinControl*>(control), visit);
    }
}

// The link from a client to its action: clicks of a linked control execute the action.
class TActionClick : public TObject {
public:
    // The action is looked up from the sender at the moment of the click, so this object holds no
    // state and one instance can serve every linked control.
    void Click(TObject* sender) {
        auto* client = dynamic_cast<QObject*>(sender);
        if (!client) return;
        if (auto* action =
                qobject_cast<TBasicAction*>(client->property(kActionProperty).value<QObject*>()))
            action->Execute();
    }
};

// One shared instance, because SetAction recognises its own link by comparing OnClick with a
// handler bound to this very object.
TActionClick g_actionClick;

}  // namespace

// ---- TBasicAction ----

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction() {
    // Iterates over a copy: SetAction(nullptr) comes back through UnregisterClient, which erases
    // from m_clients.
    for (const auto& client : std::vector<QPointer<QObject>>(m_clients)) {
        if (!client) continue;
        // A control is unlinked through SetAction so that its OnClick link goes too; other clients
        // only carry the property.
        if (auto* control = qobject_cast<TControl*>(client.data())) {
            control->SetAction(nullptr);
        } else {
            client->setProperty(kActionProperty, QVariant());
        }
    }
}

// The result tells whether a handler was assigned and called, not whether it achieved anything.
bool TBasicAction::Execute() {
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

// Registering a client again changes nothing. A new client takes over the action's present values
// at once, provided the action is a TCustomAction, the class that holds them.
void TBasicAction::RegisterClient(QObject* client) {
    if (std::find(m_clients.begin(), m_clients.end(), client) != m_clients.end()) return;
    m_clients.emplace_back(client);
    client->setProperty(kActionProperty, QVariant::fromValue<QObject*>(this));
    if (auto* action = dynamic_cast<TCustomAction*>(this)) action->ApplyTo(client);
}

// Also sweeps out entries whose client has died. The property is cleared only while it still names
// this action, so a client already linked to another action keeps that link.
void TBasicAction::UnregisterClient(QObject* client) {
    std::erase_if(m_clients, [client](const QPointer<QObject>& c) { return !c || c == client; });
    if (client && client->property(kActionProperty).value<QObject*>() == this)
        client->setProperty(kActionProperty, QVariant());
}

std::vector<QObject*> TBasicAction::Clients() const {
    std::vector<QObject*> clients;
    for (const auto& client : m_clients) {
        if (client) clients.push_back(client.data());
    }
    return clients;
}

void TBasicAction::Propagate(const char* property, const QVariant& value) {
    for (QObject* client : Clients()) SetClientProperty(client, property, value);
}

// ---- TContainedAction ----

TContainedAction::~TContainedAction() {
    SetActionList(nullptr);
}

// Keeps an action in at most one list: it leaves the old one before joining the new. AddAction and
// RemoveAction update the list and the action's pointer together.
void TContainedAction::SetActionList(TCustomActionList* list) {
    if (list == m_actionList) return;
    if (m_actionList) m_actionList->RemoveAction(this);
    if (list) list->AddAction(this);
}

// A parent that is not an action list, null included, leaves the present list unchanged.
void TContainedAction::SetParentComponent(TComponent* parent) {
    if (auto* list = dynamic_cast<TCustomActionList*>(parent)) SetActionList(list);
}

TComponent* TContainedAction::GetParentComponent() const {
    return m_actionList;
}

int TContainedAction::Index() const {
    if (!m_actionList) return -1;
    const auto& actions = m_actionList->m_actions;
    return int(std::find(actions.begin(), actions.end(), this) - actions.begin());
}

// The list's OnExecute may take over by setting `handled`; left false, the action's own OnExecute
// still runs.
bool TContainedAction::Execute() {
    if (m_actionList && m_actionList->OnExecute) {
        bool handled = false;
        m_actionList->OnExecute(this, handled);
        if (handled) return true;
    }
    return TBasicAction::Execute();
}

bool TContainedAction::Update() {
    if (m_actionList && m_actionList->OnUpdate) {
        bool handled = false;
        m_actionList->OnUpdate(this, handled);
        if (handled) return true;
    }
    return TBasicAction::Update();
}

// ---- TCustomAction ----

void TCustomAction::SetCaption(const QString& value) {
    // An equal value stops here, so a caption changed directly on a client stays until the
    // action's caption really changes. The other setters work alike.
    if (value == m_caption) return;
    m_caption = value;
    Propagate("Caption", value);
}

void TCustomAction::SetEnabled(bool value) {
    if (value == m_enabled) return;
    m_enabled = value;
    Propagate("Enabled", value);
}

void TCustomAction::SetChecked(bool value) {
    if (value == m_checked) return;
    m_checked = value;
    Propagate("Checked", value);
}

void TCustomAction::SetVisible(bool value) {
    if (value == m_visible) return;
    m_visible = value;
    Propagate("Visible", value);
}

void TCustomAction::SetHint(const QString& value) {
    if (value == m_hint) return;
    m_hint = value;
    Propagate("Hint", value);
}

void TCustomAction::SetImageIndex(int value) {
    if (value == m_imageIndex) return;
    m_imageIndex = value;
    Propagate("ImageIndex", value);
}

// Writes defaults as well: linking to an action with an empty caption replaces the client's
// caption with the empty one.
void TCustomAction::ApplyTo(QObject* client) const {
    SetClientProperty(client, "Caption", m_caption);
    SetClientProperty(client, "Enabled", m_enabled);
    SetClientProperty(client, "Checked", m_checked);
    SetClientProperty(client, "Visible", m_visible);
    SetClientProperty(client, "Hint", m_hint);
    SetClientProperty(client, "ImageIndex", m_imageIndex);
}

// Update runs first so that OnUpdate can still disable the action. The check flips before the
// handler: with Checked false and auto-check on, OnExecute already sees true.
bool TCustomAction::Execute() {
    Update();
    if (!m_enabled) return false;
    if (m_autoCheck) SetChecked(!m_checked);
    return TContainedAction::Execute();
}

// ---- TCustomActionList ----

TCustomActionList::TCustomActionList(TComponent* owner) : TComponent(owner) {}

// Each SetActionList(nullptr) erases the last entry through RemoveAction, which is what ends the
// loop. The actions themselves are not deleted here.
TCustomActionList::~TCustomActionList() {
    while (!m_actions.empty()) m_actions.back()->SetActionList(nullptr);
}

TContainedAction* TCustomActionList::Actions(int index) const {
    if (index < 0 || index >= ActionCount())
        throw EListError(Format(u"List index out of bounds (%d)", {index}));
    return m_actions[std::size_t(index)];
}

void TCustomActionList::AddAction(TContainedAction* action) {
    m_actions.push_back(action);
    action->m_actionList = this;
}

void TCustomActionList::RemoveAction(TContainedAction* action) {
    std::erase(m_actions, action);
    action->m_actionList = nullptr;
}

// Runs the match rather than merely testing for it. The first action with the shortcut decides for
// this list: if it is disabled, the answer is false and later ones are not tried.
bool TCustomActionList::IsShortCut(TShortCut shortCut) {
    for (TContainedAction* action : std::vector<TContainedAction*>(m_actions)) {
        auto* custom = dynamic_cast<TCustomAction*>(action);
        if (custom && custom->ShortCut() == shortCut) return custom->Execute();
    }
    return false;
}

void TCustomActionList::UpdateActions() {
    for (TContainedAction* action : std::vector<TContainedAction*>(m_actions)) action->Update();
}

// ---- forms and controls ----

bool ActionListsShortCut(TCustomForm* form, TShortCut shortCut) {
    std::vector<TCustomActionList*> lists;
    ForEachOwned(form, [&](TComponent* component) {
        if (auto* list = dynamic_cast<TCustomActionList*>(component)) lists.push_back(list);
    });
    return std::any_of(lists.begin(), lists.end(),
                       [shortCut](TCustomActionList* list) { return list->IsShortCut(shortCut); });
}

// An action found both in a list and on a control is updated once. Gathering finishes before the
// first Update, and the guarded pointers skip actions that an earlier OnUpdate destroyed.
void UpdateFormActions(TCustomForm* form) {
    std::vector<QPointer<TBasicAction>> actions;
    std::set<TBasicAction*> seen;
    const auto add = [&](TBasicAction* action) {
        if (action && seen.insert(action).second) actions.emplace_back(action);
    };
    ForEachOwned(form, [&](TComponent* component) {
        if (auto* list = dynamic_cast<TCustomActionList*>(component)) {
            for (int i = 0; i < list->ActionCount(); ++i) add(list->Actions(i));
        }
    });
    ForEachControl(form, [&](TControl* control) { add(control->Action()); });
    for (const auto& action : actions) {
        if (action) action->Update();
    }
}

// ---- TControl's action link ----

TBasicAction* TControl::Action() const {
    return qobject_cast<TBasicAction*>(property(kActionProperty).value<QObject*>());
}

// Only the shared link is ever removed from OnClick, and it is set only where OnClick is empty. A
// handler the program assigned therefore survives linking and unlinking, and runs in place of the
// action.
void TControl::SetAction(TBasicAction* action) {
    const TNotifyEvent linkedClick(&g_actionClick, &TActionClick::Click);
    if (TBasicAction* previous = Action()) {
        previous->UnregisterClient(this);
        if (OnClick == linkedClick) OnClick = nullptr;
    }
    if (!action) return;
    action->RegisterClient(this);
    if (!OnClick) OnClick = linkedClick;
}
