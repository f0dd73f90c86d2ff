/*
 * Wraps the resource library's interfaces in classes that hand out Qt strings, plain numbers and
 * counted pointers. The base class keeps the general interface, and a derived constructor asks it
 * for the interface of its own kind; that pointer is null when the resource does not offer it, so
 * the getters test it and then answer empty, zero or false. Text getters hand the interface call
 * to TextOfCall as a lambda. GetId is answered by a different call in each kind, while the base
 * gives an empty id. Template names go through a small parser of description lists first.
 */
#include "core/KQResource.h"

#include <QStringList>
#include "base/resource/MediaFileInterfaces.h"
#include "core/WideText.h"
#include "fxomat/EffectInterfaces.h"
#include "kinetra/MotionInterfaces.h"
#include "overlet/OverletInterfaces.h"
#include "patternum/Patternum.h"
#include "scrivel/CaptionInterfaces.h"
#include "vcl/SysUtils.h"

namespace {

// The entries of a description list: separated by commas and, outside double quotes, by
// blanks and control characters; a double quote opens and closes a quoted part, two double
// quotes inside one stand for one.
QStringList DescriptionEntries(const QString& text) {
    QStringList entries;
    QString entry;
    bool quoted = false;
    // Kept apart from the text itself: a quoted empty part sets it although no character follows,
    // so finish still adds an empty entry. Runs of blanks leave it false and add nothing.
    bool inEntry = false;
    const auto finish = [&] {
        if (inEntry) entries << entry;
        entry.clear();
        inEntry = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != u'"') {
                entry += c;
            } else if (i + 1 < text.size() && text[i + 1] == u'"') {
                // Inside quotes a doubled quote gives one character and the second is skipped:
                // "a""b" becomes a"b. Without the extra step the second quote would be read as the
                // closing one.
                entry += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == u'"') {
            // A quote does not end the entry already begun, so en="My Show" stays one entry, en=My
            // Show.
            quoted = true;
            inEntry = true;
        } else if (c == u',') {
            // A comma closes an entry even when nothing stands before it: a,,b gives a, an empty
            // entry and b. A blank has already closed its entry, so "a ,b" gives the same three. A
            // comma at the very end adds nothing more.
            inEntry = true;
            finish();
        } else if (c.unicode() <= u' ') {
            finish();
        } else {
            entry += c;
            inEntry = true;
        }
    }
    // The last entry has no separator behind it. An unclosed quote also ends here and keeps the
    // text read so far.
    finish();
    return entries;
}

}  // namespace

TResourceBase::TResourceBase(IMoxResource* resource) : m_resource(resource) {}

TResourceBase::~TResourceBase() = default;

QString TResourceBase::GetId() {
    return {};
}

QString TResourceBase::GetName() {
    if (!m_resource) return {};
    return TextOfCall([&](BSTR* text) { return m_resource->GetName(text); });
}

INT TResourceBase::GetResType() {
    INT type = 0;
    // A failed call may have written something, so the number is set back to the 0 that also
    // stands for no resource.
    if (m_resource && FAILED(m_resource->GetType(&type))) type = 0;
    return type;
}

bool TResourceBase::GetThumbnailBits(BITMAPINFOHEADER** header, BYTE** bits) {
    if (!m_resource || !header || !bits) return false;
    ComPtr<IThumbnail> thumbnail;
    if (FAILED(m_resource->GetThumbnail(thumbnail.Put())) || !thumbnail || thumbnail->IsEmpty())
        return false;
    BITMAPINFOHEADER* givenHeader = nullptr;
    BYTE* givenBits = nullptr;
    if (FAILED(thumbnail->GetBitmap(&givenHeader, &givenBits)) || !givenHeader || !givenBits)
        return false;
    // The caller gets raw pointers that came from this thumbnail, so the member holds the object
    // after the local pointer is gone. The next successful call replaces the member and drops that
    // hold; the caller must not count on older pointers after it. On failure neither the member
    // nor the caller's variables change.
    m_thumbnail = thumbnail;
    *header = givenHeader;
    *bits = givenBits;
    return true;
}

QString TResourceBase::GetThumbnailPath() {
    if (!m_resource) return {};
    ComPtr<IThumbnail> thumbnail;
    if (FAILED(m_resource->GetThumbnail(thumbnail.Put())) || !thumbnail) return {};
    return TextOfCall([&](BSTR* text) { return thumbnail->GetPath(text); });
}

// The base is constructed before m_file, so Query, which is given only the interface id, already
// finds the resource in place. The other derived constructors rely on the same order.
TAVFileResource::TAVFileResource(IMoxResource* resource)
    : TResourceBase(resource), m_file(Query<IAVFileResource>(IID_IAVFileResource)) {}

TAVFileResource::~TAVFileResource() = default;

// The path serves as the id, so two resources for one file have equal ids.
QString TAVFileResource::GetId() {
    return GetFilePath();
}

QString TAVFileResource::GetFilePath() {
    if (!m_file) return {};
    return TextOfCall([&](BSTR* text) { return m_file->GetFilePath(text); });
}

ComPtr<IMediaInfo> TAVFileResource::GetMediaInfo() {
    ComPtr<IMediaInfo> info;
    if (m_file && FAILED(m_file->GetMediaInfo(info.Put()))) info.Reset();
    return info;
}

QString TAVFileResource::GetMediaHint() {
    QString hint = GetName();
    const ComPtr<IMediaInfo> info = GetMediaInfo();
    if (!info) return hint;
    // Rounding comes before the split into parts, so 59.7 becomes 60 and prints as 00:01:00, never
    // as 60 seconds. A length that rounds to 0 adds no time line. For 3725 the parts are 3725 /
    // 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, giving 01:02:05; hours are not wrapped.
    const std::int64_t seconds = Round(info->GetLength());
    if (seconds > 0)
        hint += u'\r' + Format(u"%.2u:%.2u:%.2u", {static_cast<unsigned>(seconds / 3600),
                                                   static_cast<unsigned>(seconds / 60 % 60),
                                                   static_cast<unsigned>(seconds % 60)});
    return hint;
}

TMotionResource::TMotionResource(IMoxResource* resource)
    : TResourceBase(resource), m_motion(Query<IMotionResource>(IID_IMotionResource)) {}

TMotionResource::~TMotionResource() = default;

QString TMotionResource::GetId() {
    if (!m_motion) return {};
    return TextOfCall([&](BSTR* text) { return m_motion->GetGUID(text); });
}

TEffectResource::TEffectResource(IMoxResource* resource)
    : TResourceBase(resource), m_effect(Query<IEffectResource>(IID_IEffectResource)) {}

TEffectResource::~TEffectResource() = default;

QString TEffectResource::GetId() {
    if (!m_effect) return {};
    return TextOfCall([&](BSTR* text) { return m_effect->GetEffectGuid(text); });
}

INT TEffectResource::GetEffectId() {
    INT id = 0;
    if (m_effect && FAILED(m_effect->GetEffectId(&id))) id = 0;
    return id;
}

TVideoTransResource::TVideoTransResource(IMoxResource* resource)
    : TResourceBase(resource), m_transition(Query<IVideoTransResource>(IID_IVideoTransResource)) {}

TVideoTransResource::~TVideoTransResource() = default;

QString TVideoTransResource::GetId() {
    if (!m_transition) return {};
    return TextOfCall([&](BSTR* text) { return m_transition->GetTransitionId(text); });
}

TMaskResource::TMaskResource(IMoxResource* resource)
    : TResourceBase(resource), m_mask(Query<IMaskResource>(IID_IMaskResource)) {}

TMaskResource::~TMaskResource() = default;

QString TMaskResource::GetId() {
    if (!m_mask) return {};
    return TextOfCall([&](BSTR* text) { return m_mask->GetPath(text); });
}

TSubPicResource::TSubPicResource(IMoxResource* resource)
    : TResourceBase(resource), m_subPicture(Query<ISubPicResource>(IID_ISubPicResource)) {}

TSubPicResource::~TSubPicResource() = default;

// The id is the name of the source resource, not one of the sub-picture's own, so sub-pictures
// from one source share it. Without a source it is empty.
QString TSubPicResource::GetId() {
    const ComPtr<IMoxResource> source = GetSource();
    if (!source) return {};
    return TextOfCall([&](BSTR* text) { return source->GetName(text); });
}

ComPtr<IMoxResource> TSubPicResource::GetSource() {
    ComPtr<IMoxResource> source;
    if (m_subPicture && FAILED(m_subPicture->GetSource(source.Put()))) source.Reset();
    return source;
}

TCaptionResource::TCaptionResource(IMoxResource* resource)
    : TResourceBase(resource), m_caption(Query<ICaptionResource>(IID_ICaptionResource)) {}

TCaptionResource::~TCaptionResource() = default;

QString TCaptionResource::GetId() {
    if (!m_caption) return {};
    return TextOfCall([&](BSTR* text) { return m_caption->GetGUID(text); });
}

TKQTemplateResource::TKQTemplateResource(IMoxResource* resource)
    : TResourceBase(resource), m_template(Query<IKQTemplate>(IID_IKQTemplate)) {}

TKQTemplateResource::~TKQTemplateResource() = default;

QString TKQTemplateResource::GetId() {
    if (!m_template) return {};
    return TextOfCall([&](BSTR* text) { return m_template->GetGuid(text); });
}

QString TKQTemplateResource::GetDisplayName(const QString& language) {
    QString description;
    if (m_template)
        description = TextOfCall([&](BSTR* text) { return m_template->GetDescription(text); });
    // Without a template the description stays empty, no entry matches and the resource's own name
    // is used. An entry with nothing after its equals sign ends the same way.
    const QString name = TemplateDisplayName(description, language);
    return name.isEmpty() ? GetName() : name;
}

INT TKQTemplateResource::GetTemplateType() {
    TemplateInfo info{};
    if (!m_template || FAILED(m_template->GetTemplateInfo(&info))) return 0;
    return info.type;
}

bool TKQTemplateResource::IsValid() {
    BYTE valid = 0;
    // All three must hold: the interface is there, the call succeeds and the flag it wrote is not
    // 0. A failed call therefore counts as not valid.
    return m_template && SUCCEEDED(m_template->IsValid(&valid)) && valid != 0;
}

QString TKQTemplateResource::GetFolder() {
    if (!m_template) return {};
    return TextOfCall([&](BSTR* text) { return m_template->GetDirectory(text); });
}

bool TKQTemplateResource::Reload() {
    return m_template && SUCCEEDED(m_template->Reload());
}

QString TemplateDisplayName(const QString& description, const QString& language) {
    // The first entry whose part before the first equals sign matches the language, ignoring case,
    // wins. For en=Sea,de="Das Meer" and DE the second entry has its sign at 2, so the text from 3
    // on, Das Meer, is returned. Later equals signs belong to the name, and entries without one
    // are passed over.
    for (const QString& entry : DescriptionEntries(description)) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals >= 0 && SameText(entry.left(equals), language)) return entry.mid(equals + 1);
    }
    return {};
}
