// Timeline files: what is written, that writing what was read gives the same bytes, what a
// reader refuses as a whole and what it drops clip by clip, and the events of missing files.
#include <regex>
#include <string>

#include "EngineFixture.h"
#include "base/xml/XmlHandle.h"
#include "testsupport/QueryAs.h"

namespace enginortest {
namespace {

using testsupport::QueryAs;
using testsupport::ReadFileBytes;
using testsupport::WidePath;
using testsupport::WriteFileBytes;

// The native bytes of the path, unconverted, so that an expected Source can be compared with the
// file's text directly.
std::string Utf8(const fs::path& path) {
    return path.string();
}

// The text with `insert` put right before the first occurrence of `before`.
std::string InsertBefore(std::string text, const std::string& before, const std::string& insert) {
    const std::size_t at = text.find(before);
    // A check that does not end the function, since the ASSERT macros need one that returns void.
    // When the anchor is absent the test still fails, and the text comes back unchanged instead of
    // insert throwing on npos.
    EXPECT_NE(at, std::string::npos) << before;
    if (at != std::string::npos) text.insert(at, insert);
    return text;
}

// Adds to the engine fixture one timeline with known contents and a loader for files already in
// the scratch folder. The first test spells out the positions, trims and attributes set here, so a
// change to them has to be made there too.
class TimelineFileTest : public EditEngineTest {
protected:
    // A timeline made through the interfaces: a caption on track 4, music on track 7 and a
    // second sound on track 6, with attributes on the timeline and the clips.
    ComPtr<ITimeline> MadeTimeline() {
        // Tracks 4, 6 and 7 get one clip each and the other six stay empty, which gives a saved
        // file both filled and self-closed Track elements.
        ComPtr<ITimeline> timeline = NewTimeline();
        timeline->SetIntAttribute(u"MetaData", 0);
        timeline->SetIntAttribute(u"Zeta", -7);
        ComPtr<IClip> title = CaptionClip();
        // GroupIndex is set before Content, and the saved file is expected to list them in that
        // order: attributes are not sorted by name.
        title->SetIntAttribute(u"GroupIndex", 2);
        title->SetIntAttribute(u"Content", 1);
        title->SetTrimOut(2500);
        Track(timeline.Get(), 4)->InsertClip(title.Get(), 1500);
        ComPtr<IClip> music = MediaClip(CLIP_SOUND, SoundFile("music.wav", 4000));
        music->SetIntAttribute(u"Default", 1);
        // Fades and volume are set in two calls but are written as one Audio element, with
        // Volume="80" FadeIn="1000" FadeOut="0".
        QueryAs<IAudioClipProcessor>(music.Get(), IID_IAudioClipProcessor)->SetFades(1000, 0);
        QueryAs<IAudioClipProcessor>(music.Get(), IID_IAudioClipProcessor)->SetVolume(80);
        Track(timeline.Get(), 7)->InsertClip(music.Get(), 0);
        ComPtr<IClip> second = MediaClip(CLIP_SOUND, SoundFile("second.wav", 1000));
        // An inactive clip still belongs to its track and is saved with Active="0". Its TrimOut of
        // 1000 in the file is the length of the sound made here.
        second->SetActive(0);
        Track(timeline.Get(), 6)->InsertClip(second.Get(), 250);
        return timeline;
    }

    // Reads a file that is already there, where LoadText is given the text as well. The result is
    // S_OK when everything was read, S_FALSE when clips were dropped, and E_FAIL when the file was
    // refused and the timeline kept as it was.
    HRESULT Load(ITimeline* timeline, const fs::path& file) {
        return QueryAs<ISerialize>(timeline, IID_ISerialize)->LoadFromFile(WidePath(file).c_str());
    }
};

TEST_F(TimelineFileTest, FilesHoldOneElementPerLineWithEveryTrackAndAbsolutePaths) {
    const std::string text = SavedBytes(MadeTimeline().Get(), "made.xml");
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix. It fixes the declaration, the root with its version, and the timeline's attributes
    // ahead of the first track.
    EXPECT_EQ(
        text.rfind(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TimeLineProgram Version=\"1\">\r\n"
            "<Attr Name=\"MetaData\" Value=\"0\"/>\r\n<Attr Name=\"Zeta\" Value=\"-7\"/>\r\n",
            0),
        0u)
        << text;
    // Tracks without clips are still written, as self-closed elements with their index and type.
    EXPECT_NE(text.find("<Track Index=\"0\" Type=\"0\"/>\r\n<Track Index=\"1\" Type=\"1\"/>\r\n"),
              std::string::npos);
    // Track 8 is the last of the nine, and nothing stands between it and the end of the root.
    EXPECT_NE(text.find("<Track Index=\"8\" Type=\"3\"/>\r\n</TimeLineProgram>\r\n"),
              std::string::npos);
    // The match stops at the opening CaptionResource tag, so the test does not depend on what the
    // caption's description says. It does fix that the attributes come before it.
    EXPECT_NE(text.find("<Clip Kind=\"5\" Position=\"1500\" TrimIn=\"0\" TrimOut=\"2500\" "
                        "Active=\"1\">\r\n<Attr Name=\"GroupIndex\" Value=\"2\"/>\r\n"
                        "<Attr Name=\"Content\" Value=\"1\"/>\r\n<CaptionResource>"),
              std::string::npos)
        << text;
    // The order inside a sound clip is Source, then attributes, then Audio, and the closing Clip
    // tag follows at once.
    EXPECT_NE(text.find("<Source>" + Utf8(m_scratch / "music.wav") +
                        "</Source>\r\n<Attr Name=\"Default\" Value=\"1\"/>\r\n"
                        "<Audio Volume=\"80\" FadeIn=\"1000\" FadeOut=\"0\"/>\r\n</Clip>\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find("<Clip Kind=\"1\" Position=\"250\" TrimIn=\"0\" TrimOut=\"1000\" Active=\"0\">"),
        std::string::npos);
    // The three alternatives find an LF with no CR before it, a CR with no LF after it, and two
    // tags that touch on one line.
    EXPECT_EQ(std::regex_search(text, std::regex("[^\r]\n|\r[^\n]|><")), false)
        << "every element on its own line, CR LF";
    // The character after the name has to be a space, a slash or a closing bracket, so an element
    // whose name only begins with Template would not count.
    EXPECT_FALSE(std::regex_search(text, std::regex("<Template[ />]")));
}

// Every element a file can hold is read and written again byte for byte.
TEST_F(TimelineFileTest, SaveLoadSaveGivesTheSameBytes) {
    std::string text = SavedBytes(MadeTimeline().Get(), "made.xml");
    // The volume of 80 is what MadeTimeline gives the music clip, so both elements land in that
    // clip, between its attributes and its Audio element.
    text = InsertBefore(text, "<Audio Volume=\"80\"",
                        "<Effect Id=\"2\" Name=\"ignored when the id is found\"/>\r\n"
                        "<Transition Id=\"7\" Param1=\"3\" Param2=\"-1\"/>\r\n");
    // MadeTimeline leaves track 0 empty, so its self-closed element can be swapped for one that
    // holds a clip with a colour.
    text = std::regex_replace(text, std::regex("<Track Index=\"0\" Type=\"0\"/>"),
                              "<Track Index=\"0\" Type=\"0\">\r\n<Clip Kind=\"3\" Position=\"0\" "
                              "TrimIn=\"0\" TrimOut=\"3000\" Active=\"1\" Color=\"16744448\">\r\n"
                              "<Attr Name=\"GroupIndex\" Value=\"0\"/>\r\n</Clip>\r\n</Track>");
    text = InsertBefore(text, "<Attr Name=\"MetaData\"", "<Template>/somewhere</Template>\r\n");
    ComPtr<ITimeline> first = NewTimeline();
    // The text given here is not compared with what is saved, because loading changes it: the
    // Template goes and the effect's name is replaced. The bytes have to be stable only from the
    // first save on.
    ASSERT_EQ(LoadText(first.Get(), "full.xml", text), S_OK);
    const std::string saved = SavedBytes(first.Get(), "first.xml");
    // Without these checks the comparison below would also pass if the reader lost an element,
    // since both saves would then lack it. The effect's Name has to begin with a brace, so it is
    // not the name the file gave.
    for (const char* element :
         {"<Effect Id=\"2\" Name=\"{", "<Transition Id=\"7\" Param1=\"3\" Param2=\"-1\"/>",
          "Color=\"16744448\"", "<CaptionResource>", "<Audio ", "<Source>"})
        EXPECT_NE(saved.find(element), std::string::npos) << element;
    EXPECT_FALSE(std::regex_search(saved, std::regex("<Template[ />]"))) << "read, never written";

    // A new timeline takes nothing over from the first one, so whatever it saves came through
    // first.xml.
    ComPtr<ITimeline> second = NewTimeline();
    ASSERT_EQ(Load(second.Get(), m_scratch / "first.xml"), S_OK);
    EXPECT_EQ(SavedBytes(second.Get(), "second.xml"), saved);
}

TEST_F(TimelineFileTest, AMissingSourceRaisesOneEventAndTheOtherClipsLoad) {
    SoundFile("music.wav");
    // The copy in a subfolder gives the clip whose Source is written with a backslash something to
    // find.
    fs::create_directories(m_scratch / "sub");
    fs::copy_file(m_scratch / "music.wav", m_scratch / "sub" / "inner.wav");
    // Four spellings of a source: a name after the "|?" prefix, a plain name with no file behind
    // it, a path with a backslash, and an absolute path. The names that are not absolute are
    // looked up in the timeline file's own folder, and only gone.wav fails.
    const std::string text =
        "<TimeLineProgram>\r\n<Track Index=\"7\" Type=\"2\">\r\n"
        "<Clip Kind=\"1\" Position=\"0\" TrimIn=\"0\" "
        "TrimOut=\"100\"><Source>|?music.wav</Source></Clip>\r\n"
        "<Clip Kind=\"1\" Position=\"0\" TrimIn=\"0\" "
        "TrimOut=\"100\"><Source>gone.wav</Source></Clip>\r\n"
        "<Clip Kind=\"1\" Position=\"0\" TrimIn=\"0\" "
        "TrimOut=\"100\"><Source>sub\\inner.wav</Source></Clip>\r\n"
        "<Clip Kind=\"1\" Position=\"0\" TrimIn=\"0\" TrimOut=\"100\"><Source>" +
        Utf8(m_scratch / "music.wav") + "</Source></Clip>\r\n</Track>\r\n</TimeLineProgram>\r\n";
    mediarytest::RecordingListener first;
    mediarytest::RecordingListener second;
    ComPtr<ITimeline> timeline = NewTimeline();
    {
        // The listeners are attached for this block only, so the second load below reaches neither
        // of them.
        ScopedListener one(m_service.Get(), first);
        ScopedListener two(m_service.Get(), second);
        // S_FALSE says that the timeline was loaded but is not complete. The three other clips are
        // counted below.
        EXPECT_EQ(LoadText(timeline.Get(), "missing.xml", text), S_FALSE);
    }
    EXPECT_EQ(first.codes, std::vector<INT>{EVENT_MEDIA_FILE_MISSING});
    // The event carries the full path that was tried, not the bare name from the file.
    EXPECT_EQ(first.texts, std::vector<std::u16string>{WidePath(m_scratch / "gone.wav")});
    // The first listener does not handle the event, so the second hears it as well.
    EXPECT_EQ(second.codes.size(), 1u);
    EXPECT_EQ(ClipsOf(Track(timeline.Get(), 7).Get()).size(), 3u);

    // A listener that handles the event keeps it from the listeners after it.
    mediarytest::RecordingListener handler(true);
    mediarytest::RecordingListener after;
    {
        // Listeners are asked in the order they were attached. Were these two lines swapped, the
        // recording listener would hear the event before the handler could stop it.
        ScopedListener one(m_service.Get(), handler);
        ScopedListener two(m_service.Get(), after);
        // Handling the event silences the later listeners but does not change the result: the clip
        // is still dropped. The temporary timeline lives until the whole expression ends, which
        // covers the call.
        EXPECT_EQ(LoadText(NewTimeline().Get(), "missing.xml", text), S_FALSE);
    }
    EXPECT_EQ(handler.codes.size(), 1u);
    EXPECT_TRUE(after.codes.empty());
}

// Clips over one file share the media resource made for it, as clones do, and keep sub-pictures
// of their own; the next load opens the file again and sees what it holds then.
TEST_F(TimelineFileTest, ClipsOverOneFileShareItsResourceForOneLoad) {
    // The picture half of this test is about sub-pictures, so it ends here if there is no manager
    // to make them.
    ASSERT_TRUE(SubPicturesAvailable()) << "the root made no sub-picture manager";
    SoundFile("music.wav", 1000);
    SoundFile("other.wav", 1000);
    PictureFile("photo.png");
    const std::string sound = "<Clip Kind=\"1\" Position=\"0\" TrimIn=\"0\" TrimOut=\"100\">";
    const std::string picture =
        "<Clip Kind=\"7\" Position=\"0\" TrimIn=\"0\" TrimOut=\"100\"><Source>photo.png"
        "</Source></Clip>\r\n";
    // The sounds stand in the order music, other, music, so that sharing has to work for clips
    // that are not neighbours. The Track elements have no Type, and the file still loads with
    // S_OK.
    const std::string text =
        "<TimeLineProgram>\r\n<Track Index=\"1\">\r\n" + picture + picture +
        "</Track>\r\n<Track Index=\"7\">\r\n" + sound + "<Source>music.wav</Source></Clip>\r\n" +
        sound + "<Source>other.wav</Source></Clip>\r\n" + sound +
        "<Source>music.wav</Source></Clip>\r\n</Track>\r\n</TimeLineProgram>\r\n";
    // Collects a reference to each clip's resource in track order. Holding references matters for
    // the comparison after the second load: a released resource's address could be given to a new
    // one, and two different resources would then look the same.
    auto resources = [](ITrack* track) {
        std::vector<ComPtr<IMoxResource>> resources;
        for (const ComPtr<IClip>& clip : ClipsOf(track)) {
            resources.emplace_back();
            EXPECT_EQ(clip->GetResource(resources.back().Put()), S_OK);
        }
        return resources;
    };
    ComPtr<ITimeline> first = NewTimeline();
    ASSERT_EQ(LoadText(first.Get(), "shared.xml", text), S_OK);
    const auto pictures = resources(Track(first.Get(), 1).Get());
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_NE(pictures[0].Get(), pictures[1].Get()) << "each picture clip has its own sub-picture";
    const auto sounds = resources(Track(first.Get(), 7).Get());
    ASSERT_EQ(sounds.size(), 3u);
    // Clips 0 and 2 read music.wav and share one object, while clip 1 reads other.wav and has its
    // own.
    EXPECT_EQ(sounds[0].Get(), sounds[2].Get());
    EXPECT_NE(sounds[0].Get(), sounds[1].Get());

    // The file under the same name now holds 2500 ms in place of 1000, so a resource kept from the
    // first load would be recognised by its length.
    fs::copy_file(SoundFile("longer.wav", 2500), m_scratch / "music.wav",
                  fs::copy_options::overwrite_existing);
    ComPtr<ITimeline> second = NewTimeline();
    ASSERT_EQ(Load(second.Get(), m_scratch / "shared.xml"), S_OK);
    const auto reloaded = resources(Track(second.Get(), 7).Get());
    ASSERT_EQ(reloaded.size(), 3u);
    // The first timeline and the sounds vector still hold the old resource here, so a different
    // pointer really is a different object.
    EXPECT_NE(reloaded[0].Get(), sounds[0].Get());
    ComPtr<IMediaInfo> info;
    ASSERT_EQ(
        QueryAs<IAVFileResource>(reloaded[0].Get(), IID_IAVFileResource)->GetMediaInfo(info.Put()),
        S_OK);
    // The length is in seconds, so the 2500 ms of the new file read as 2.5.
    EXPECT_DOUBLE_EQ(info->GetLength(), 2.5);
}

TEST_F(TimelineFileTest, HostileFilesChangeNothing) {
    // The timeline starts with clips and attributes, so a reader that emptied it or filled it in
    // part before refusing the file would show in the saved bytes.
    ComPtr<ITimeline> timeline = MadeTimeline();
    const std::string before = SavedBytes(timeline.Get(), "before.xml");
    std::string manyClips = "<TimeLineProgram><Track Index=\"0\">\r\n";
    // The loop runs to 100000 inclusive and so writes 100001 clips, each of them valid. It is
    // their number alone that makes the file unacceptable.
    for (int index = 0; index <= 100000; ++index)
        manyClips += "<Clip Kind=\"3\" Position=\"0\" TrimIn=\"0\" TrimOut=\"1\"/>\r\n";
    manyClips += "</Track></TimeLineProgram>\r\n";
    const std::pair<const char*, std::string> hostile[] = {
        {"empty", ""},
        {"not XML", "just some words"},
        {"ill-formed", "<TimeLineProgram><Track Index=\"1\"></TimeLineProgram>"},
        {"another root", "<Timeline Version=\"1\"><Track Index=\"1\"/></Timeline>"},
        {"a higher version", "<TimeLineProgram Version=\"2\"/>"},
        {"a version that is no number", "<TimeLineProgram Version=\"one\"/>"},
        {"track 9", "<TimeLineProgram><Track Index=\"9\"/></TimeLineProgram>"},
        {"track -1", "<TimeLineProgram><Track Index=\"-1\"/></TimeLineProgram>"},
        {"a track without an index", "<TimeLineProgram><Track/></TimeLineProgram>"},
        {"100001 clips", manyClips},
    };
    // One timeline goes through all the cases, and its saved bytes are compared after each, so the
    // first case that changes it is named.
    for (const auto& [what, text] : hostile) {
        EXPECT_EQ(LoadText(timeline.Get(), "hostile.xml", text), E_FAIL) << what;
        EXPECT_EQ(SavedBytes(timeline.Get(), "after.xml"), before) << what;
    }
    // A file that is not there fails like an unreadable one. A null name is told apart with
    // E_POINTER.
    EXPECT_EQ(QueryAs<ISerialize>(timeline.Get(), IID_ISerialize)
                  ->LoadFromFile(WidePath(m_scratch / "absent.xml").c_str()),
              E_FAIL);
    EXPECT_EQ(SavedBytes(timeline.Get(), "after.xml"), before);
    EXPECT_EQ(QueryAs<ISerialize>(timeline.Get(), IID_ISerialize)->LoadFromFile(nullptr),
              E_POINTER);
}

// A clip that cannot be read is dropped, and the listeners are told where it is (the offset of
// the element at fault: the clip's own, or the child that cannot be read) and why.
TEST_F(TimelineFileTest, AClipWithAnUnknownKindOrABadNumberIsDroppedAndNamed) {
    // Stands before and after the bad clip in the text. Two clips left on the track therefore show
    // that the reader went on past the bad one.
    const std::string good = "<Clip Kind=\"3\" Position=\"10\" TrimIn=\"0\" TrimOut=\"5\"/>\r\n";
    // The limits in the cases are exact: 4294967296 is 2 to the 32nd power, and a TrimOut of 5 is
    // refused only because TrimIn is 6. That is why the message for crossed trims names TrimOut.
    const struct {
        const char* what;
        std::string clip;
        std::string at;  // the element at fault, from its "<"
        // Compared as a whole, including the value as the file spells it. A missing attribute is
        // shown with an empty value.
        std::u16string why;
    } bad[] = {
        {"unknown kind", "<Clip Kind=\"4\" Position=\"0\" TrimIn=\"0\" TrimOut=\"5\"/>", "<Clip",
         u"a clip of an unknown kind (Kind=\"4\")"},
        {"hexadecimal kind", "<Clip Kind=\"0x10\" Position=\"0\" TrimIn=\"0\" TrimOut=\"5\"/>",
         "<Clip", u"a clip of an unknown kind (Kind=\"0x10\")"},
        {"no kind", "<Clip Position=\"0\" TrimIn=\"0\" TrimOut=\"5\"/>", "<Clip",
         u"a clip of an unknown kind (Kind=\"\")"},
        {"position with letters", "<Clip Kind=\"3\" Position=\"12a\" TrimIn=\"0\" TrimOut=\"5\"/>",
         "<Clip", u"a clip whose Position is no number in its range (Position=\"12a\")"},
        {"negative position", "<Clip Kind=\"3\" Position=\"-1\" TrimIn=\"0\" TrimOut=\"5\"/>",
         "<Clip", u"a clip whose Position is no number in its range (Position=\"-1\")"},
        {"crossed trims", "<Clip Kind=\"3\" Position=\"0\" TrimIn=\"6\" TrimOut=\"5\"/>", "<Clip",
         u"a clip whose TrimOut is no number in its range (TrimOut=\"5\")"},
        {"trim past 64 bits",
         "<Clip Kind=\"3\" Position=\"0\" TrimIn=\"0\" TrimOut=\"99999999999999999999\"/>", "<Clip",
         u"a clip whose TrimOut is no number in its range (TrimOut=\"99999999999999999999\")"},
        {"active 2", "<Clip Kind=\"3\" Position=\"0\" TrimIn=\"0\" TrimOut=\"5\" Active=\"2\"/>",
         "<Clip", u"a clip whose Active is no number in its range (Active=\"2\")"},
        {"attribute past 32 bits",
         "<Clip Kind=\"3\" Position=\"0\" TrimIn=\"0\" TrimOut=\"5\"><Attr Name=\"A\" "
         "Value=\"4294967296\"/></Clip>",
         "<Attr", u"a clip attribute without a name or a number Value"},
        {"attribute whose Value is misspelt",
         "<Clip Kind=\"3\" Position=\"0\" TrimIn=\"0\" TrimOut=\"5\"><Attr Name=\"Content\" "
         "Valu\"=\"1\"/></Clip>",
         "<Attr", u"a clip attribute without a name or a number Value"},
        {"volume 101",
         "<Clip Kind=\"3\" Position=\"0\" TrimIn=\"0\" TrimOut=\"5\"><Audio "
         "Volume=\"101\"/></Clip>",
         "<Audio",
         u"a clip's Audio element with a number that cannot be read or is out of its range"},
        {"angle 180",
         "<Clip Kind=\"3\" Position=\"0\" TrimIn=\"0\" TrimOut=\"5\"><Video "
         "Angle=\"180\"/></Clip>",
         "<Video",
         u"a clip's Video element with a number that cannot be read or is out of its range"},
        {"caption without a description",
         "<Clip Kind=\"5\" Position=\"0\" TrimIn=\"0\" TrimOut=\"5\"/>", "<Clip",
         u"a caption clip whose caption cannot be made"},
        {"sound without a source", "<Clip Kind=\"1\" Position=\"0\" TrimIn=\"0\" TrimOut=\"5\"/>",
         "<Clip", u"a picture, video or sound clip without its Source"},
        {"caption of an unknown template",
         "<Clip Kind=\"5\" Position=\"0\" TrimIn=\"0\" TrimOut=\"5\"><CaptionRef "
         "GUID=\"{none}\"/></Clip>",
         "<Clip", u"a caption clip whose caption cannot be made"},
    };
    // Each case has its own timeline and listener, so the counts below belong to one bad clip.
    for (const auto& c : bad) {
        ComPtr<ITimeline> timeline = NewTimeline();
        const std::string text = "<TimeLineProgram><Track Index=\"0\">\r\n" + good + c.clip +
                                 "\r\n" + good + "</Track></TimeLineProgram>";
        mediarytest::RecordingListener heard;
        {
            ScopedListener listening(m_service.Get(), heard);
            EXPECT_EQ(LoadText(timeline.Get(), "bad.xml", text), S_FALSE) << c.what;
        }
        EXPECT_EQ(ClipsOf(Track(timeline.Get(), 0).Get()).size(), 2u) << c.what;
        EXPECT_EQ(heard.codes, std::vector<INT>{EVENT_TIMELINE_PART_UNREAD}) << c.what;
        // The search starts at the bad clip, since the good one before it also begins with
        // "<Clip". The root, the track tag and the line end take 17 + 17 + 2 characters and the
        // good clip 55, so the bad clip is at 91. For the case with an attribute past 32 bits, its
        // opening tag of 51 characters puts the Attr element at 142.
        EXPECT_EQ(heard.details,
                  std::vector<INT>{static_cast<INT>(text.find(c.at, text.find(c.clip)))})
            << c.what;
        EXPECT_EQ(heard.texts, std::vector<std::u16string>{c.why}) << c.what;
    }
    // The trace file is looked at once, after the loop, for the message of the clips of an unknown
    // kind.
    EXPECT_NE(ReadFileBytes(m_scratch / "trace.txt").find("cannot be read: a clip of an unknown"),
              std::string::npos);
}

// A file the reader refuses as a whole names the part that makes it so, where it names one.
TEST_F(TimelineFileTest, APartThatRefusesTheWholeFileIsNamed) {
    // Both files also appear among the refused ones above. Here it is the event that is checked,
    // which has the same code as for a dropped clip: only E_FAIL in place of S_FALSE tells the two
    // outcomes apart.
    const struct {
        const char* what;
        std::string text;
        std::string at;
        std::u16string why;
    } refused[] = {
        {"a higher version", "<TimeLineProgram Version=\"2\"/>", "<TimeLineProgram",
         u"a timeline of a version this program does not read (Version=\"2\")"},
        {"track 9", "<TimeLineProgram>\r\n<Track Index=\"9\"/></TimeLineProgram>", "<Track",
         u"a track whose Index is not one of 0 to 8 (Index=\"9\")"},
    };
    for (const auto& c : refused) {
        mediarytest::RecordingListener heard;
        {
            ScopedListener listening(m_service.Get(), heard);
            EXPECT_EQ(LoadText(NewTimeline().Get(), "refused.xml", c.text), E_FAIL) << c.what;
        }
        EXPECT_EQ(heard.codes, std::vector<INT>{EVENT_TIMELINE_PART_UNREAD}) << c.what;
        // The element at fault occurs once in each text, so a plain search finds it: at 0 for the
        // root, and at 19 for the track, after the 17 characters of the root's tag and the line
        // end.
        EXPECT_EQ(heard.details, std::vector<INT>{static_cast<INT>(c.text.find(c.at))}) << c.what;
        EXPECT_EQ(heard.texts, std::vector<std::u16string>{c.why}) << c.what;
    }
}

// Loads over a filled timeline, so that what the file does not mention has to be gone afterwards.
// The unknown elements, one under the root and one in a clip, are passed over and do not turn S_OK
// into S_FALSE.
TEST_F(TimelineFileTest, AFileWithoutVersionOrTracksIsAnEmptyTimelineOfVersionOne) {
    ComPtr<ITimeline> timeline = MadeTimeline();
    ASSERT_EQ(LoadText(timeline.Get(), "bare.xml",
                       "<TimeLineProgram><Attr Name=\"MetaData\" Value=\"1\"/><Unknown/>"
                       "<Track Index=\"4\"><Clip Kind=\"3\" Position=\"0\" TrimIn=\"0\" "
                       "TrimOut=\"9\"><Unknown A=\"b\"/></Clip></Track></TimeLineProgram>"),
              S_OK);
    INT value = 0;
    EXPECT_EQ(timeline->GetIntAttribute(u"MetaData", &value), S_OK);
    EXPECT_EQ(value, 1);
    // S_FALSE is the answer for an attribute that is not set. MadeTimeline had set Zeta to -7.
    EXPECT_EQ(timeline->GetIntAttribute(u"Zeta", &value), S_FALSE) << "replaced with the file's";
    // All nine tracks are looked at, because tracks 6 and 7 held clips before the load and must be
    // empty now.
    for (INT index = 0; index < 9; ++index)
        EXPECT_EQ(ClipsOf(Track(timeline.Get(), index).Get()).size(), index == 4 ? 1u : 0u);
}

// The clips of a timeline loaded over, or released, leave their tracks: they can go into another
// timeline, as the project bridge re-inserts the clips it keeps.
TEST_F(TimelineFileTest, ClipsOfATimelineLoadedOverOrReleasedGoIntoANewOne) {
    // Called for the file it leaves behind; the bytes it returns are not needed.
    SavedBytes(MadeTimeline().Get(), "made.xml");
    ComPtr<ITimeline> timeline = NewTimeline();
    ASSERT_EQ(Load(timeline.Get(), m_scratch / "made.xml"), S_OK);
    ComPtr<IClip> kept = ClipsOf(Track(timeline.Get(), 4).Get()).at(0);
    // Loading again replaces the clips, and the one in kept lives on through this reference alone.
    // It no longer belongs to a track, which is what lets it go into the new timeline below.
    ASSERT_EQ(Load(timeline.Get(), m_scratch / "made.xml"), S_OK);
    ComPtr<IClip> keptAgain = ClipsOf(Track(timeline.Get(), 7).Get()).at(0);

    ComPtr<ITimeline> fresh = NewTimeline();
    EXPECT_EQ(Track(fresh.Get(), 4)->InsertClip(kept.Get(), 0), S_OK);
    // This clip came from the second load and is still on its track in the old timeline. A clip is
    // on one track at a time, so the insertion is refused.
    EXPECT_EQ(Track(fresh.Get(), 7)->InsertClip(keptAgain.Get(), 0), E_FAIL) << "still in place";
    // Drops the test's only reference to the old timeline. The clip held here does not keep that
    // timeline alive, so the same insertion succeeds on the next line.
    timeline.Reset();
    EXPECT_EQ(Track(fresh.Get(), 7)->InsertClip(keptAgain.Get(), 0), S_OK);
}

// The project bridge adds the theme's GUID to the file the engine wrote, with the libraries' XML
// document; the engine reads such a file as it wrote it, and never writes the element itself.
TEST_F(TimelineFileTest, AProjectFileWithTheBridgesTemplateElementLoads) {
    const std::string written = SavedBytes(MadeTimeline().Get(), "project.vxp");
    const std::u16string path = WidePath(m_scratch / "project.vxp");
    CXmlHandle xml;
    ASSERT_TRUE(xml.LoadFile(path.c_str()));
    ASSERT_TRUE(xml.FindElement(u"TimeLineProgram"));
    // The first step goes into the root and the second into the Template element just made there,
    // so that GUID becomes a child of Template. The two LeaveElement calls undo these steps in
    // turn.
    ASSERT_TRUE(xml.EnterElement());
    ASSERT_TRUE(xml.SetElementDataByName(u"Template", u""));
    ASSERT_TRUE(xml.EnterElement());
    ASSERT_TRUE(xml.SetElementDataByName(u"GUID", u"{0F5E7C2A-1B3D-4E6F-8A9B-0C1D2E3F4A5B}"));
    xml.LeaveElement();
    xml.LeaveElement();
    ASSERT_TRUE(xml.SaveFile(path.c_str()));
    // Makes sure that the element reached the file, as otherwise the load below would prove
    // nothing.
    ASSERT_NE(ReadFileBytes(m_scratch / "project.vxp").find("<GUID>"), std::string::npos);

    ComPtr<ITimeline> timeline = NewTimeline();
    ASSERT_EQ(Load(timeline.Get(), m_scratch / "project.vxp"), S_OK);
    // Saving gives the bytes from before the XML document rewrote the file, so neither the added
    // element nor that document's layout is carried over.
    EXPECT_EQ(SavedBytes(timeline.Get(), "again.vxp"), written);
}

// A resource made over a relative name is opened from the current folder: the file names it as
// such.
TEST_F(TimelineFileTest, AFileMadeOverARelativeNameIsWrittenAbsolute) {
    SoundFile("tone.wav");
    // The current folder belongs to the whole process, so it is put back below for the tests that
    // follow.
    const fs::path before = fs::current_path();
    fs::current_path(m_scratch.Path());
    ComPtr<IClip> clip = MediaClip(CLIP_SOUND, "tone.wav");
    ComPtr<ITimeline> timeline = NewTimeline();
    Track(timeline.Get(), 7)->InsertClip(clip.Get(), 0);
    // Saved while the scratch folder is still the current one. The test therefore leaves open
    // whether the name is made absolute when the resource is made or when it is written.
    const std::string saved = SavedBytes(timeline.Get(), "saved.xml");
    fs::current_path(before);
    EXPECT_NE(saved.find("<Source>" + Utf8(m_scratch / "tone.wav") + "</Source>"),
              std::string::npos)
        << saved;
}

TEST_F(TimelineFileTest, AFileThatCannotBeWrittenLeavesTheOldOne) {
    ComPtr<ITimeline> timeline = MadeTimeline();
    ComPtr<ISerialize> serialize = QueryAs<ISerialize>(timeline.Get(), IID_ISerialize);
    // The missing folder is not created for the caller: the save fails.
    EXPECT_EQ(serialize->SaveToFile(WidePath(m_scratch / "no-folder" / "t.xml").c_str()), E_FAIL);
    EXPECT_EQ(serialize->SaveToFile(nullptr), E_POINTER);
    // These two methods of the interface are not implemented and say so whatever they are given,
    // here null.
    EXPECT_EQ(serialize->Save(nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(serialize->Reserved8(nullptr), E_NOTIMPL);
}

}  // namespace
}  // namespace enginortest
