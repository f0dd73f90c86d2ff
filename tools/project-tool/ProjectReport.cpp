/*
 * Prints an open project as text on stdout in two views: the storyboard's items as the project
 * service counts them, and the timeline's tracks with the clips the editing engine holds. Values
 * are given defaults before they are asked for and many results are not tested, so a getter that
 * leaves its value alone shows as that default instead of ending the listing. PrintTracks gathers
 * the tracks of both lists first, which lets one running number cover them.
 */
#include "ProjectReport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "win/codepage.h"

namespace projecttool {
namespace {

const char* MediaName(INT kind) {
    switch (kind) {
        case CLIP_SOUND:
            return "sound";
        case CLIP_COLOUR:
            return "colour";
        case CLIP_CAPTION:
            return "caption";
        case CLIP_VIDEO:
            return "video";
        case CLIP_PICTURE:
            return "picture";
        default:
            return "?";
    }
}

// The attributes the bridge reads and writes on clips.
const char16_t* const kClipAttributes[] = {u"GroupIndex", u"GroupType",  u"Content",     u"SeekPos",
                                           u"FrameID",    u"FrameWidth", u"FrameHeight", u"Scale",
                                           u"CaptionPos", u"Overtime",   u"Default",     u"ID"};

// LONGLONG need not be the type long long even at the same size, and a printf argument has to
// match %lld.
long long Number(LONGLONG value) {
    return static_cast<long long>(value);
}

std::string SourceFile(IKQClip* item) {
    Bstr path;
    // A dash stands in for a failed call or a null path, so the fields after it keep their order.
    if (FAILED(item->GetSourceFile(path.Put())) || !path.Get()) return "-";
    return win::Utf16ToUtf8(path.Get());
}

void PrintItem(INT index, IKQClip* item) {
    ComPtr<IClip> clip;
    item->GetEngineClip(clip.Put());
    // -1 shows that no group was given, as 0 can be a real index. The group index comes from the
    // engine clip, so an item without one keeps -1.
    INT media = 0, groupType = -1, groupIndex = -1;
    LONGLONG groupTime = 0, groupLength = 0, slotLength = 0, preview = 0;
    BYTE mark = 0;
    item->GetMediaType(&media);
    item->GetGroupType(&groupType);
    if (clip) clip->GetIntAttribute(u"GroupIndex", &groupIndex);
    item->GetGroupTime(&groupTime);
    item->GetGroupLength(&groupLength);
    item->GetSlotLength(&slotLength);
    item->GetPreviewTime(&preview);
    item->GetMark(&mark);
    std::printf(
        "%3d  %-7s  %s  group %d type %d  at %lld ms  length %lld ms  slot %lld ms  "
        "preview %lld ms  mark %d\n",
        index, MediaName(media), SourceFile(item).c_str(), groupIndex, groupType, Number(groupTime),
        Number(groupLength), Number(slotLength), Number(preview), mark);
}

// Adds to the line PrintClip has begun and prints no line end. A clip without the audio interface
// adds nothing.
void PrintSound(IClip* clip) {
    ComPtr<IAudioClipProcessor> sound;
    if (FAILED(clip->QueryInterface(IID_IAudioClipProcessor, sound.PutVoid())) || !sound) return;
    INT fadeIn = 0, fadeOut = 0, volume = 0;
    sound->GetFades(&fadeIn, &fadeOut);
    sound->GetVolume(&volume);
    std::printf(", fades %d/%d ms, volume %d", fadeIn, fadeOut, volume);
}

void PrintClip(ITrack* track, IClip* clip) {
    LONGLONG position = 0, trimIn = 0, trimOut = 0;
    track->GetClipTime(clip, &position);
    clip->GetTrimIn(&trimIn);
    clip->GetTrimOut(&trimOut);
    std::printf("  %-7s at %lld ms, trims %lld-%lld ms", MediaName(clip->GetMediaType()),
                Number(position), Number(trimIn), Number(trimOut));
    for (const char16_t* name : kClipAttributes) {
        INT value = 0;
        // Only attributes answered with S_OK are printed, so one that is set to 0 can be told from
        // one that is not there.
        if (clip->GetIntAttribute(name, &value) == S_OK)
            std::printf(", %s %d", win::Utf16ToUtf8(name).c_str(), value);
    }
    PrintSound(clip);
    std::printf("\n");
}

// The timeline's tracks in the order the bridge counts them: the video list's, then the audio
// list's.
std::vector<ComPtr<ITrack>> TracksOf(ITimeline* timeline) {
    std::vector<ComPtr<ITrack>> tracks;
    ComPtr<ITrackList> lists[2];
    timeline->GetVideoTracks(lists[0].Put());
    timeline->GetAudioTracks(lists[1].Put());
    for (const ComPtr<ITrackList>& list : lists) {
        INT count = 0;
        // A list that is missing or gives no count is passed over, and the other list still
        // delivers its tracks. With 2 video and 3 audio tracks, audio track 1 is printed as track
        // 3.
        if (!list || FAILED(list->GetCount(&count))) continue;
        for (INT index = 0; index < count; ++index) {
            ComPtr<ITrack> track;
            if (SUCCEEDED(list->GetTrack(index, track.Put()))) tracks.push_back(track);
        }
    }
    return tracks;
}

}  // namespace

void PrintStoryboard(IHubrix* hubrix) {
    INT count = 0;
    hubrix->GetClipCount(&count);
    std::printf("storyboard: %d items\n", count);
    // The number printed is the storyboard index, the same one the remove and move commands take.
    // An item that cannot be fetched leaves a gap and does not shift the others.
    for (INT index = 0; index < count; ++index) {
        ComPtr<IKQClip> item;
        if (SUCCEEDED(hubrix->GetClip(item.Put(), index))) PrintItem(index, item.Get());
    }
}

void PrintTracks(IHubrix* hubrix) {
    ComPtr<ITimeline> timeline;
    if (FAILED(hubrix->GetTimeline(timeline.Put()))) return;
    const std::vector<ComPtr<ITrack>> tracks = TracksOf(timeline.Get());
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        // A plain pointer is enough here: the vector holds a reference to each track until the
        // function ends.
        ITrack* track = tracks[index].Get();
        INT clipCount = 0;
        track->GetClipCount(&clipCount);
        std::printf("track %zu: %d clips\n", index, clipCount);
        for (INT at = 0; at < clipCount; ++at) {
            ComPtr<IClip> clip;
            if (SUCCEEDED(track->GetClip(at, clip.Put()))) PrintClip(track, clip.Get());
        }
    }
    LONGLONG length = 0;
    timeline->GetLength(&length);
    std::printf("length: %lld ms\n", Number(length));
}

}  // namespace projecttool
