// Each shipped theme's timeline loaded by the editing engine as the project service loads a
// template: whole (no clip dropped, no media file missing), cut into the clip groups the service
// needs, with its default music; and "Summer Holiday"'s frame metadata against its background
// video, frame by frame.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "MediaryFixtures.h"
#include "ShippedThemes.h"
#include "asseta/Asseta.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/resource/MediaFileInterfaces.h"
#include "enginor/Enginor.h"
#include "framelog/Framelog.h"
#include "hubrix/Hubrix.h"
#include "overlet/OverletInterfaces.h"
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
class ThemeTimeline : public ::testing::TestWithParam<ShippedTheme> {
protected:
    void SetUp() override {
        fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource", m_scratch / "Resource",
                 fs::copy_options::recursive);
        setenv("QUELLARY_RESOURCE_DIR", (m_scratch / "Resource").c_str(), 1);
        setenv("QUELLARY_TRACE", (m_scratch / "trace.txt").c_str(), 1);
        CreateMoxResourceLibInstance(m_root.PutVoid());
        ASSERT_TRUE(m_root);
        ASSERT_GE(m_root->Initialize(), 0);
        ASSERT_EQ(EngCreateEditService(m_service.Put()), S_OK);
        ASSERT_EQ(m_service->GetTimeline(m_timeline.Put()), S_OK);
    }
    void TearDown() override {
        m_timeline.Reset();
        m_service.Reset();
        if (m_root) m_root->Finalize();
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
    ComPtr<IKQTemplate> ListedTheme() const {
        ComPtr<IKQTemplateMgr> manager;
        if (FAILED(CreateKQTemplateMgrInstance(manager.PutVoid()))) return {};
        INT count = 0;
        manager->GetCount(&count);
        for (INT index = 0; index < count; ++index) {
            ComPtr<IMoxResource> resource;
            ComPtr<IKQTemplate> theme;
            Bstr directory;
            if (manager->GetResource(index, resource.Put()) == S_OK &&
                SUCCEEDED(resource.As(IID_IKQTemplate, theme)) &&
                SUCCEEDED(theme->GetDirectory(directory.Put())) &&
                fs::path(win::Utf16ToUtf8(directory.View())) == Folder())
                return theme;
        }
        ComPtr<IKQTemplate> added;
        manager->AddTemplateFolder(WidePath(Folder()).c_str(), added.Put());
        return added;
    }

    const TemplateClip* BackgroundOf(int group) const {
        for (const TemplateClip& entry : m_clips)
            if (entry.track == 0 && Attribute(entry.clip.Get(), u"GroupIndex") == group)
                return &entry;
        return nullptr;
    }

    testsupport::ScratchFolder m_scratch;
    ComPtr<IMoxResourceLib> m_root;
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

INSTANTIATE_TEST_SUITE_P(Shipped, ThemeTimeline, ::testing::ValuesIn(kShippedThemes),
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
    EXPECT_EQ(header->width, video.width);
    EXPECT_EQ(header->height, video.height);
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

}  // namespace
}  // namespace themetest
