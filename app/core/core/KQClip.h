// The wrappers the storyboard and the editors use instead of the project service's item
// interfaces: TKQClip (one storyboard item with its engine clip, its sound and its caption; it
// keeps the thumbnail its owner's worker built and caches the duration), TBkAudioClip (the
// project's background music; every change marks the project modified), TAudioClip (the sound of an
// item), TCaptionClip and TCaptionTitle (a caption and its titles, with a blank-and-restore of all
// texts).
//
// A call the interface under a wrapper refuses leaves the wrapper's answer at its default
// (media type 7, volume 100, empty text, 0 for times); no exception is raised. Main thread only.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/com/ComPtr.h"
#include "hubrix/Hubrix.h"

class TBitmap;
class TKQProj;

// The engine clip's thumbnail (32-bit rows, bottom-up unless its height is negative) as a
// top-down ARGB32 picture; null when the clip gives none or its header is not a sane 32-bit one.
QImage CopyClipThumbnail(IClip* clip);

struct IMoxTitle;
struct ITitle;
struct ITitleManager;

// The sound of a storyboard item (a video's sound).
class TAudioClip {
public:
    explicit TAudioClip(IClip* clip);
    ~TAudioClip();

    // The clip as a stream positioned at its start; none when the clip is not a stream.
    ComPtr<IMediaStream> GetStream();
    INT GetVolume();  // 100 without a sound processor
    void SetVolume(INT value);
    void SetTrimIn(LONGLONG ms);
    void SetTrimOut(LONGLONG ms);
    LONGLONG SourceLength() const { return m_sourceLength; }

private:
    ComPtr<IClip> m_clip;
    ComPtr<IAudioClipProcessor> m_processor;
    LONGLONG m_sourceLength = 0;
};

// One title item of a caption and its first title.
class TCaptionTitle {
public:
    explicit TCaptionTitle(IMoxTitle* item);
    ~TCaptionTitle();

    QString GetText();  // empty without a title
    // Sets a text that differs from the current one and posts the project-changed message to
    // the application's main window; an equal text changes and posts nothing.
    void SetText(const QString& text);
    // Sets the text without a message: a text that is put back before anyone sees the project
    // (the blank-and-restore of the caption) is no change of it.
    void PutText(const QString& text);
    bool HasTitle() const { return m_title != nullptr; }

private:
    ComPtr<IMoxTitle> m_item;
    ComPtr<ITitleManager> m_manager;  // keeps m_title alive
    ITitle* m_title = nullptr;        // owned by the manager
};

// A caption (its title items in order) with its saved texts.
class TCaptionClip {
public:
    explicit TCaptionClip(ICaptionResource* caption);
    ~TCaptionClip();

    int GetTitleCount() const { return static_cast<int>(m_titles.size()); }
    TCaptionTitle* GetTitle(int index) const { return m_titles.at(index).get(); }
    // True when every title's text is empty, also when there are no titles.
    bool AllTextsEmpty();
    // Only when nothing is saved: saves every title's text and empties it, without marking the
    // project (RestoreTexts puts the texts back).
    void BlankTexts();
    // Gives every title its saved text back when the saved list matches the titles, without
    // marking the project; always forgets the saved texts.
    void RestoreTexts();
    bool HasSavedTexts() const { return m_saved.has_value(); }

private:
    ComPtr<ICaptionResource> m_caption;
    std::vector<std::unique_ptr<TCaptionTitle>> m_titles;
    std::optional<QStringList> m_saved;
};

// One storyboard item.
class TKQClip {
public:
    explicit TKQClip(IKQClip* item);
    ~TKQClip();

    INT GetMediaType();  // the engine clip's kind; 7 (picture) without an engine clip
    QString GetSourceFile();
    LONGLONG GetSlotLength();
    INT GetGroupType();
    LONGLONG GetPreviewTime();
    LONGLONG GetDuration();  // the engine clip's source length, read once
    bool IsMarked();
    void SetMarked(bool marked);
    // The item's picture as a 32-bit bitmap (top-down rows), owned by the clip; empty when the
    // engine gives none. Thumbnails are built off the main thread: when none is stored yet, or
    // the stored one is out of date, this asks OnThumbnailWanted for one, which arrives through
    // SetThumbnail; meanwhile it answers what is stored (null when nothing).
    TBitmap* GetThumbnail();
    // Marks the stored thumbnail out of date and asks for a new one (after an edit); the old one
    // stays shown until the new one arrives.
    void RefreshThumbnail();
    void SetThumbnail(std::unique_ptr<TBitmap> thumbnail);
    // The stored thumbnail, or null; asks for nothing.
    TBitmap* Thumbnail() const { return m_thumbnail.get(); }
    bool ThumbnailOutdated() const { return m_thumbnailOutdated; }
    // Hands the stored thumbnail over when it is up to date (else null); the clip then has none.
    std::unique_ptr<TBitmap> TakeThumbnail();
    // Asks whoever builds this clip's thumbnails for one; `outdated` (from RefreshThumbnail) says
    // that a picture being built already is out of date. Without it nothing is built.
    std::function<void(bool outdated)> OnThumbnailWanted;
    // Told after SetThumbnail stored a picture, for views other than the storyboard that show it.
    std::function<void()> OnThumbnailChanged;
    // Asks the engine clip to drop what it made from its source; false without a processor or
    // when it refuses.
    bool RefreshClip();

    TAudioClip* AudioPart() const { return m_audioPart.get(); }
    TCaptionClip* CaptionPart() const { return m_captionPart.get(); }
    IKQClip* Item() const { return m_item.Get(); }
    IClip* EngineClip() const { return m_engineClip.Get(); }

private:
    ComPtr<ICaptionResource> FindCaption();

    ComPtr<IKQClip> m_item;
    ComPtr<IClip> m_engineClip;
    ComPtr<IVideoClipProcessor> m_videoProcessor;
    std::unique_ptr<TBitmap> m_thumbnail;
    bool m_thumbnailOutdated = false;
    LONGLONG m_durationCache = 0;
    std::unique_ptr<TAudioClip> m_audioPart;
    std::unique_ptr<TCaptionClip> m_captionPart;
};

// The size in pixels of a video or picture clip's source, read through the engine clip's
// sub-picture resource; false with 0 x 0 when the clip has none or it does not answer.
bool GetClipVideoSize(IClip* clip, int& width, int& height);

// The project's background music.
class TBkAudioClip {
public:
    TBkAudioClip(TKQProj* project, IKQBkAudioClip* music);
    ~TBkAudioClip();

    QString GetMusicFile();  // empty when the call fails
    bool SetMusicFile(const QString& path);
    bool RestoreDefault();
    INT GetVolume();  // 0 without an interface
    // A volume that differs from the current one is set and marks the project modified.
    void SetVolume(INT value);

private:
    TKQProj* m_project;
    ComPtr<IKQBkAudioClip> m_music;
};
