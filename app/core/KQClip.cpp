/*
 * Wraps the project service's items for the user interface: a storyboard clip with its audio and
 * caption parts, a single caption title, and the background music. TKQClip asks for its interfaces
 * once, in its constructor, and its getters fall back to a default when an interface is missing or
 * a call fails. Caption edits and music changes are announced through WM_PROJECTCHANGED, while
 * trims, marks and a clip's own volume are passed on without any notice. Thumbnails are not drawn
 * by the clip: it asks through OnThumbnailWanted and is given the picture through SetThumbnail.
 */
#include "core/KQClip.h"

#include <cstdlib>
#include <cstring>
#include <utility>

// Ahead of the toolkit's headers, whose FrameRect function would hide the record of that name.
#include "overlet/OverletInterfaces.h"

#include "core/KQProj.h"
#include "core/WideText.h"
#include "glyphos/TitleInterfaces.h"
#include "scrivel/CaptionInterfaces.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

namespace {

// The window that hears caption edits: the application's main form.
HWND MainWindow() {
    TCustomForm* form = Application->MainForm();
    return form ? form->Handle() : nullptr;
}

// The largest side taken from the engine (its thumbnails are 160 x 90).
constexpr LONG kMaxThumbnailSide = 4096;

}  // namespace

// Copies the pixels row by row into an image that owns its memory, so the result does not depend
// on the engine's buffer. A missing clip, a failed call, a depth other than 32 bits or a side
// outside 1 to 4096 gives a null image.
QImage CopyClipThumbnail(IClip* clip) {
    const BITMAPINFOHEADER* header = nullptr;
    const BYTE* bits = nullptr;
    if (!clip || FAILED(clip->GetThumbnail(&header, &bits)) || !header || !bits) return {};
    const LONG width = header->biWidth;
    // A negative height in a bitmap header means the rows are stored top down, so the size is
    // taken without the sign and the sign is read again for the row order.
    const LONG height = std::abs(header->biHeight);
    if (header->biBitCount != 32 || width <= 0 || height == 0 || width > kMaxThumbnailSide ||
        height > kMaxThumbnailSide)
        return {};
    QImage picture(int(width), int(height), QImage::Format_ARGB32);
    if (picture.isNull()) return {};
    // At four bytes a pixel the rows need no padding: a width of 160 gives 640 bytes.
    const std::size_t stride = std::size_t(width) * 4;
    for (LONG row = 0; row < height; ++row) {
        // Bottom-up rows are turned over here: with a height of 90, row 0 of the image comes from
        // row 89 of the source.
        const LONG source = header->biHeight > 0 ? height - 1 - row : row;
        std::memcpy(picture.scanLine(int(row)), bits + stride * std::size_t(source), stride);
    }
    return picture;
}

TAudioClip::TAudioClip(IClip* clip) : m_clip(clip) {
    if (!m_clip) return;
    // The processor may stay empty; the volume then reads as 100 and setting it does nothing.
    m_clip.As(IID_IAudioClipProcessor, m_processor);
    if (FAILED(m_clip->GetSourceLength(&m_sourceLength))) m_sourceLength = 0;
}

TAudioClip::~TAudioClip() = default;

// Rewinds the stream before handing it out, so a caller begins at time 0 wherever an earlier
// reader stopped.
ComPtr<IMediaStream> TAudioClip::GetStream() {
    ComPtr<IMediaStream> stream;
    if (!m_clip || FAILED(m_clip.As(IID_IMediaStream, stream)) || !stream) return {};
    stream->Seek(0.0, 0);
    return stream;
}

INT TAudioClip::GetVolume() {
    INT volume = 100;
    if (m_processor && FAILED(m_processor->GetVolume(&volume))) volume = 100;
    return volume;
}

void TAudioClip::SetVolume(INT value) {
    if (m_processor) m_processor->SetVolume(value);
}

void TAudioClip::SetTrimIn(LONGLONG ms) {
    if (m_clip) m_clip->SetTrimIn(ms);
}

void TAudioClip::SetTrimOut(LONGLONG ms) {
    if (m_clip) m_clip->SetTrimOut(ms);
}

TCaptionTitle::TCaptionTitle(IMoxTitle* item) : m_item(item) {
    if (!m_item || FAILED(m_item->GetTitleManager(m_manager.Put())) || !m_manager) return;
    // Only the first title of the item is used. Without one m_title stays null, which reads as an
    // empty text and ignores changes.
    if (m_manager->GetTitleCount() != 0 && !m_manager->GetTitle(0, &m_title)) m_title = nullptr;
}

TCaptionTitle::~TCaptionTitle() = default;

QString TCaptionTitle::GetText() {
    return m_title ? WideToText(m_title->GetText()) : QString();
}

// The user's way to edit: an unchanged text is dropped, so it does not mark the project as
// changed. PutText writes without the message.
void TCaptionTitle::SetText(const QString& text) {
    if (!m_title || text == GetText()) return;
    PutText(text);
    PostMessage(MainWindow(), WM_PROJECTCHANGED, 0, 0);
}

void TCaptionTitle::PutText(const QString& text) {
    if (m_title) m_title->SetText(TextToWide(text).c_str());
}

// Walks the caption's chain of title items until the service gives no next one. A failure on the
// way keeps the titles found so far.
TCaptionClip::TCaptionClip(ICaptionResource* caption) : m_caption(caption) {
    if (!m_caption) return;
    ComPtr<IMoxTitle> item;
    if (FAILED(m_caption->GetFirstTitleItem(item.Put()))) return;
    while (item) {
        m_titles.push_back(std::make_unique<TCaptionTitle>(item.Get()));
        ComPtr<IMoxTitle> next;
        if (FAILED(m_caption->GetNextTitleItem(item.Get(), next.Put()))) break;
        item = next;
    }
}

TCaptionClip::~TCaptionClip() = default;

// Also true for a caption without titles.
bool TCaptionClip::AllTextsEmpty() {
    for (const auto& title : m_titles)
        if (!title->GetText().isEmpty()) return false;
    return true;
}

void TCaptionClip::BlankTexts() {
    // A second call must not save again, or the blanks would replace the real texts in m_saved.
    if (m_saved) return;
    QStringList texts;
    for (const auto& title : m_titles) texts << title->GetText();
    m_saved = texts;
    // PutText rather than SetText, as blanking is temporary and must not count as an edit.
    for (const auto& title : m_titles) title->PutText(QString());
}

void TCaptionClip::RestoreTexts() {
    // Texts are put back by position, so a saved list of another length is not used. It is dropped
    // either way, and the next BlankTexts saves afresh.
    if (m_saved && m_saved->size() == GetTitleCount())
        for (int index = 0; index < GetTitleCount(); ++index)
            m_titles[static_cast<std::size_t>(index)]->PutText(m_saved->at(index));
    m_saved.reset();
}

TKQClip::TKQClip(IKQClip* item) : m_item(item) {
    if (!m_item) return;
    // The engine clip must come first: the video processor, GetMediaType and FindCaption all read
    // it.
    if (FAILED(m_item->GetEngineClip(m_engineClip.Put()))) m_engineClip.Reset();
    if (m_engineClip) m_engineClip.As(IID_IVideoClipProcessor, m_videoProcessor);
    ComPtr<IClip> audio;
    if (SUCCEEDED(m_item->GetAudioPart(audio.Put())) && audio)
        m_audioPart = std::make_unique<TAudioClip>(audio.Get());
    if (const ComPtr<ICaptionResource> caption = FindCaption())
        m_captionPart = std::make_unique<TCaptionClip>(caption.Get());
}

TKQClip::~TKQClip() = default;

// Videos and pictures carry their caption beside the media, through IClipCaption; for other types
// the clip's resource is itself asked for the caption interface.
ComPtr<ICaptionResource> TKQClip::FindCaption() {
    ComPtr<ICaptionResource> caption;
    if (!m_engineClip) return caption;
    const INT type = GetMediaType();
    if (type == CLIP_VIDEO || type == CLIP_PICTURE) {
        ComPtr<IClipCaption> captions;
        if (SUCCEEDED(m_engineClip.As(IID_IClipCaption, captions)) && captions &&
            FAILED(captions->GetCaption(caption.Put())))
            caption.Reset();
        return caption;
    }
    ComPtr<IMoxResource> resource;
    if (SUCCEEDED(m_engineClip->GetResource(resource.Put())) && resource)
        resource.As(IID_ICaptionResource, caption);
    return caption;
}

INT TKQClip::GetMediaType() {
    return m_engineClip ? m_engineClip->GetMediaType() : CLIP_PICTURE;
}

QString TKQClip::GetSourceFile() {
    if (!m_item) return {};
    return TextOfCall([&](BSTR* path) { return m_item->GetSourceFile(path); });
}

LONGLONG TKQClip::GetSlotLength() {
    LONGLONG length = 0;
    if (m_item && FAILED(m_item->GetSlotLength(&length))) length = 0;
    return length;
}

INT TKQClip::GetGroupType() {
    INT type = 0;
    if (m_item && FAILED(m_item->GetGroupType(&type))) type = 0;
    return type;
}

LONGLONG TKQClip::GetPreviewTime() {
    LONGLONG time = 0;
    if (m_item && FAILED(m_item->GetPreviewTime(&time))) time = 0;
    return time;
}

LONGLONG TKQClip::GetDuration() {
    // Zero stands for "not known yet", so a failed or zero answer is asked for again on the next
    // call.
    if (m_durationCache == 0 && m_engineClip &&
        FAILED(m_engineClip->GetSourceLength(&m_durationCache)))
        m_durationCache = 0;
    return m_durationCache;
}

bool TKQClip::IsMarked() {
    BYTE mark = 0;
    // Any mark other than zero counts, not just the 0xFF that SetMarked writes.
    return m_item && SUCCEEDED(m_item->GetMark(&mark)) && mark != 0;
}

void TKQClip::SetMarked(bool marked) {
    if (m_item) m_item->SetMark(marked ? 0xFF : 0);
}

// Asks for a picture when there is none or it is outdated, then returns what is held at that
// moment, which may still be null or the old one. The clip keeps ownership, so the pointer ends
// with the next SetThumbnail or TakeThumbnail.
TBitmap* TKQClip::GetThumbnail() {
    if ((!m_thumbnail || m_thumbnailOutdated) && OnThumbnailWanted) OnThumbnailWanted(false);
    return m_thumbnail.get();
}

void TKQClip::RefreshThumbnail() {
    // Set before the request, so that a handler which calls SetThumbnail at once can clear it
    // again.
    m_thumbnailOutdated = true;
    if (OnThumbnailWanted) OnThumbnailWanted(true);
}

void TKQClip::SetThumbnail(std::unique_ptr<TBitmap> thumbnail) {
    m_thumbnail = std::move(thumbnail);
    // Cleared before the event, so a listener that calls GetThumbnail gets the new picture without
    // asking for another.
    m_thumbnailOutdated = false;
    if (OnThumbnailChanged) OnThumbnailChanged();
}

std::unique_ptr<TBitmap> TKQClip::TakeThumbnail() {
    std::unique_ptr<TBitmap> taken = std::move(m_thumbnail);
    // An outdated picture is thrown away rather than handed over, so the caller gets null and the
    // flag starts clean.
    if (std::exchange(m_thumbnailOutdated, false)) taken.reset();
    return taken;
}

bool TKQClip::RefreshClip() {
    return m_videoProcessor && SUCCEEDED(m_videoProcessor->Refresh());
}

// Both sizes are zero whenever the answer is false, for example when the clip's resource is no
// picture source.
bool GetClipVideoSize(IClip* clip, int& width, int& height) {
    width = 0;
    height = 0;
    ComPtr<IMoxResource> resource;
    ComPtr<ISubPicResource> subPicture;
    if (!clip || FAILED(clip->GetResource(resource.Put())) || !resource ||
        FAILED(resource.As(IID_ISubPicResource, subPicture)) || !subPicture)
        return false;
    INT sourceWidth = 0;
    INT sourceHeight = 0;
    if (FAILED(subPicture->GetSourceSize(&sourceWidth, &sourceHeight))) return false;
    width = sourceWidth;
    height = sourceHeight;
    return true;
}

// The setters call the project without checking it, so it must be there for as long as this object
// is used.
TBkAudioClip::TBkAudioClip(TKQProj* project, IKQBkAudioClip* music)
    : m_project(project), m_music(music) {}

TBkAudioClip::~TBkAudioClip() = default;

QString TBkAudioClip::GetMusicFile() {
    if (!m_music) return {};
    return TextOfCall([&](BSTR* path) { return m_music->GetMusicFile(path); });
}

bool TBkAudioClip::SetMusicFile(const QString& path) {
    if (!m_music || FAILED(m_music->SetMusicFile(TextToWide(path).c_str()))) return false;
    m_project->SetModified();
    return true;
}

bool TBkAudioClip::RestoreDefault() {
    if (!m_music || FAILED(m_music->RestoreDefault())) return false;
    m_project->SetModified();
    return true;
}

INT TBkAudioClip::GetVolume() {
    INT volume = 0;
    if (m_music && FAILED(m_music->GetVolume(&volume))) volume = 0;
    return volume;
}

void TBkAudioClip::SetVolume(INT value) {
    // Setting the volume it already has leaves the project unmodified.
    if (!m_music || value == GetVolume()) return;
    m_music->SetVolume(value);
    m_project->SetModified();
}
