#include "kqcontrols/KQObjectList.h"

TKQObjectList::~TKQObjectList() {
    // Cleared here, while this class's Notify still runs.
    Clear();
}

void TKQObjectList::Notify(void* item, TListNotification action) {
    if (OnNotify) OnNotify(item, action);
    if (m_ownsObjects && action == lnDeleted) delete static_cast<TObject*>(item);
    TList::Notify(item, action);
}
