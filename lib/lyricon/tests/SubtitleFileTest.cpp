// The subtitle object's interface: the export, the item list, and file handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "SubtitleTestSupport.h"

using namespace subtitletest;
using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using Texts = std::vector<std::string>;

namespace {

// Zeroing the run first provides the terminator, since copy() writes only the characters
// themselves. The text must be shorter than the run's text field, because nothing here cuts it.
SubtitleRun MakeRun(const char16_t* text) {
    SubtitleRun run{};
    std::u16string_view view(text);
    view.copy(run.text, view.size());
    return run;
}

// An item built the way a caller builds one: its own arrays of lines and runs.
struct CallerItem {
    std::vector<SubtitleRun> runs;
    std::vector<SubtitleBlock> blocks;
    // Points into the two vectors above, so it is usable only while they live and stay unchanged.
    // A copied CallerItem would still point at the original's arrays.
    SubtitleItem item{};

    // All runs are stored before a pointer to one is taken, because a growing vector may move its
    // elements; likewise the item gets its pointer after the last block. For {{A, B}, {C}} the
    // blocks point at run 0 with count 2 and at run 2 with count 1, and are numbered 1 and 2.
    CallerItem(INT number, SubtitleClock start, SubtitleClock end,
               std::vector<std::vector<const char16_t*>> lines) {
        for (const auto& line : lines)
            for (const char16_t* text : line) runs.push_back(MakeRun(text));
        std::size_t next = 0;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            SubtitleBlock block{};
            block.lineNumber = static_cast<INT>(l + 1);
            block.runs = {runs.data() + next, static_cast<INT>(lines[l].size())};
            next += lines[l].size();
            blocks.push_back(block);
        }
        item.number = number;
        item.start = start;
        item.end = end;
        item.lines = {blocks.data(), static_cast<INT>(blocks.size())};
    }
};

// Saves `items` through an object of the given file name and returns the file's bytes.
std::string SavedBytes(const ScratchFolder& scratch, const std::string& name,
                       const std::vector<const SubtitleItem*>& items) {
    Subtitle subtitle(scratch / name);
    for (const SubtitleItem* item : items) EXPECT_EQ(subtitle->AddItem(item), S_OK);
    EXPECT_EQ(subtitle->Save(), S_OK);
    return ReadFileBytes(scratch / name);
}

// Expects text ending in \r\n and removes those two bytes first, so that the search finds the line
// feed before the last line instead of the one that ends it.
std::string LastLine(const std::string& bytes) {
    const std::string trimmed = bytes.substr(0, bytes.size() - 2);
    return trimmed.substr(trimmed.rfind('\n') + 1);
}

}  // namespace

TEST(SubtitleExport, ExtensionChoosesTheFormat) {
    struct Case {
        const char16_t* path;
        const char* firstLine;  // of a saved file; null: no object
    };
    // Letter case is ignored and only what follows the last dot counts, so "movie.srt.bak" is
    // refused. A name without a dot is taken whole: "srt" is accepted, "movie" is not.
    const Case cases[] = {
        {u"movie.srt", "1\r\n"},
        {u"movie.SRT", "1\r\n"},
        {u"srt", "1\r\n"},
        {u"a.b.ass", "[Script Info]\r\n"},
        {u"clip.Ssa", "[Script Info]\r\n"},
        {u"movie.txt", nullptr},
        {u"movie", nullptr},
        {u"movie.srt.bak", nullptr},
    };
    const CallerItem one(1, Clock(0, 0, 1, 0), Clock(0, 0, 2, 0), {{u"x"}});
    ScratchFolder scratch;
    std::filesystem::current_path(scratch.Path());  // the paths are relative
    for (const Case& c : cases) {
        const std::string name = win::Utf16ToUtf8(c.path);
        // Starts out non-null, so the null check below proves that a failing call clears the
        // pointer.
        void* out = reinterpret_cast<void*>(0x1);
        const HRESULT result = CreateSubTitleDemuxInstance(c.path, &out);
        if (!c.firstLine) {
            EXPECT_EQ(result, E_FAIL) << name;
            EXPECT_EQ(out, nullptr) << name;
            continue;
        }
        ASSERT_EQ(result, S_OK) << name;
        auto* demux = static_cast<ISubTitleDemux*>(out);
        EXPECT_EQ(demux->AddItem(&one.item), S_OK);
        EXPECT_EQ(demux->Save(), S_OK);
        // A count of 0 shows that the export handed over one reference and that AddItem and Save
        // kept none.
        EXPECT_EQ(demux->Release(), 0u);
        EXPECT_EQ(ReadFileBytes(scratch / name).rfind(c.firstLine, 0), 0u) << name;
    }
}

TEST(SubtitleExport, NullArgumentsFail) {
    void* out = nullptr;
    EXPECT_EQ(CreateSubTitleDemuxInstance(nullptr, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CreateSubTitleDemuxInstance(u"a.srt", nullptr), E_FAIL);
}

TEST(SubtitleObject, AnswersItsInterfaceAndIUnknownOnly) {
    ScratchFolder scratch;
    Subtitle subtitle(scratch / "a.srt");
    {
        // The inner block gives this reference back at its end, so that the count of 1 checked
        // further down is exact.
        ComPtr<IUnknown> unknown;
        ASSERT_EQ(subtitle->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
        EXPECT_EQ(static_cast<void*>(unknown.Get()), subtitle.Get());
    }
    void* out = nullptr;
    ASSERT_EQ(subtitle->QueryInterface(IID_ISubTitleDemux, &out), S_OK);
    EXPECT_EQ(out, subtitle.Get());
    EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 1u);
    // `out` still holds the address from the successful query, so finding null afterwards shows
    // that the failing query cleared it.
    EXPECT_EQ(subtitle->QueryInterface(MakeGuid("409B00A7-21ED-49A6-95B9-8CE25F946472"), &out),
              E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(subtitle->QueryInterface(IID_ISubTitleDemux, nullptr), E_FAIL);
}

TEST(SubtitleObject, GetItemAndRemoveItemCheckTheIndex) {
    ScratchFolder scratch;
    Subtitle subtitle(scratch / "a.srt");
    const CallerItem a(1, {}, {}, {{u"a"}}), b(2, {}, {}, {{u"b"}}), c(3, {}, {}, {{u"c"}});
    for (const CallerItem* item : {&a, &b, &c}) ASSERT_EQ(subtitle->AddItem(&item->item), S_OK);

    SubtitleItem* item = nullptr;
    EXPECT_EQ(subtitle->GetItem(3, &item), E_FAIL);
    EXPECT_EQ(subtitle->GetItem(-1, &item), E_FAIL);
    EXPECT_EQ(subtitle->GetItem(0, nullptr), E_FAIL);
    EXPECT_EQ(subtitle->GetCount(nullptr), E_FAIL);
    ASSERT_EQ(subtitle->GetItem(2, &item), S_OK);
    EXPECT_EQ(item->number, 3);

    // With three items, 3 and -1 lie just outside the valid indexes, and refused removals must
    // leave the list as it was. Removing index 0 then moves b and c down to 0 and 1.
    EXPECT_EQ(subtitle->RemoveItem(3), E_FAIL);
    EXPECT_EQ(subtitle->RemoveItem(-1), E_FAIL);
    EXPECT_EQ(subtitle.Items().size(), 3u);
    ASSERT_EQ(subtitle->RemoveItem(0), S_OK);
    const auto items = subtitle.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].LineTexts(), Texts{"b"});
    EXPECT_EQ(items[1].LineTexts(), Texts{"c"});
}

TEST(SubtitleObject, AddItemStoresAnIndependentCopy) {
    ScratchFolder scratch;
    Subtitle subtitle(scratch / "a.srt");
    CallerItem caller(5, Clock(1, 2, 3, 4), Clock(5, 6, 7, 8), {{u"A", u"B"}, {u"C"}});
    caller.blocks[0].reserved[2] = 9;
    ASSERT_EQ(subtitle->AddItem(&caller.item), S_OK);
    // Changes the caller's data at each level after the call, so a stored item that still shared
    // an array would differ. After clear(), `caller.item` must not be passed on again.
    caller.runs[0].text[0] = u'Z';
    caller.item.number = 6;
    caller.blocks.clear();

    const auto items = subtitle.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].number, 5);
    EXPECT_EQ(items[0].start, Clock(1, 2, 3, 4));
    EXPECT_EQ(items[0].end, Clock(5, 6, 7, 8));
    EXPECT_EQ(items[0].LineTexts(), (Texts{"A|B", "C"}));
    SubtitleItem* stored = nullptr;
    ASSERT_EQ(subtitle->GetItem(0, &stored), S_OK);
    EXPECT_EQ(stored->lines.items[0].reserved[2], 9);
}

TEST(SubtitleObject, AddItemRefusesMalformedItems) {
    ScratchFolder scratch;
    Subtitle subtitle(scratch / "a.srt");
    CallerItem caller(1, {}, {}, {{u"A"}});
    // These are shallow copies that still share the caller's arrays. Each has one thing wrong, so
    // each refusal has a single cause.
    SubtitleItem formTwo = caller.item;
    formTwo.timeForm = 2;
    SubtitleItem negativeLines = caller.item;
    negativeLines.lines.count = -1;
    SubtitleItem nullLines = caller.item;
    nullLines.lines.items = nullptr;
    SubtitleBlock badBlock = caller.blocks[0];
    badBlock.runs.count = -3;
    SubtitleItem negativeRuns = caller.item;
    negativeRuns.lines.items = &badBlock;
    SubtitleItem hugeLines = caller.item;
    hugeLines.lines.count = INT_MAX;  // refused before the list is read past its one block

    EXPECT_EQ(subtitle->AddItem(nullptr), E_FAIL);
    EXPECT_EQ(subtitle->AddItem(&formTwo), E_FAIL);
    EXPECT_EQ(subtitle->AddItem(&negativeLines), E_FAIL);
    EXPECT_EQ(subtitle->AddItem(&nullLines), E_FAIL);
    EXPECT_EQ(subtitle->AddItem(&negativeRuns), E_FAIL);
    EXPECT_EQ(subtitle->AddItem(&hugeLines), E_OUTOFMEMORY);
    EXPECT_TRUE(subtitle.Items().empty());
}

TEST(SubtitleObject, CopiedTextsAreTerminatedWithinTheirFields) {
    const struct {
        const char* label;
        std::u16string last;  // the units at the end of each full field
        std::string kept;     // what is kept of them
    } cases[] = {
        {"single units", u"yy", "y"},
        {"a surrogate pair across the terminator's place", u"\U0001D11E", ""},
    };
    for (const auto& c : cases) {
        ScratchFolder scratch;
        CallerItem caller(1, Clock(0, 0, 1, 0), Clock(0, 0, 2, 0), {{u"x"}});
        SubtitleRun& run = caller.runs[0];
        std::fill(std::begin(run.text), std::end(run.text), u'y');
        std::fill(std::begin(run.faceName), std::end(run.faceName), u'f');
        // The text field holds 1024 units and the face field 128, both now full with no
        // terminator, whose place is the last unit. "yy" keeps its first y, so 1022 + 1 units
        // remain. A surrogate pair would be cut in half there, so both its units go and 1022
        // remain. `last` has to be two units long.
        std::copy(c.last.begin(), c.last.end(), std::end(run.text) - 2);
        std::copy(c.last.begin(), c.last.end(), std::end(run.faceName) - 2);
        Subtitle subtitle(scratch / "a.srt");
        ASSERT_EQ(subtitle->AddItem(&caller.item), S_OK) << c.label;
        const auto items = subtitle.Items();
        EXPECT_EQ(items[0].lines[0][0].text, std::string(1022, 'y') + c.kept) << c.label;
        EXPECT_EQ(items[0].lines[0][0].face, std::string(126, 'f') + c.kept) << c.label;
    }
}

// Times held in milliseconds are written as clocks.
TEST(SubtitleObject, MillisecondTimesAreWrittenAsClocks) {
    ScratchFolder scratch;
    CallerItem caller(1, {}, {}, {{u"x"}});
    caller.item.timeForm = SUBTITLE_TIME_MILLISECONDS;
    // In this form the first two clock parts are the start and end: 1*3600000 + 2*60000 + 3*1000 +
    // 45 = 3723045. The other two parts, 77 and 88, are not used and are stored as 0.
    caller.item.start = Clock(3723045, 3725990, 77, 88);  // 1:02:03.045 and 1:02:05.990
    Subtitle subtitle(scratch / "a.srt");
    ASSERT_EQ(subtitle->AddItem(&caller.item), S_OK);
    const auto items = subtitle.Items();
    EXPECT_EQ(items[0].timeForm, SUBTITLE_TIME_MILLISECONDS);
    EXPECT_EQ(items[0].start, Clock(3723045, 3725990, 0, 0));
    EXPECT_EQ(items[0].end, Clock(0, 0, 0, 0));

    const std::string srt = SavedBytes(scratch, "b.srt", {&caller.item});
    EXPECT_NE(srt.find("01:02:03,45 --> 01:02:05,990\r\n"), std::string::npos) << srt;
    const std::string ass = SavedBytes(scratch, "c.ass", {&caller.item});
    // SSA fractions are hundredths here, rounded down: 45 / 10 gives 4 and 990 / 10 gives 99.
    // Neither format pads the fraction, hence ",45" above and ".4" here.
    EXPECT_EQ(LastLine(ass), "Dialogue: 0,01:02:03.4,01:02:05.99,Default,,0000,0000,0000,,x{\\r}");
}

TEST(SubtitleObject, TimeTextsPadOnlySingleDigits) {
    struct Case {
        SubtitleClock clock;
        const char* srt;
        const char* ssa;
    };
    // Hours, minutes and seconds from 0 to 9 get a leading zero; larger and negative values are
    // written as they are. The fraction of a clock time goes unpadded and unscaled into both
    // formats, so 120 stays 120 in SSA too.
    const Case cases[] = {
        {Clock(9, 5, 7, 120), "09:05:07,120", "09:05:07.120"},
        {Clock(0, 0, 0, 5), "00:00:00,5", "00:00:00.5"},
        {Clock(10, 59, 10, 0), "10:59:10,0", "10:59:10.0"},
        {Clock(-1, 0, -5, -2), "-1:00:-5,-2", "-1:00:-5.-2"},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const CallerItem caller(1, c.clock, c.clock, {{u"x"}});
        const std::string srt = SavedBytes(scratch, "a.srt", {&caller.item});
        EXPECT_EQ(srt, "1\r\n" + std::string(c.srt) + " --> " + c.srt + "\r\nx\r\n\r\n");
        const std::string ass = SavedBytes(scratch, "a.ass", {&caller.item});
        EXPECT_EQ(LastLine(ass), "Dialogue: 0," + std::string(c.ssa) + "," + c.ssa +
                                     ",Default,,0000,0000,0000,,x{\\r}");
    }
}

// What a caller may put into runs is written so that reading the file back keeps it.
TEST(SubtitleObject, RunTextsWithLineBreaksOrBlanksAreWrittenReadably) {
    ScratchFolder scratch;
    const CallerItem caller(1, Clock(0, 0, 1, 0), Clock(0, 0, 2, 0),
                            {{u"A", u"  ", u"B\r\nC"}, {u""}, {u"D"}});
    const std::string srt = SavedBytes(scratch, "a.srt", {&caller.item});
    // In SRT each run takes a line of its own. The blank run and the empty second line are left
    // out, because an empty line would end the entry when the file is read.
    EXPECT_EQ(srt, "1\r\n00:00:01,0 --> 00:00:02,0\r\nA\r\nB\r\nC\r\nD\r\n\r\n");
    const std::string ass = SavedBytes(scratch, "a.ass", {&caller.item});
    // SSA can hold both: the blank run stays, and the empty line becomes {\r} between two \N. The
    // break inside "B\r\nC" also becomes \N, so three lines go out and four come back.
    EXPECT_EQ(LastLine(ass),
              "Dialogue: 0,00:00:01.0,00:00:02.0,Default,,0000,0000,0000,,A{\\r}  {\\r}B\\NC{\\r}"
              "\\N{\\r}\\ND{\\r}");
    const auto reread = LoadBytes(scratch, "b.ass", ass);
    ASSERT_EQ(reread.size(), 1u);
    EXPECT_EQ(reread[0].LineTexts(), (Texts{"A|  |B", "C", "", "D"}));
}

TEST(SubtitleObject, LoadAppendsEveryTime) {
    ScratchFolder scratch;
    testsupport::WriteFileBytes(scratch / "a.srt", "1\n00:00:01,000 --> 00:00:02,000\nA\n");
    Subtitle subtitle(scratch / "a.srt");
    ASSERT_EQ(subtitle->Load(), S_OK);
    ASSERT_EQ(subtitle->Load(), S_OK);
    const auto items = subtitle.Items();
    ASSERT_EQ(items.size(), 2u);
    // The number comes from the file, not from a running counter as with SSA events, so both
    // copies have 1.
    EXPECT_EQ(items[1].number, 1);
}

TEST(SubtitleObject, FilesThatCannotBeReadOrWrittenFail) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / "folder.srt");
    testsupport::WriteFileBytes(scratch / "huge.srt", "1\n00:00:01,000 --> 00:00:02,000\nA\n\n");
    // 64 << 20 is 67,108,864 bytes, and this is one more. The file begins with a valid entry, so
    // its size alone makes Load fail.
    std::filesystem::resize_file(scratch / "huge.srt", (std::uintmax_t{64} << 20) + 1);  // sparse
    for (const char* name : {"missing.srt", "folder.srt", "huge.srt"}) {
        Subtitle subtitle(scratch / name);
        EXPECT_EQ(subtitle->Load(), E_FAIL) << name;
    }
    const CallerItem caller(1, {}, {}, {{u"x"}});
    // The first path is an existing folder, the second lies in a folder that does not exist.
    // Adding an item still works; only Save reports the failure.
    for (const std::filesystem::path& path : {scratch / "folder.srt", scratch / "no" / "a.srt"}) {
        Subtitle subtitle(path);
        ASSERT_EQ(subtitle->AddItem(&caller.item), S_OK);
        EXPECT_EQ(subtitle->Save(), E_FAIL) << path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "folder.srt"));
    // The full listing would show anything a failed save left behind, and a missing.srt created by
    // loading. Sorting is needed because directory_iterator promises no order.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.srt", "huge.srt"}))
        << "no temporary file is left";
}

TEST(SubtitleObject, SaveReplacesTheFileAndKeepsItsPermissions) {
    ScratchFolder scratch;
    // Longer than the new contents, so a tail left over from it would show in the comparison.
    testsupport::WriteFileBytes(scratch / "a.srt", "old contents that are longer than the new");
    // Mode 0640 differs from what a new file gets under the common umask 022, so losing it on
    // replacement would show.
    std::filesystem::permissions(scratch / "a.srt", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write |
                                                        std::filesystem::perms::group_read);
    const CallerItem caller(1, Clock(0, 0, 1, 0), Clock(0, 0, 2, 0), {{u"new"}});
    EXPECT_EQ(SavedBytes(scratch, "a.srt", {&caller.item}),
              "1\r\n00:00:01,0 --> 00:00:02,0\r\nnew\r\n\r\n");
    EXPECT_EQ(std::filesystem::status(scratch / "a.srt").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

TEST(SubtitleObject, LinesCannotBeReadOrWrittenOutsideLoadAndSave) {
    ScratchFolder scratch;
    Subtitle subtitle(scratch / "a.srt");
    WCHAR buffer[1024];
    // No Load or Save is running here, so neither call has a file to work on and both must return
    // false.
    EXPECT_FALSE(subtitle->ReadLine(buffer));
    EXPECT_FALSE(subtitle->WriteLine(u"text"));
}
