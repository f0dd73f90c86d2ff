// TResourceItem: one entry of a resource browser (a theme, a saved project, a media file): the
// resource object it shows, the identifying text the resource file keys it by, its kind flags,
// the web service's data for it and a cached thumbnail. It owns the resource object and the
// thumbnail; a list (ResourceList.h) owns the items added to it.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

#include "core/KQResource.h"
#include "kqcontrols/KQxmldom.h"
#include "vcl/Graphics.h"

class TResourceList;

// Kind flags: which media a resource view shows the item among.
inline constexpr std::uint16_t kResourceFlagVideo = 0x0001;
inline constexpr std::uint16_t kResourceFlagAudio = 0x0002;
inline constexpr std::uint16_t kResourceFlagImage = 0x0004;
inline constexpr std::uint16_t kResourceFlagItem = 0x8000;

class TResourceItem : public TObject {
public:
    // Takes the resource (which may be absent) and sets the kind flags from its type.
    TResourceItem(std::unique_ptr<TResourceBase> resource, const QString& id);
    ~TResourceItem() override;

    // The cached thumbnail, loaded on the first call: from the resource's thumbnail file when it
    // decodes, else from the thumbnail's pixels. Never null; its Handle() is null while the
    // resource gave no picture.
    TBitmap* GetThumbnail();
    // Forgets the cached thumbnail, so that the next GetThumbnail loads it again.
    void DropThumbnail();
    // Whether the thumbnail is cached (GetThumbnail then reads nothing).
    bool ThumbnailLoaded() const { return bool(m_thumbnail); }
    // The thumbnail file GetThumbnail would decode first: the resource's thumbnail path when it
    // names a file, else empty (the thumbnail then comes from the resource's pixels).
    QString ThumbnailFile() const;
    // Caches `picture` (32-bit, top row first, opaque: a thumbnail file decoded elsewhere and
    // composed over black as GetThumbnail composes it) as the thumbnail; a null picture caches
    // an empty one.
    void SetThumbnail(const QImage& picture);
    // Removes the item from its list, which frees it; frees an item outside a list. The item
    // must not be used afterwards.
    void Delete();

    // The child elements of one ResourceItem element of the resource file.
    void WriteXML(IXMLNode* element) const;
    // Takes the values the element names; a number that does not read keeps the field's value
    // (a trace line says which).
    void ReadXML(IXMLNode* element);

    TResourceBase* Resource() const { return m_resource.get(); }

    TResourceList* List = nullptr;
    const QString Id;
    std::uint16_t Flag = kResourceFlagItem;
    std::int32_t OrderId = 0;
    std::int32_t ZebID = 0;
    QString Preview;
    QString Attachment;
    QString Download;
    QString Sample;
    // Download progress in percent while a download runs, -1 when none runs.
    std::int32_t Progress = 0;

private:
    std::unique_ptr<TResourceBase> m_resource;
    std::unique_ptr<TBitmap> m_thumbnail;
};

// The kind flags of a resource type code.
std::uint16_t ResourceFlagOfType(INT type);
