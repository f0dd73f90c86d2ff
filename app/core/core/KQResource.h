// The program's view of one resource of the resource library: TResourceBase holds the
// resource's IMoxResource and answers what the browsers ask (name, identifying text, type,
// thumbnail); each kind also holds the resource's own interface and adds the few questions of
// its kind. The manager wrappers (MoxResourceLib.h) and the saved-projects list (ProjectMgr.h)
// hand resources out as these classes; the caller owns what it is given. Every question over an
// empty reference, or one the resource refuses, gives an empty or zero answer.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "base/com/ComPtr.h"
#include "base/media/MediaInfoInterfaces.h"
#include "base/resource/ResourceInterfaces.h"
#include "vcl/Object.h"

struct IAVFileResource;
struct IMotionResource;
struct IEffectResource;
struct IMaskResource;
struct ISubPicResource;
struct ICaptionResource;
struct IKQTemplate;

// A transition resource as a transition manager of the resource library would list it: its
// second own operation gives the transition's identifying text. No manager of the shipped
// resource library lists transitions (the transition library lists its own), so nothing answers
// it yet; the class below is kept for a root that does.
inline constexpr IID IID_IVideoTransResource = MakeGuid("E7EAAA70-16F6-46E6-AFE8-98CF1C5BC461");
struct IVideoTransResource : IMoxResource {
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT GetTransitionId(BSTR* id) = 0;
};

class TResourceBase : public TObject {
public:
    explicit TResourceBase(IMoxResource* resource);
    ~TResourceBase() override;

    // The text that identifies the resource among its kind; empty here.
    virtual QString GetId();

    QString GetName();
    INT GetResType();
    // The thumbnail's header and pixels (owned by the thumbnail, valid while this object holds
    // the resource and nothing changes it); true only when the resource has a non-empty
    // thumbnail that gives both.
    bool GetThumbnailBits(BITMAPINFOHEADER** header, BYTE** bits);
    QString GetThumbnailPath();

    IMoxResource* Resource() const { return m_resource.Get(); }

protected:
    // The resource's `iid` interface, or none.
    template <class T>
    ComPtr<T> Query(REFIID iid) const {
        ComPtr<T> typed;
        if (m_resource) m_resource->QueryInterface(iid, typed.PutVoid());
        return typed;
    }

private:
    ComPtr<IMoxResource> m_resource;
    // The thumbnail whose bits GetThumbnailBits handed out, kept so that they stay valid.
    ComPtr<IThumbnail> m_thumbnail;
};

// A class reference of the family: makes an object of one kind over a resource.
using TResourceClass = std::unique_ptr<TResourceBase> (*)(IMoxResource* resource);

template <class Kind>
std::unique_ptr<TResourceBase> CreateResourceOf(IMoxResource* resource) {
    return std::make_unique<Kind>(resource);
}

class TAVFileResource : public TResourceBase {
public:
    explicit TAVFileResource(IMoxResource* resource);
    ~TAVFileResource() override;
    QString GetId() override;  // the media file's path
    QString GetFilePath();
    ComPtr<IMediaInfo> GetMediaInfo();
    // The name, and for media with a length of at least half a second a CR and "hh:mm:ss".
    QString GetMediaHint();

private:
    ComPtr<IAVFileResource> m_file;
};

class TMotionResource : public TResourceBase {
public:
    explicit TMotionResource(IMoxResource* resource);
    ~TMotionResource() override;
    QString GetId() override;  // the motion's GUID text

private:
    ComPtr<IMotionResource> m_motion;
};

class TEffectResource : public TResourceBase {
public:
    explicit TEffectResource(IMoxResource* resource);
    ~TEffectResource() override;
    QString GetId() override;  // the effect's GUID text
    INT GetEffectId();         // the effect's number; 0 when it gives none

private:
    ComPtr<IEffectResource> m_effect;
};

class TVideoTransResource : public TResourceBase {
public:
    explicit TVideoTransResource(IMoxResource* resource);
    ~TVideoTransResource() override;
    QString GetId() override;

private:
    ComPtr<IVideoTransResource> m_transition;
};

class TMaskResource : public TResourceBase {
public:
    explicit TMaskResource(IMoxResource* resource);
    ~TMaskResource() override;
    QString GetId() override;  // the mask file's path (empty for the empty mask)

private:
    ComPtr<IMaskResource> m_mask;
};

class TSubPicResource : public TResourceBase {
public:
    explicit TSubPicResource(IMoxResource* resource);
    ~TSubPicResource() override;
    QString GetId() override;  // the name of the source resource; empty without one
    ComPtr<IMoxResource> GetSource();

private:
    ComPtr<ISubPicResource> m_subPicture;
};

class TCaptionResource : public TResourceBase {
public:
    explicit TCaptionResource(IMoxResource* resource);
    ~TCaptionResource() override;
    QString GetId() override;  // the caption template's GUID text
    ICaptionResource* Caption() const { return m_caption.Get(); }

private:
    ComPtr<ICaptionResource> m_caption;
};

class TKQTemplateResource : public TResourceBase {
public:
    explicit TKQTemplateResource(IMoxResource* resource);
    ~TKQTemplateResource() override;
    QString GetId() override;  // the template's GUID text
    // The value of the first "code=value" entry of the description whose code is `language`
    // (ASCII case ignored); the name when that gives nothing.
    QString GetDisplayName(const QString& language);
    INT GetTemplateType();  // the category key; 0 when the template gives none
    bool IsValid();         // the template's timeline file opens
    QString GetFolder();
    bool Reload();
    IKQTemplate* Template() const { return m_template.Get(); }

private:
    ComPtr<IKQTemplate> m_template;
};

// The display name's rule on its own: the entries of a description list (comma separated and,
// outside double quotes, also blank and control-character separated; quotes group), searched for
// "language=value".
QString TemplateDisplayName(const QString& description, const QString& language);
