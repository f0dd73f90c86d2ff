// CAVFileResourceObj: one of the user's media files as a resource: a video (with or without
// sound), a sound-only file or a still picture. The manager makes it from a file path
// (InitByFileName: probe, thumbnails, and for a large picture a scaled copy in the cache of scaled
// copies) or from one entry of the media list (InitByXMLNode, behind ISerialize::Load), giving it
// a copy of its ThumbInfo.
//
// It answers IAVFileResource (alias, type, thumbnails, media information, file path, decoding
// streams), IImageFileResource (picture size, the picture to show, the removal mark),
// ISerialize (the list entry as XML text) and IEventHandle (EVENT_MEDIA_FILE_MISSING when its file
// can no longer be opened). It owns its two thumbnails and its media information. References may
// be taken on any thread; everything else is used by one thread at a time.
#pragma once

#include <string>
#include <string_view>

#include "EventHandleObj.h"
#include "MediaInfoXml.h"
#include "ScaledCopyCache.h"
#include "ThumbInfo.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/resource/MediaFileInterfaces.h"
#include "base/xml/XmlHandle.h"
#include "pixara/Pixara.h"

class CAVFileResourceObj : public IAVFileResource,
                           public IImageFileResource,
                           public ISerialize,
                           public CBaseObject,
                           public CEventHandleObj {
public:
    // `info` is the manager's block; null gives the 160 x 120 defaults.
    explicit CAVFileResourceObj(const ThumbInfo* info = nullptr);
    ~CAVFileResourceObj() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    // IMoxResource
    HRESULT SetName(LPCWSTR name) override;
    HRESULT GetName(BSTR* name) override;
    HRESULT GetType(INT* type) override;
    HRESULT GetThumbnail(IThumbnail** thumbnail) override;
    HRESULT CreateMediaStream(IMediaStream** out, IMediaStream** audio) override;
    // IAVFileResource
    HRESULT GetMediaInfo(IMediaInfo** info) override;
    HRESULT GetFilePath(BSTR* path) override;
    HRESULT GetClipThumbnail(IThumbnail** thumbnail) override;
    HRESULT SetDecMod(INT mode) override;
    INT GetDecMod() override;
    // IImageFileResource
    HRESULT GetImageSize(INT* size) override;
    HRESULT GetSavedImagePath(BSTR* path) override;
    HRESULT MarkRemoved() override;
    // ISerialize: Save takes a BSTR* for the entry text, Load the entry text.
    HRESULT SaveToFile(LPCWSTR path) override;
    HRESULT LoadFromFile(LPCWSTR path) override;
    HRESULT Save(void* target, INT flag) override;
    HRESULT Load(void* source, INT flag) override;
    HRESULT Reserved7(void* argument) override;
    HRESULT Reserved8(void* argument) override;

    // Opens a media file through the media library's stream factory, or as a picture when its
    // extension is a picture's (the media library is not needed for a picture).
    HRESULT InitByFileName(LPCWSTR path);
    // When the thumbnails of a list entry are decoded: as it is read, which refuses an entry whose
    // thumbnail data is damaged; or when they are first asked for or the entry is written anew,
    // for a list read only to be written back with a change of its own (most entries are written
    // back as read and never need them).
    enum class ThumbnailReading { AtOnce, WhenUsed };
    // Restores the resource from the text of one list entry without opening the file's content.
    HRESULT InitByXMLNode(std::u16string text, ThumbnailReading reading = ThumbnailReading::AtOnce);

    // True when the path's extension (from its last dot) is one of the picture extensions.
    static bool IsImageFile(const std::u16string& path);
    // True when every stream list of every program of the media information can seek and has a
    // length; false when there is no list at all.
    static bool CanSeekMedia(IMediaInfo* info);
    // True when a program of the media information lists a video stream.
    static bool ListsVideo(IMediaInfo* info);

private:
    HRESULT OpenPicture();
    HRESULT ProbeMedia(IMediaStreamFactory* factory);
    HRESULT OpenMedia(IMediaStreamFactory* factory);
    HRESULT MakeThumbnails();
    void ReleaseThumbnails();
    HRESULT MakeSavedImage(const std::u16string& source, bool makeThumbnails);
    bool TakeCachedCopy(CScaledCopyCache& cache, const CScaledCopyCache::Key& key,
                        const std::u16string& source, bool makeThumbnails);
    void StoreSavedCopy(CScaledCopyCache& cache, const CScaledCopyCache::Key& key, INT wholeWidth,
                        INT wholeHeight, PixImage* picture);
    OwnedPicture ScaledInMemory() const;
    bool TakeCachedThumbnails(const CScaledCopyCache::Key& copy);
    HRESULT ThumbnailsFromCopy(const CScaledCopyCache::Key& copy, INT wholeWidth, INT wholeHeight,
                               PixImage* picture);
    bool SameThumbnailSizes() const;
    HRESULT SetThumbnailsFrom(PixImage* picture);
    HRESULT MakeVideoThumbnails(IMediaStream* stream);
    HRESULT MakeAudioThumbnails();
    HRESULT OpenPictureStream(IMediaStream** out);
    std::u16string PathToShow();
    HRESULT WriteEntry(std::u16string& text);
    HRESULT ReadEntry(std::u16string text, ThumbnailReading reading, bool& parsing);
    // Keeps the entry text as what the resource holds now (EntrySource).
    void KeepEntry(std::u16string_view text);
    void DropEntry();
    std::u16string KeptEntry() const;
    HRESULT ReadEntryPictures(CXmlHandle& xml, StoredMediaInfo& stored, HRESULT hr,
                              bool deferThumbnails);
    HRESULT ReadThumbnails(CXmlHandle& xml, HRESULT hr);
    // Decodes the thumbnails of the entry text kept when they were left for their first use;
    // MEDIARY_E_DAMAGED when they cannot be (now or before), S_OK when there is nothing left.
    HRESULT TakePendingThumbnails();
    // Whether the entry kept no longer says what the resource holds.
    bool EntryChanged();
    bool IsOwnSavedCopy(const std::u16string& path) const;

    // What an entry's text says of the resource: the fields it holds, the media information by
    // identity (made anew only when the resource is opened or read again, which drops the text
    // kept), and each thumbnail's picture by a fingerprint of its bytes (whoever holds a
    // thumbnail may change it in place).
    struct EntrySource {
        std::u16string filePath;
        std::u16string savedPath;
        std::u16string alias;
        INT resType = 0;
        INT decMod = 0;
        INT imgWidth = 0;
        INT imgHeight = 0;
        const IMediaInfo* mediaInfo = nullptr;
        std::size_t resPicture = 0;
        std::size_t clipPicture = 0;
        bool operator==(const EntrySource&) const = default;
    };
    EntrySource SourceNow();

    // The thumbnails: made or decoded; still in the entry text kept (ThumbnailReading::WhenUsed);
    // or found damaged there when they were first used, the resource then having none.
    enum class ThumbnailState { Decoded, Pending, Damaged };

    // The entry text as read from the list or as last written, and what it was made of: Save
    // hands it out again while the resource still holds the same, so that saving a list does not
    // compress and encode the thumbnails of every entry again, and an entry that did not change
    // keeps its bytes. It is kept in UTF-8, half the memory of UTF-16 (a big list read for a
    // change is mostly this text, touched for the first time), or as it was when it holds a lone
    // surrogate, which UTF-8 cannot hold. Both empty when there is none.
    std::string m_entryUtf8;
    std::u16string m_entryUtf16;
    EntrySource m_entrySource;
    std::u16string m_alias;
    std::u16string m_filePath;
    std::u16string m_savedPath;  // the picture to show: the file, its scaled copy; video: the file
    ComPtr<IThumbnail> m_resThumb;
    ComPtr<IThumbnail> m_clipThumb;
    ThumbnailState m_thumbnailState = ThumbnailState::Decoded;
    ComPtr<IMediaInfo> m_mediaInfo;
    ThumbInfo m_thumbInfo;
    INT m_resType = RESTYPE_AUDIO;
    INT m_imgWidth = 0;
    INT m_imgHeight = 0;
    INT m_decMod = 0;
    bool m_removed = false;
};
