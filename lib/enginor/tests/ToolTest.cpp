// timeline-tool, run as a user runs it, over files the engine wrote.
#include "EngineFixture.h"
#include "testsupport/RunProgram.h"

namespace enginortest {
namespace {

using testsupport::ReadFileBytes;
using testsupport::RunProgram;
using testsupport::WriteFileBytes;

TEST_F(EditEngineTest, TheToolShowsTracksDroppedClipsAndMissingFilesAndRewritesFiles) {
    ComPtr<ITimeline> timeline = NewTimeline();
    ComPtr<IClip> music = MediaClip(CLIP_SOUND, SoundFile("music.wav", 2000));
    music->SetIntAttribute(u"GroupIndex", 4);
    Track(timeline.Get(), 7)->InsertClip(music.Get(), 500);
    timeline->SetIntAttribute(u"MetaData", 1);
    std::string text = SavedBytes(timeline.Get(), "saved.xml");
    const std::string gone =
        "<Clip Kind=\"1\" Position=\"0\" TrimIn=\"0\" TrimOut=\"10\">\r\n<Source>gone.wav</Source>"
        "\r\n</Clip>\r\n";
    text.insert(text.find("</Track>"), gone);
    WriteFileBytes(m_scratch / "with-gone.xml", text);

    const fs::path tool = TIMELINE_TOOL;
    EXPECT_EQ(RunProgram(tool, {"info", (m_scratch / "with-gone.xml").string()}, m_scratch / "out"),
              2);
    const std::string shown = ReadFileBytes(m_scratch / "out");
    for (const std::string& line :
         {std::string("attribute MetaData: 1"), std::string("track 7 (type 2): 1 clips"),
          std::string("  sound    at 500 ms, source 0-2000 ms, GroupIndex 4"),
          std::string("length: 2500 ms"), std::string("dropped clips: 1"),
          "missing: " + (m_scratch / "gone.wav").string()})
        EXPECT_NE(shown.find(line + "\n"), std::string::npos) << line << "\n" << shown;

    EXPECT_EQ(RunProgram(tool,
                         {"roundtrip", (m_scratch / "saved.xml").string(),
                          (m_scratch / "again.xml").string()},
                         m_scratch / "out"),
              0);
    EXPECT_EQ(ReadFileBytes(m_scratch / "again.xml"), ReadFileBytes(m_scratch / "saved.xml"));
    EXPECT_EQ(RunProgram(tool, {"info", (m_scratch / "absent.xml").string()}, m_scratch / "out"),
              1);
    EXPECT_EQ(RunProgram(tool, {"info"}, m_scratch / "out"), 1);
}

}  // namespace
}  // namespace enginortest
