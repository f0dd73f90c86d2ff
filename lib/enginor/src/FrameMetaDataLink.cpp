/*
 * Walks the clips of a timeline description and gives each sub-picture that carries both
 * attributes its stretch of frame metadata. For one clip, Link finds the track-0 video covering
 * the clip's start, opens the metadata file beside it, turns the clip's length into a frame range
 * and hands the resulting resource to the sub-picture. Opened files are kept for one
 * LinkFrameMetaData call, so clips over the same video share one. A clip that fails turns the
 * result false, and the walk goes on.
 */
#include "FrameMetaDataLink.h"

#include <cmath>
#include <map>
#include <string>

#include "base/com/Bstr.h"
#include "base/com/Trace.h"
#include "framelog/Framelog.h"

namespace {

LONGLONG Length(const ClipSettings& settings) {
    return settings.trimOut - settings.trimIn;
}

// The frame metadata file beside the track-0 video showing at `position`; empty when none shows.
std::u16string MetaDataPathAt(const TimelineDescription& description, LONGLONG position) {
    for (const ClipEntry& entry : description.tracks[0]) {
        const ClipSettings& s = entry.settings;
        // The end is exclusive: of two videos that meet at 5000 ms, the second is the one showing
        // at 5000.
        if (s.kind != CLIP_VIDEO || !s.media || position < entry.position ||
            position >= entry.position + Length(s))
            continue;
        Bstr path;
        // A video that cannot name its file is passed over, and a later track-0 entry covering the
        // position may still answer.
        if (FAILED(s.media->GetFilePath(path.Put()))) continue;
        const std::u16string video(path.View());
        const std::size_t slash = video.rfind(u'/');
        return (slash == std::u16string::npos ? std::u16string() : video.substr(0, slash + 1)) +
               kFrameMetaDataFile;
    }
    return {};
}

// Opened metadata files by path; a file that does not open is remembered as null.
class MetaDataFiles {
public:
    IMetaDataFile* Open(const std::u16string& path) {
        const auto found = m_files.find(path);
        if (found != m_files.end()) return found->second.Get();
        // The entry is made before the file is opened, so a failure leaves a null that later calls
        // find without trying again. The map keeps the reference; the pointer returned is good
        // while this object lives.
        ComPtr<IMetaDataFile>& file = m_files[path];
        if (!CreateMetaDataFile(path.c_str(), file.Put())) file.Reset();
        return file.Get();
    }

private:
    std::map<std::u16string, ComPtr<IMetaDataFile>> m_files;
};

bool Link(const TimelineDescription& description, const ClipEntry& entry, INT group, INT firstFrame,
          MetaDataFiles& files) {
    const ClipSettings& s = entry.settings;
    const std::u16string path = MetaDataPathAt(description, entry.position);
    IMetaDataFile* file = path.empty() ? nullptr : files.Open(path);
    const FlgHeader* header = nullptr;
    // Written as a negated comparison so that a NaN rate is refused along with zero and negative
    // ones.
    if (!file || FAILED(file->GetHeader(&header)) || !header || !(header->frameRate > 0.0f)) {
        TRACE_LINE(u"no frame metadata for a clip of group %d", group);
        return false;
    }
    // Lengths are in ms: a 2000 ms clip at 25 frames per second spans 50 frames, so with
    // firstFrame 100 the range passed on is 100 to 150.
    const double frames = static_cast<double>(Length(s)) / 1000.0 * header->frameRate;
    const INT lastFrame = firstFrame + static_cast<INT>(std::llround(frames));
    ComPtr<IMetaDataResource> resource;
    if (FAILED(file->CreateResource(firstFrame, lastFrame, resource.Put())) || !resource)
        return false;
    resource->SetGroup(group);
    return SUCCEEDED(s.subPicture->SetMetaData(resource.Get()));
}

}  // namespace

bool LinkFrameMetaData(TimelineDescription& description) {
    MetaDataFiles files;
    bool complete = true;
    for (const auto& clips : description.tracks) {
        for (const ClipEntry& entry : clips) {
            const ClipSettings& s = entry.settings;
            INT group = 0;
            INT firstFrame = -1;
            // Lacking an attribute or having a negative offset means the clip asks for no binding,
            // so it does not count as a failure.
            if (!IsVisual(s.kind) || !s.subPicture || !s.attributes.Get(kAttrFrameId, group) ||
                !s.attributes.Get(kAttrMetaDataOffset, firstFrame) || firstFrame < 0)
                continue;
            if (!Link(description, entry, group, firstFrame, files)) complete = false;
        }
    }
    return complete;
}
