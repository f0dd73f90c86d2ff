/*
 * Keeps a list of sample items filled from an online XML reply: a refresh sends the request, the
 * completion event parses the reply, and entries are matched by key, so a repeated refresh updates
 * items instead of duplicating them.
 */
#include "theme/SampleMgr.h"

#include "core/OnlineService.h"
#include "jqcontrols/HttpGet.h"
#include "theme/OnlineReply.h"

TSampleMgr::~TSampleMgr() {
    // A request still running carries an event bound to this object, so it is cancelled before the
    // items go.
    HttpCancelOwner(this);
    Items.Clear();
}

TSampleItem* TSampleMgr::AddItem() {
    auto* item = new TSampleItem;
    Items.Add(item);
    return item;
}

TSampleItem* TSampleMgr::FindItem(const QString& key) const {
    return FindItemByKey(Items, key);
}

bool TSampleMgr::Refresh() {
    return HttpGetXML(RequestAddress(OnlineListUrl(kSampleListCategory)),
                      THttpXMLDoneEvent(this, &TSampleMgr::ListLoaded), kMaxOnlineReplyBytes);
}

void TSampleMgr::ListLoaded(TObject*, std::uint8_t state, IXMLDocument* document) {
    if (state != htsSuccess || !document) return;
    ReadList(document->GetDocumentElement().Get(), true);
}

void TSampleMgr::ReadList(IXMLNode* root, bool update) {
    ForEachReplyItem(root, [this, update](IXMLNode* node) {
        const QString key = node->GetAttribute(QStringLiteral("group_name")).trimmed();
        if (key.isEmpty()) return;
        TSampleItem* item = update ? FindItem(key) : nullptr;
        if (!item) item = AddItem();
        item->Key = key;
        item->Src = ReplyAddress(node, QStringLiteral("src"));
    });
}
