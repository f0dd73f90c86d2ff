// CMotionResourceObj: one motion, a named, GUID-identified description of how a picture moves
// over a clip: its path, key frames and 3-D corner items (MotionData), drawn frame by frame with
// DoMotion. The manager makes one per index entry and fills it from the motion's own file; the
// sub-picture and caption libraries edit and draw a Clone. It saves itself as a motion file
// (root "MoxMotion") or as an XML text (root "Motion").
//
// Counted through CBaseObject (one plain count for all its interfaces). Its lock serialises only
// SetSegment, InsertKeyFrame and DeleteKeyFrame; every other operation, DoMotion included, is
// used by one thread at a time (callers draw on their own clones).
#pragma once

#include <string>
#include <string_view>

#include "MotionXml.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/com/CriticalSection.h"
#include "kinetra/MotionInterfaces.h"

class CMotionResourceObj : public IMotionResource,
                           public ISerialize,
                           public IThrDimenSetting,
                           public CBaseObject {
public:
    static constexpr INT kDefaultThumbWidth = 80;
    static constexpr INT kDefaultThumbHeight = 60;

    CMotionResourceObj() : CMotionResourceObj(kDefaultThumbWidth, kDefaultThumbHeight) {}
    CMotionResourceObj(INT thumbWidth, INT thumbHeight);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    // IMoxResource
    HRESULT SetName(LPCWSTR name) override;
    HRESULT GetName(BSTR* name) override;
    HRESULT GetType(INT* type) override;
    HRESULT GetThumbnail(IThumbnail** thumbnail) override;
    HRESULT CreateMediaStream(IMediaStream** out, IMediaStream** audio) override;

    // IMotionResource
    HRESULT GetKeyFrameCount(INT* count) override;
    HRESULT GetSegment(INT index, MotionSegment* segment) override;
    HRESULT SetSegment(INT index, const MotionSegment* segment) override;
    HRESULT InsertKeyFrame(float time, INT samples) override;
    HRESULT DeleteKeyFrame(INT index) override;
    HRESULT GetPathPoints(INT count, MotionPoint* points) override;
    HRESULT GetGUID(BSTR* guid) override;
    HRESULT DoMotion(PixImage* target, PixImage* source, INT index, INT count) override;
    HRESULT Clone(IMotionResource** copy) override;
    HRESULT GetMotionResType(INT* type) override;

    // ISerialize: the file form (SaveToFile) and the text form (Save into a BSTR*, Load from a
    // const WCHAR* text).
    HRESULT SaveToFile(LPCWSTR path) override;
    HRESULT LoadFromFile(LPCWSTR path) override;
    HRESULT Save(void* target, INT flag) override;
    HRESULT Load(void* source, INT flag) override;
    HRESULT Reserved7(void* argument) override;
    HRESULT Reserved8(void* argument) override;

    // IThrDimenSetting
    HRESULT GetItemCount(INT* count) override;
    HRESULT GetItem(INT index, ThreeDimenItem* item) override;
    HRESULT SetItem(INT index, const ThreeDimenItem* item) override;
    HRESULT AddItem(const ThreeDimenItem* item) override;
    HRESULT DeleteItem(INT index) override;

    // Fills the motion from its file (which becomes its own file) and points its thumbnail at the
    // picture beside it: "<file>.JPG" for a shipped motion, "custom.jpg" of the folder for a user
    // motion. On failure the lists hold what was read.
    bool LoadMotionFile(std::u16string_view path);
    // Writes `source`'s data as a motion file under the given alias, GUID and type.
    static bool SaveMotionFile(const CMotionResourceObj& source, std::u16string_view path,
                               std::u16string_view alias, std::u16string_view guid, INT resType);

    const std::u16string& Alias() const { return m_content.alias; }
    const std::u16string& Guid() const { return m_content.guid; }
    const MotionData& Data() const { return m_content.data; }

private:
    void MakeThumbnail();
    // The index file beside the motion's folder: the file path without its last two components.
    std::u16string IndexPathOfFile() const;

    MotionContent m_content;
    std::u16string m_thumbPath;
    std::u16string m_filePath;
    ComPtr<IThumbnail> m_thumbnail;
    INT m_thumbWidth;
    INT m_thumbHeight;
    CCriticalSection m_lock;
};
