// The rules a resource applies to a file before it opens it: which extensions are pictures, and
// which probed media can seek and has a length.
#include "AVFileResourceObj.h"
#include "MediaryFixtures.h"
#include "base/media/MediaInfo.h"
#include "testsupport/MediaRecordSample.h"

namespace mediarytest {
namespace {

TEST(ResourceRulesTest, PicturesAreToldByTheirWholeExtension) {
    const std::pair<const char16_t*, bool> cases[] = {
        {u"/pics/Photo.JPG", true},   {u"/pics/a.jpeg", true},       {u"/pics/scan.TiFf", true},
        {u"/pics/b.png", true},       {u"/pics/c.jpe", true},        {u"/a.b/clip", false},
        {u"/videos/clip.m2v", false}, {u"/videos/a.mp4", false},     {u"/pics/a.pg", false},
        {u"/pics/a.peg", false},      {u"/pics/noextension", false}, {u"/pics/a.", false},
        {u"/pics/a.jpg.mov", false},  {u"/pics/a.jpg;", false},
    };
    for (const auto& [path, picture] : cases)
        EXPECT_EQ(CAVFileResourceObj::IsImageFile(path), picture) << win::Utf16ToUtf8(path);
}

// A media information made from a record: one program with two video streams and one audio
// stream, changed by each case.
bool CanSeek(const std::function<void(testsupport::MediaRecordSample&)>& change) {
    testsupport::MediaRecordSample sample;
    sample.audio[0].AudioInfo.Length = 12.0;
    change(sample);
    sample.Link();
    const ComPtr<CMediaInfo> info(new CMediaInfo);
    EXPECT_EQ(info->SetRecord(&sample.record), S_OK);
    return CAVFileResourceObj::CanSeekMedia(info.Get());
}

TEST(ResourceRulesTest, MediaCanBeUsedWhenEveryStreamSeeksAndHasALength) {
    using Sample = testsupport::MediaRecordSample;
    const std::pair<const char*, std::function<void(Sample&)>> usable[] = {
        {"as probed", [](Sample&) {}},
        {"sound length from the stream",
         [](Sample& s) {
             s.audio[0].AudioInfo.Length = 0;
             s.audio[0].StreamLength = 3.0;
         }},
        {"video only", [](Sample& s) { s.audio.clear(); }},
        {"other capability bits", [](Sample& s) { s.video[1].VideoInfo.CapsFlag = 0x4; }},
    };
    for (const auto& [name, change] : usable) EXPECT_TRUE(CanSeek(change)) << name;

    const std::pair<const char*, std::function<void(Sample&)>> unusable[] = {
        {"video cannot seek", [](Sample& s) { s.video[1].VideoInfo.CapsFlag = 0x1; }},
        {"video length unknown", [](Sample& s) { s.video[0].VideoInfo.CapsFlag = 0x2; }},
        {"sound cannot seek", [](Sample& s) { s.audio[0].AudioInfo.CapsFlag = 0x1; }},
        {"sound without a length", [](Sample& s) { s.audio[0].AudioInfo.Length = 0; }},
        {"no stream lists",
         [](Sample& s) {
             s.video.clear();
             s.audio.clear();
         }},
        {"no programs", [](Sample& s) { s.programs.clear(); }},
    };
    for (const auto& [name, change] : unusable) EXPECT_FALSE(CanSeek(change)) << name;
    EXPECT_FALSE(CAVFileResourceObj::CanSeekMedia(nullptr));
}

}  // namespace
}  // namespace mediarytest
