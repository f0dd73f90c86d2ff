// The online theme samples: TSampleMgr fetches the list of sample videos the web service offers,
// one TSampleItem per theme (its template GUID and the address of its video). The theme page
// owns one and asks it for a fresh list each time it is shown. Everything runs on the main
// thread; a sample address that may not be fetched (IsOnlineAddressAllowed) counts as empty.
#pragma once

#include <QString>
#include <cstdint>

#include "kqcontrols/KQxmldom.h"
#include "vcl/List.h"

class TSampleItem : public TObject {
public:
    // The template GUID.
    QString Key;
    // The address of the sample video.
    QString Src;
};

class TSampleMgr : public TObject {
public:
    TSampleMgr() = default;
    // Cancels the list request, frees the items.
    ~TSampleMgr() override;

    // A new item, appended.
    TSampleItem* AddItem();
    // The first item whose Key equals `key` without regard to ASCII case; null when none.
    TSampleItem* FindItem(const QString& key) const;
    // Queues the request of the sample list. True.
    bool Refresh();

    // The list request's done handler.
    void ListLoaded(TObject* sender, std::uint8_t state, IXMLDocument* document);
    // Reads a list reply: each "item" with a key updates the item of its key (update) or a new
    // one.
    void ReadList(IXMLNode* root, bool update);

    TObjList<TSampleItem> Items{true};
};
