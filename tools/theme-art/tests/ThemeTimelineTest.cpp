// Each shipped theme's timeline loaded by the editing engine as the project service loads a
// template: whole (no clip dropped, no media file missing), cut into the clip groups the service
// needs, with its default music; and "Summer Holiday"'s frame metadata against its background
// video, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "MediaFileList.h"
#include "MediaryFixtures.h"
#include "ScratchResources.h"
#include "ShippedThemes.h"
#include "TemplateFolder.h"
#include "asseta/Asseta.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"
#include "base/resource/MediaFileInterfaces.h"
#include "enginor/Enginor.h"
#include "framelog/Framelog.h"
#include "glyphos/TitleInterfaces.h"
#include "hubrix/Hubrix.h"
#include "overlet/OverletInterfaces.h"
#include "scrivel/CaptionInterfaces.h"
#include "testsupport/ScratchFolder.h"
#include "win/codepage.h"

namespace themetest {
namespace {

using testsupport::WidePath;

struct TemplateClip {
    ComPtr<IClip> clip;
    int track;
    LONGLONG position;
};

int Attribute(IClip* clip, const char16_t* name, int absent = INT_MIN) {
    INT value = 0;
    return clip->GetIntAttribute(name, &value) == S_OK ? value : absent;
}

LONGLONG Played(IClip* clip) {
    LONGLONG in = 0, out = 0;
    clip->GetTrimIn(&in);
    clip->GetTrimOut(&out);
    return out - in;
}

fs::path SourceOf(IClip* clip) {
    ComPtr<IMoxResource> resource;
    ComPtr<IAVFileResource> file;
    Bstr path;
    if (FAILED(clip->GetResource(resource.Put())) ||
        FAILED(resource.As(IID_IAVFileResource, file)) || FAILED(file->GetFilePath(path.Put())))
        return {};
    return win::Utf16ToUtf8(path.View());
}

int ClipElements(const fs::path& file) {
    const std::string text = testsupport::ReadFileBytes(file);
    int count = 0;
    for (std::size_t at = text.find("<Clip "); at != std::string::npos;
         at = text.find("<Clip ", at + 1))
        ++count;
    return count;
}

// The engine over a copy of the shipped resource folder, as the program runs it.
class ThemeTimeline : public ::testing::TestWithParam<ShippedTheme>, protected ScratchResources {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenResources());
        ASSERT_EQ(EngCreateEditService(m_service.Put()), S_OK);
        ASSERT_EQ(m_service->GetTimeline(m_timeline.Put()), S_OK);
    }
    void TearDown() override {
        m_timeline.Reset();
        m_service.Reset();
        CloseResources();
    }

    fs::path Folder() const { return ShippedRoot() / GetParam().folder; }

    // Loads the theme's timeline the way the project service loads a template: S_OK and no
    // event, or the load failed.
    void LoadTemplate() {
        mediarytest::RecordingListener listener;
        ComPtr<ISerialize> serialize;
        ASSERT_EQ(m_timeline.As(IID_ISerialize, serialize), S_OK);
        m_service->AddListener(&listener);
        EngSetTemplateLoading(1);
        const HRESULT loaded = serialize->LoadFromFile(WidePath(Folder() / "Template.xml").c_str());
        EngSetTemplateLoading(0);
        m_service->RemoveListener(&listener);
        ASSERT_EQ(loaded, S_OK) << testsupport::ReadFileBytes(m_scratch / "trace.txt");
        ASSERT_TRUE(listener.codes.empty()) << listener.codes.size() << " events";
        CollectClips();
    }

    void CollectClips() {
        int trackIndex = 0;
        for (bool video : {true, false}) {
            ComPtr<ITrackList> list;
            ASSERT_EQ(video ? m_timeline->GetVideoTracks(list.Put())
                            : m_timeline->GetAudioTracks(list.Put()),
                      S_OK);
            INT count = 0;
            list->GetCount(&count);
            for (INT i = 0; i < count; ++i, ++trackIndex) {
                ComPtr<ITrack> track;
                ASSERT_EQ(list->GetTrack(i, track.Put()), S_OK);
                INT clips = 0;
                track->GetClipCount(&clips);
                for (INT c = 0; c < clips; ++c) {
                    TemplateClip entry{nullptr, trackIndex, 0};
                    ASSERT_EQ(track->GetClip(c, entry.clip.Put()), S_OK);
                    ASSERT_EQ(track->GetClipTime(entry.clip.Get(), &entry.position), S_OK);
                    m_clips.push_back(entry);
                }
            }
        }
    }

    // The theme as the template manager lists it: the resource library root has registered the
    // program folder's themes already; a folder it does not list is registered now.
    ComPtr<IKQTemplate> ListedTheme() const { return toolsupport::FindTemplate(Folder()); }

    const TemplateClip* BackgroundOf(int group) const {
        for (const TemplateClip& entry : m_clips)
            if (entry.track == 0 && Attribute(entry.clip.Get(), u"GroupIndex") == group)
                return &entry;
        return nullptr;
    }

    ComPtr<IEditService> m_service;
    ComPtr<ITimeline> m_timeline;
    std::vector<TemplateClip> m_clips;
};

struct GroupFacts {
    std::set<int> types;
    int contents = 0;
    int contentKind = 0;
    bool onBackgroundTrack = false;
    LONGLONG end = 0;
};

TEST_P(ThemeTimeline, LoadsWholeWithTheGroupsAndDefaultMusicTheProjectServiceNeeds) {
    ASSERT_NO_FATAL_FAILURE(LoadTemplate());
    EXPECT_EQ(static_cast<int>(m_clips.size()), ClipElements(Folder() / "Template.xml"));

    std::map<int, GroupFacts> groups;
    std::vector<const TemplateClip*> music;
    for (const TemplateClip& entry : m_clips) {
        IClip* clip = entry.clip.Get();
        if (entry.track == 7) {
            music.push_back(&entry);
            continue;
        }
        const int index = Attribute(clip, u"GroupIndex");
        ASSERT_NE(index, INT_MIN) << "a clip on track " << entry.track << " without a group";
        GroupFacts& group = groups[index];
        group.types.insert(Attribute(clip, u"GroupType"));
        group.onBackgroundTrack |= entry.track == 0;
        // Background clips run on template time, so the service can join those of groups
        // that follow each other into one clip.
        if (entry.track == 0) {
            LONGLONG trimIn = -1;
            clip->GetTrimIn(&trimIn);
            EXPECT_EQ(trimIn, entry.position) << "group " << index;
        }
        group.end = std::max(group.end, entry.position + Played(clip));
        if (Attribute(clip, u"Content", 0) == 0) continue;
        ++group.contents;
        group.contentKind = clip->GetMediaType();
        if (group.contentKind == CLIP_PICTURE) {
            EXPECT_EQ(Attribute(clip, u"FrameWidth"), 16);
            EXPECT_EQ(Attribute(clip, u"FrameHeight"), 9);
            EXPECT_EQ(Attribute(clip, u"FrameID") != INT_MIN, GetParam().frameMetadata);
            EXPECT_NE(Attribute(clip, u"SeekPos"), INT_MIN);
        }
    }

    ASSERT_GE(groups.size(), 4u);
    int mediaGroups = 0, captionGroups = 0;
    LONGLONG length = 0;
    for (const auto& [index, group] : groups) {
        SCOPED_TRACE(index);
        EXPECT_EQ(group.contents, 1);
        EXPECT_TRUE(group.onBackgroundTrack);
        ASSERT_EQ(group.types.size(), 1u);
        const int type = *group.types.begin();
        const int expectedType = index == groups.begin()->first            ? 0
                                 : index == std::prev(groups.end())->first ? 2
                                                                           : 1;
        EXPECT_EQ(type, expectedType);
        if (type == 1) {
            (group.contentKind == CLIP_CAPTION ? captionGroups : mediaGroups) += 1;
        } else {
            EXPECT_EQ(group.contentKind, CLIP_CAPTION);
        }
        length = std::max(length, group.end);
    }
    EXPECT_GE(mediaGroups, 1);
    EXPECT_GE(captionGroups, 1);

    ASSERT_FALSE(music.empty());
    IClip* defaultMusic = music.front()->clip.Get();
    EXPECT_EQ(defaultMusic->GetMediaType(), CLIP_SOUND);
    EXPECT_EQ(Attribute(defaultMusic, u"Default"), 1);
    EXPECT_GE(Played(defaultMusic), std::max<LONGLONG>(60000, length));
    EXPECT_EQ(SourceOf(defaultMusic).parent_path(), Folder());

    INT metadata = 0;
    EXPECT_EQ(m_timeline->GetIntAttribute(u"MetaData", &metadata), S_OK);
    EXPECT_EQ(metadata != 0, GetParam().frameMetadata);
    EXPECT_EQ(fs::exists(Folder() / "VideoData.flg"), GetParam().frameMetadata);
}

// Each photo slot's sub-picture as the theme made it: a motion of its own (themes without frame
// metadata), the theme's masks and photo frames.
TEST_P(ThemeTimeline, PhotoSlotsCarryTheirMotionsMasksAndFrames) {
    ASSERT_NO_FATAL_FAILURE(LoadTemplate());
    int slots = 0, frames = 0;
    std::set<std::u16string> motions;
    std::set<std::string> masks;
    for (const TemplateClip& entry : m_clips) {
        IClip* clip = entry.clip.Get();
        if (clip->GetMediaType() != CLIP_PICTURE || Attribute(clip, u"Content", 0) == 0) continue;
        ++slots;
        ComPtr<IMoxResource> resource;
        ComPtr<ISubPicResource> subPicture;
        ASSERT_EQ(clip->GetResource(resource.Put()), S_OK);
        ASSERT_EQ(resource.As(IID_ISubPicResource, subPicture), S_OK);
        ComPtr<IMotionResource> motion;
        subPicture->GetMotion(motion.Put());
        Bstr motionGuid;
        if (motion && SUCCEEDED(motion->GetGUID(motionGuid.Put())))
            motions.insert(motionGuid.Text());
        ComPtr<IMaskResource> mask;
        Bstr maskPath;
        if (SUCCEEDED(subPicture->GetMask(mask.Put())) && mask &&
            SUCCEEDED(mask->GetPath(maskPath.Put())) && !maskPath.View().empty())
            masks.insert(fs::path(win::Utf16ToUtf8(maskPath.View())).filename().string());
        ComPtr<IPhotoFrameResource> frame;
        if (SUCCEEDED(subPicture->GetPhotoFrame(frame.Put())) && frame) ++frames;
    }
    ASSERT_GE(slots, 1);
    if (!GetParam().frameMetadata) {
        EXPECT_EQ(static_cast<int>(motions.size()), slots);
    }
    EXPECT_EQ(masks, std::set<std::string>(GetParam().masks.begin(), GetParam().masks.end()));
    EXPECT_EQ(frames, GetParam().photoFrames);
}

// The project service opens every theme as a new project: its opening and closing items, laid out
// one after the other, with the theme's own music fitted to the project's length.
TEST_P(ThemeTimeline, OpensAsANewProjectThroughTheProjectService) {
    const ComPtr<IKQTemplate> theme = ListedTheme();
    ASSERT_TRUE(theme);
    ComPtr<IHubrix> hubrix;
    ASSERT_EQ(CreateKQServiceInstance(hubrix.Put()), S_OK);
    mediarytest::RecordingListener listener;
    hubrix->AddListener(&listener);
    const HRESULT opened = hubrix->OpenTemplate(theme.Get());
    hubrix->RemoveListener(&listener);
    ASSERT_EQ(opened, S_OK) << testsupport::ReadFileBytes(m_scratch / "trace.txt");
    EXPECT_TRUE(listener.codes.empty());

    INT items = 0;
    ASSERT_EQ(hubrix->GetClipCount(&items), S_OK);
    ASSERT_EQ(items, 2);
    LONGLONG projectLength = 0;
    for (INT index = 0; index < items; ++index) {
        ComPtr<IKQClip> item;
        ASSERT_EQ(hubrix->GetClip(item.Put(), index), S_OK);
        INT type = -1, kind = 0;
        LONGLONG length = 0, time = -1;
        item->GetGroupType(&type);
        item->GetMediaType(&kind);
        item->GetGroupLength(&length);
        item->GetGroupTime(&time);
        EXPECT_EQ(type, index == 0 ? GROUP_OPENING : GROUP_CLOSING);
        EXPECT_EQ(kind, CLIP_CAPTION);
        EXPECT_EQ(time, projectLength);
        EXPECT_GT(length, 0);
        projectLength += length;
    }

    ComPtr<IKQBkAudioClip> music;
    ASSERT_EQ(hubrix->GetBkAudioClip(music.Put()), S_OK);
    ASSERT_TRUE(music);
    BYTE isDefault = 0;
    EXPECT_EQ(music->IsDefault(&isDefault), S_OK);
    EXPECT_EQ(isDefault, 1);
    ComPtr<ITimeline> project;
    ASSERT_EQ(hubrix->GetTimeline(project.Put()), S_OK);
    LONGLONG timelineLength = 0;
    project->GetLength(&timelineLength);
    EXPECT_EQ(timelineLength, projectLength);  // the music ends with the project
    ComPtr<ITrackList> soundTracks;
    ComPtr<ITrack> musicTrack;
    ComPtr<IClip> firstPiece;
    ASSERT_EQ(project->GetAudioTracks(soundTracks.Put()), S_OK);
    ASSERT_EQ(soundTracks->GetTrack(1, musicTrack.Put()), S_OK);  // track 7
    ASSERT_EQ(musicTrack->GetClip(0, firstPiece.Put()), S_OK);
    EXPECT_EQ(SourceOf(firstPiece.Get()), Folder() / "Music.mp3");
}

// A project made from the theme through the project service, with generated photos added after
// the opening item as the program adds them.
class ThemeProject : public ThemeTimeline {
protected:
    // The colour every generated photo is painted in (blue, green, red, alpha): a dark blue no
    // theme's background has.
    static constexpr mediarytest::Pixel kPhotoColour{160, 60, 30, 255};

    // A new project of the theme holding `photos` 320x240 photos; null (with a failure) when the
    // theme does not open or a photo is refused.
    ComPtr<IHubrix> ProjectWithPhotos(int photos) {
        const ComPtr<IKQTemplate> theme = ListedTheme();
        ComPtr<IHubrix> hubrix;
        if (!theme || CreateKQServiceInstance(hubrix.Put()) != S_OK ||
            hubrix->OpenTemplate(theme.Get()) != S_OK) {
            ADD_FAILURE() << "the theme does not open as a project";
            return {};
        }
        std::vector<std::u16string> files;
        for (int index = 0; index < photos; ++index) {
            const fs::path file = m_scratch / ("photo" + std::to_string(index) + ".jpg");
            if (!fs::exists(file))
                mediarytest::WritePicture(file, 320, 240, [](int x, int y) {
                    // A light edge keeps the photos from being one flat colour.
                    const bool edge = x < 8 || y < 8 || x >= 312 || y >= 232;
                    return edge ? mediarytest::Pixel{230, 230, 230, 255} : kPhotoColour;
                });
            files.push_back(WidePath(file));
        }
        toolsupport::MediaFileList list(std::move(files));
        EXPECT_EQ(hubrix->AddMediaFiles(&list, 1), S_OK);
        EXPECT_TRUE(list.Failed().empty()) << list.Failed().front();
        return hubrix;
    }

    static std::vector<ComPtr<IKQClip>> Items(IHubrix* hubrix) {
        std::vector<ComPtr<IKQClip>> items;
        INT count = 0;
        hubrix->GetClipCount(&count);
        for (INT index = 0; index < count; ++index) {
            ComPtr<IKQClip> item;
            if (hubrix->GetClip(item.Put(), index) == S_OK) items.push_back(item);
        }
        return items;
    }

    static ComPtr<ITrack> VideoTrack(ITimeline* timeline, INT index) {
        ComPtr<ITrackList> tracks;
        ComPtr<ITrack> track;
        if (SUCCEEDED(timeline->GetVideoTracks(tracks.Put()))) tracks->GetTrack(index, track.Put());
        return track;
    }

    // Where the clip starts on the timeline's video tracks; -1 when it is on none of them.
    static LONGLONG PositionOf(ITimeline* timeline, IClip* clip) {
        ComPtr<ITrackList> tracks;
        INT count = 0;
        if (FAILED(timeline->GetVideoTracks(tracks.Put()))) return -1;
        tracks->GetCount(&count);
        for (INT index = 0; index < count; ++index) {
            ComPtr<ITrack> track;
            LONGLONG position = 0;
            if (SUCCEEDED(tracks->GetTrack(index, track.Put())) &&
                track->GetClipTime(clip, &position) == S_OK)
                return position;
        }
        return -1;
    }

    // The project's frame at `ms`, rendered at 640x360 through the timeline's video stream.
    static const MediaSample* RenderedAt(IMediaStream* stream, LONGLONG ms) {
        if (stream->Seek(static_cast<double>(ms) / 1000.0, 0) < 0.0) return nullptr;
        return stream->GetSample();
    }

    static ComPtr<IMediaStream> VideoStream(ITimeline* timeline) {
        ComPtr<IMediaStream> stream;
        EXPECT_EQ(timeline->SetOutputFormat(1, 640, 360), S_OK);
        EXPECT_EQ(timeline->GetVideoStream(stream.Put()), S_OK);
        return stream;
    }

    // Track 7 holds the theme's music in pieces that follow each other from the project's start
    // to its end, the last one fading out.
    void ExpectMusicCovers(ITimeline* project, LONGLONG length) const {
        ComPtr<ITrackList> soundTracks;
        ComPtr<ITrack> musicTrack;
        ASSERT_EQ(project->GetAudioTracks(soundTracks.Put()), S_OK);
        ASSERT_EQ(soundTracks->GetTrack(1, musicTrack.Put()), S_OK);
        INT pieces = 0;
        musicTrack->GetClipCount(&pieces);
        ASSERT_GE(pieces, 1);
        LONGLONG covered = 0;
        ComPtr<IClip> piece;
        for (INT index = 0; index < pieces; ++index) {
            LONGLONG position = -1;
            ASSERT_EQ(musicTrack->GetClip(index, piece.Put()), S_OK);
            musicTrack->GetClipTime(piece.Get(), &position);
            EXPECT_EQ(position, covered) << "music piece " << index;
            EXPECT_EQ(SourceOf(piece.Get()), Folder() / "Music.mp3");
            covered = position + Played(piece.Get());
        }
        EXPECT_EQ(covered, length);
        ComPtr<IAudioClipProcessor> sound;
        INT fadeIn = 0, fadeOut = 0;
        ASSERT_EQ(piece.As(IID_IAudioClipProcessor, sound), S_OK);
        ASSERT_EQ(sound->GetFades(&fadeIn, &fadeOut), S_OK);
        EXPECT_GT(fadeOut, 0);
    }

    static int LumaAt(const MediaSample* sample, double u, double v) {
        const PlanarFrame& frame = sample->planar;
        const int x = std::clamp(static_cast<int>(u * frame.width), 0, frame.width - 1);
        const int y = std::clamp(static_cast<int>(v * frame.height), 0, frame.height - 1);
        return frame.y[static_cast<std::size_t>(y) * frame.yStride + x];
    }
};

// The storyboard laid out in the theme's groups, one after the other, and the theme's music
// covering the project from its start to its end with a fade-out at the end, for a project of
// one, two and ten photos; each added photo makes the project longer.
TEST_P(ThemeProject, GrowsWithThePhotosAndKeepsItsMusicFittedToTheLength) {
    LONGLONG shorter = 0;
    for (const int photos : {1, 2, 10}) {
        SCOPED_TRACE(std::to_string(photos) + " photos");
        const ComPtr<IHubrix> hubrix = ProjectWithPhotos(photos);
        ASSERT_TRUE(hubrix);
        const std::vector<ComPtr<IKQClip>> items = Items(hubrix.Get());
        ASSERT_GE(items.size(), static_cast<std::size_t>(photos) + 2);
        LONGLONG projectLength = 0;
        int pictures = 0;
        for (std::size_t index = 0; index < items.size(); ++index) {
            IKQClip* item = items[index].Get();
            INT type = -1, kind = 0;
            LONGLONG length = 0, time = -1;
            ASSERT_EQ(item->GetGroupType(&type), S_OK) << "item " << index << " has no group";
            item->GetMediaType(&kind);
            item->GetGroupLength(&length);
            item->GetGroupTime(&time);
            const INT expected = index == 0                  ? GROUP_OPENING
                                 : index + 1 == items.size() ? GROUP_CLOSING
                                                             : GROUP_REPLACEABLE;
            EXPECT_EQ(type, expected) << "item " << index;
            EXPECT_EQ(time, projectLength) << "item " << index;
            EXPECT_GT(length, 0) << "item " << index;
            pictures += kind == CLIP_PICTURE;
            projectLength += length;
        }
        EXPECT_EQ(pictures, photos);
        ComPtr<ITimeline> project;
        ASSERT_EQ(hubrix->GetTimeline(project.Put()), S_OK);
        LONGLONG timelineLength = 0;
        project->GetLength(&timelineLength);
        EXPECT_EQ(timelineLength, projectLength);
        EXPECT_GT(projectLength, shorter);
        shorter = projectLength;

        ComPtr<IKQBkAudioClip> music;
        BYTE isDefault = 0;
        ASSERT_EQ(hubrix->GetBkAudioClip(music.Put()), S_OK);
        EXPECT_EQ(music->IsDefault(&isDefault), S_OK);
        EXPECT_EQ(isDefault, 1);
        ExpectMusicCovers(project.Get(), projectLength);
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ThemeTimeline, ::testing::ValuesIn(kShippedThemes),
                         [](const auto& info) { return TestName(info.param.folder); });

// The texts of the caption's titles, item by item (title 0 of each title item); empty when the
// clip has no caption.
std::vector<std::u16string> CaptionTexts(IClip* clip) {
    std::vector<std::u16string> texts;
    ComPtr<IClipCaption> captioned;
    ComPtr<ICaptionResource> caption;
    if (FAILED(clip->QueryInterface(IID_IClipCaption, captioned.PutVoid())) ||
        FAILED(captioned->GetCaption(caption.Put())))
        return texts;
    ComPtr<IMoxTitle> item;
    // The walk releases what its out argument held: each step starts from a fresh pointer.
    for (HRESULT found = caption->GetFirstTitleItem(item.Put()); SUCCEEDED(found) && item;) {
        ComPtr<ITitleManager> titles;
        ITitle* title = nullptr;  // borrowed from its manager
        if (SUCCEEDED(item->GetTitleManager(titles.Put())) && titles &&
            titles->GetTitle(0, &title) == 1)
            texts.emplace_back(title->GetText() ? title->GetText() : u"");
        ComPtr<IMoxTitle> next;
        found = caption->GetNextTitleItem(item.Get(), next.Put());
        item = next;
    }
    return texts;
}

// Every photo a person adds gets the caption of the theme's first picture slot, with the
// caption's look but no text of the theme's: a text there would stand under every photo.
TEST_P(ThemeProject, GivesAddedPhotosACaptionWithoutText) {
    const ComPtr<IHubrix> hubrix = ProjectWithPhotos(3);
    ASSERT_TRUE(hubrix);
    int photos = 0;
    for (const ComPtr<IKQClip>& item : Items(hubrix.Get())) {
        INT kind = 0;
        ComPtr<IClip> photo;
        item->GetMediaType(&kind);
        if (kind != CLIP_PICTURE || item->GetEngineClip(photo.Put()) != S_OK) continue;
        ++photos;
        const std::vector<std::u16string> texts = CaptionTexts(photo.Get());
        ASSERT_FALSE(texts.empty()) << "photo " << photos << " has no caption";
        for (const std::u16string& text : texts)
            EXPECT_EQ(win::Utf16ToUtf8(text), "") << "photo " << photos;
    }
    EXPECT_EQ(photos, 3);
}

// The first frame (the opening) and a middle frame of a project of three photos, rendered at
// 640x360: neither is blank, a grid of sampled pixels (every 8th pixel) holds more than the
// frame's corner colour.
TEST_P(ThemeProject, RendersTheOpeningAndAMiddleFrameThatAreNotBlank) {
    const ComPtr<IHubrix> hubrix = ProjectWithPhotos(3);
    ASSERT_TRUE(hubrix);
    ComPtr<ITimeline> project;
    ASSERT_EQ(hubrix->GetTimeline(project.Put()), S_OK);
    LONGLONG length = 0;
    project->GetLength(&length);
    const ComPtr<IMediaStream> stream = VideoStream(project.Get());
    ASSERT_TRUE(stream);
    for (const LONGLONG at : {LONGLONG{0}, length / 2}) {
        SCOPED_TRACE(std::to_string(at) + " ms");
        const MediaSample* sample = RenderedAt(stream.Get(), at);
        ASSERT_NE(sample, nullptr);
        ASSERT_EQ(sample->planar.width, 640);
        ASSERT_EQ(sample->planar.height, 360);
        const PlanarFrame& frame = sample->planar;
        const int background = frame.y[0];
        int differing = 0;
        for (int y = 4; y < frame.height; y += 8)
            for (int x = 4; x < frame.width; x += 8)
                differing +=
                    std::abs(frame.y[std::size_t(y) * frame.yStride + x] - background) > 24;
        EXPECT_GE(differing, 10) << "of 3600 sampled pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ThemeProject, ::testing::ValuesIn(kShippedThemes),
                         [](const auto& info) { return TestName(info.param.folder); });

class SummerHoliday : public ThemeTimeline {};

// Every frame of the background video has its record, each picture slot is shown within its
// group's part of the video, and in the middle of that span the slot's corners enclose the
// print's grey photo area, just inside its white border.
TEST_P(SummerHoliday, FrameMetadataFollowsEveryFrameOfTheBackgroundVideo) {
    ASSERT_NO_FATAL_FAILURE(LoadTemplate());
    ASSERT_EQ(BackgroundOf(0)->clip->GetMediaType(), CLIP_VIDEO);
    const fs::path background = Folder() / "Background.wmv";
    const VideoFacts video = ProbeVideo(background);
    ASSERT_GT(video.frames, 0) << background;

    ComPtr<IMetaDataFile> view;
    ASSERT_TRUE(CreateMetaDataFile(WidePath(Folder() / "VideoData.flg").c_str(), view.Put()));
    const FlgHeader* header = nullptr;
    ASSERT_EQ(view->GetHeader(&header), S_OK);
    // The header is a packed file record: its fields are read by value.
    EXPECT_EQ(int{header->width}, video.width);
    EXPECT_EQ(int{header->height}, video.height);
    UINT lastFrame = 0;
    ASSERT_EQ(view->GetLastFrame(&lastFrame), S_OK);
    EXPECT_EQ(lastFrame + 1, static_cast<UINT>(video.frames));
    for (int frame = 0; frame < video.frames; ++frame) {
        const FlgRecord* record = nullptr;
        ASSERT_EQ(view->FindFrame(frame, &record), S_OK) << frame;
    }

    int slots = 0;
    for (const TemplateClip& entry : m_clips) {
        const int frameId = Attribute(entry.clip.Get(), u"FrameID");
        if (frameId == INT_MIN) continue;
        ++slots;
        SCOPED_TRACE(frameId);
        LONGLONG start = 0, end = 0, trimIn = 0, trimOut = 0;
        ASSERT_EQ(view->GetGroupTimeRange(frameId, &start, &end), S_OK);
        const TemplateClip* table = BackgroundOf(Attribute(entry.clip.Get(), u"GroupIndex"));
        ASSERT_NE(table, nullptr);
        table->clip->GetTrimIn(&trimIn);
        table->clip->GetTrimOut(&trimOut);
        EXPECT_LE(trimIn, start);
        EXPECT_LT(end, trimOut);

        const int middle = static_cast<int>((start + end) / 2 * header->frameRate / 1000);
        const FlgRecord* record = nullptr;
        ASSERT_EQ(view->FindFrame(middle, &record), S_OK);
        ASSERT_EQ(record->group, frameId);
        ASSERT_EQ(record->visibility, FLG_SHOWN);
        const LumaFrame frame = DecodeLumaFrame(background, middle);
        ASSERT_FALSE(frame.luma.empty());
        const auto pixel = [&](double u, double v) {
            return frame.At(u * frame.width, v * frame.height);
        };
        const FlgPoint* c = record->corners;
        const double centreX = (c[0].x + c[1].x + c[2].x + c[3].x) / 4;
        const double centreY = (c[0].y + c[1].y + c[2].y + c[3].y) / 4;
        EXPECT_NEAR(pixel(centreX, centreY), 191, 14);  // the photo area's neutral grey
        // A few pixels beyond the middle of the top edge: the border.
        const double edgeX = (c[0].x + c[1].x) / 2, edgeY = (c[0].y + c[1].y) / 2;
        const double awayX = (edgeX - centreX) * frame.width,
                     awayY = (edgeY - centreY) * frame.height;
        const double away = std::hypot(awayX, awayY);
        EXPECT_NEAR(
            pixel(edgeX + awayX / away * 6 / frame.width, edgeY + awayY / away * 6 / frame.height),
            229, 14);
    }
    EXPECT_GE(slots, 1);
}

INSTANTIATE_TEST_SUITE_P(Shipped, SummerHoliday, ::testing::Values(kShippedThemes[2]),
                         [](const auto& info) { return TestName(info.param.folder); });

class SummerHolidayProject : public ThemeProject {
protected:
    // The frame of the background video that track 0 shows at `ms`; -1 when no clip shows then.
    static int BackgroundFrameAt(ITrack* backgroundTrack, LONGLONG ms, double frameRate) {
        INT tables = 0;
        backgroundTrack->GetClipCount(&tables);
        for (INT index = 0; index < tables; ++index) {
            ComPtr<IClip> table;
            LONGLONG position = 0, trimIn = 0;
            if (FAILED(backgroundTrack->GetClip(index, table.Put())) ||
                FAILED(backgroundTrack->GetClipTime(table.Get(), &position)) || ms < position ||
                ms >= position + Played(table.Get()))
                continue;
            table->GetTrimIn(&trimIn);
            return static_cast<int>((trimIn + ms - position) * frameRate / 1000);
        }
        return -1;
    }

    // In the middle of each photo's time, at the centre of its print's quad in the background
    // video's frame shown then, the project rendered through the timeline's video stream shows
    // the dark photo, not the print's grey photo area the background has there.
    void ExpectPhotosOnTheirPrints(IHubrix* hubrix, int photos) {
        ComPtr<ITimeline> project;
        ASSERT_EQ(hubrix->GetTimeline(project.Put()), S_OK);
        ComPtr<IMetaDataFile> view;
        ASSERT_TRUE(CreateMetaDataFile(WidePath(Folder() / "VideoData.flg").c_str(), view.Put()));
        const FlgHeader* header = nullptr;
        ASSERT_EQ(view->GetHeader(&header), S_OK);
        const ComPtr<IMediaStream> stream = VideoStream(project.Get());
        ASSERT_TRUE(stream);
        const ComPtr<ITrack> backgroundTrack = VideoTrack(project.Get(), 0);
        ASSERT_TRUE(backgroundTrack);

        int placed = 0;
        for (const ComPtr<IKQClip>& item : Items(hubrix)) {
            INT kind = 0;
            ComPtr<IClip> photo;
            item->GetMediaType(&kind);
            if (kind != CLIP_PICTURE || item->GetEngineClip(photo.Put()) != S_OK) continue;
            const int frameId = Attribute(photo.Get(), u"FrameID");
            ASSERT_NE(frameId, INT_MIN);
            const LONGLONG start = PositionOf(project.Get(), photo.Get());
            ASSERT_GE(start, 0);
            const LONGLONG at = start + Played(photo.Get()) / 2;
            SCOPED_TRACE(std::to_string(at) + " ms, slot " + std::to_string(frameId));

            const int videoFrame = BackgroundFrameAt(backgroundTrack.Get(), at, header->frameRate);
            ASSERT_GE(videoFrame, 0);
            const FlgRecord* record = nullptr;
            ASSERT_EQ(view->FindFrame(videoFrame, &record), S_OK);
            ASSERT_EQ(record->group, frameId);
            ASSERT_EQ(record->visibility, FLG_SHOWN);
            const FlgPoint* c = record->corners;
            const double centreX = (c[0].x + c[1].x + c[2].x + c[3].x) / 4;
            const double centreY = (c[0].y + c[1].y + c[2].y + c[3].y) / 4;
            const LumaFrame backgroundFrame =
                DecodeLumaFrame(Folder() / "Background.wmv", videoFrame);
            ASSERT_FALSE(backgroundFrame.luma.empty());
            const int backgroundLuma = backgroundFrame.At(centreX * backgroundFrame.width,
                                                          centreY * backgroundFrame.height);

            const MediaSample* sample = RenderedAt(stream.Get(), at);
            ASSERT_NE(sample, nullptr);
            const int rendered = LumaAt(sample, centreX, centreY);
            EXPECT_GT(std::abs(rendered - backgroundLuma), 60)
                << "rendered " << rendered << ", the background video " << backgroundLuma;
            ++placed;
        }
        EXPECT_EQ(placed, photos);
    }
};

// Photos added through the project service are placed on their prints, in the new project and in
// the project saved and opened again.
TEST_P(SummerHolidayProject, PlacesEachPhotoOnItsPrint) {
    const ComPtr<IHubrix> hubrix = ProjectWithPhotos(2);
    ASSERT_TRUE(hubrix);
    {
        SCOPED_TRACE("the new project");
        ExpectPhotosOnTheirPrints(hubrix.Get(), 2);
    }
    const fs::path file = m_scratch / "holiday.vxp";
    ASSERT_EQ(hubrix->SaveProject(WidePath(file).c_str()), S_OK);
    ComPtr<IHubrix> reopened;
    ASSERT_EQ(CreateKQServiceInstance(reopened.Put()), S_OK);
    ASSERT_EQ(reopened->LoadProject(WidePath(file).c_str()), S_OK);
    SCOPED_TRACE("the saved project opened again");
    ExpectPhotosOnTheirPrints(reopened.Get(), 2);
}

INSTANTIATE_TEST_SUITE_P(Shipped, SummerHolidayProject, ::testing::Values(kShippedThemes[2]),
                         [](const auto& info) { return TestName(info.param.folder); });

}  // namespace
}  // namespace themetest
