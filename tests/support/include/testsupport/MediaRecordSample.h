// A media-information record for tests, with the arrays it points to kept alive beside it: one
// program with two video streams, one audio stream and one sub-picture stream, each with values
// that differ, so copies and lists can be checked field by field.
#pragma once

#include <string>
#include <vector>

#include "base/media/MediaInfoRecords.h"

namespace testsupport {

struct MediaRecordSample {
    MediaInfoRecord record{};
    std::vector<ProgramInfoRecord> programs;
    std::vector<StreamDesc> video;
    std::vector<StreamDesc> audio;
    std::vector<SubPicStreamRecord> subPictures;

    MediaRecordSample() {
        record.FourCC = 0x2034706D;  // "mp4 "
        std::u16string(u"clip.mp4").copy(record.FileName, 511);
        std::u16string(u"QuickTime / MOV").copy(record.Description, 1949);
        record.MediaLength = 12.5;
        record.Bitrate = 800000;
        record.AVScanType = 1;
        for (int index = 0; index < 2; ++index) {
            StreamDesc desc{};
            desc.StreamType = 2;
            desc.StreamID = index;
            desc.VideoInfo.Width = 640 + index;
            desc.VideoInfo.Height = 480;
            desc.VideoInfo.FrameRate = 25.0;
            video.push_back(desc);
        }
        video[1].SourceVideoInfo.Width = 1920;
        video[1].SourceVideoInfo.Height = 1080;
        StreamDesc sound{};
        sound.StreamType = 3;
        sound.StreamID = 2;
        sound.AudioInfo.SampleRate = 48000;
        sound.AudioInfo.Channels = 2;
        audio.push_back(sound);
        SubPicStreamRecord subPicture{};
        subPicture.SPType = 1;
        subPicture.StreamID = 3;
        std::u16string(u"eng").copy(subPicture.szLang, 63);
        std::u16string(u"DVD subtitles").copy(subPicture.Description, 127);
        subPictures.push_back(subPicture);
        ProgramInfoRecord program{};
        program.Number = 1;
        program.ID = 7;
        program.MediaLength = 12.5;
        program.Bitrate = 700000;
        program.TimeStampReferenceStreamID = 0;
        programs.push_back(program);
        Link();
    }
    MediaRecordSample(const MediaRecordSample&) = delete;
    MediaRecordSample& operator=(const MediaRecordSample&) = delete;

    // Points the record at the vectors again after they were changed.
    void Link() {
        for (ProgramInfoRecord& program : programs) {
            program.VideoStreamCount = static_cast<INT>(video.size());
            program.VideoStreams = video.empty() ? nullptr : video.data();
            program.AudioStreamCount = static_cast<INT>(audio.size());
            program.AudioStreams = audio.empty() ? nullptr : audio.data();
            program.SubPicStreamCount = static_cast<INT>(subPictures.size());
            program.SubPicStreams = subPictures.empty() ? nullptr : subPictures.data();
        }
        record.ProgramCount = static_cast<INT>(programs.size());
        record.ProgramInfos = programs.empty() ? nullptr : programs.data();
    }
};

}  // namespace testsupport
