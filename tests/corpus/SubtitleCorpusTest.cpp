// Every subtitle file of the corpus loads, saves and reloads to the same items. An SRT file gives
// as many items as it has timing lines, and its first line of text reads as Python reads it in
// the file's code page (named by the file, or by its byte-order mark); where uchardet cannot tell
// an 8-bit file's code page, the file reads as Windows-1252.
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

#include "CorpusSupport.h"
#include "SubtitleTestSupport.h"

using subtitletest::ItemValue;
using subtitletest::Subtitle;

namespace {

// 8-bit files whose code page Debian 12's uchardet 0.0.7 cannot tell from their short letter
// tables (no running text): read as Windows-1252, as before.
const std::set<std::string> kCodePageUnknown = {
    "juvo-windows-1250.srt", "juvo-windows-1251.srt", "juvo-windows-1253.srt",
    "juvo-windows-1254.srt", "juvo-windows-1257.srt", "juvo-windows-1258.srt",
    "juvo-windows-874.srt",
};
// Files uchardet takes for another code page, and which.
const std::map<std::string, std::string> kCodePageMistaken = {
    {"juvo-windows-1255.srt", "Hebrew taken for ISO-8859-7 (Greek)"},
};

// Files that hold no item, and why.
const std::map<std::string, std::string> kEmpty = {
    {"pysrt-invalid.srt", "no timing line"},
    {"pysubs2-subtitle_with_attached_fonts_no_events.ass", "an [Events] section without events"},
};

struct SrtReference {
    int entries = 0;
    std::string firstLine;        // in the file's own code page
    std::string firstLineAs1252;  // read as Windows-1252
};

std::map<std::string, SrtReference> ReadSrtWithPython(const testsupport::ScratchFolder& scratch) {
    std::map<std::string, SrtReference> references;
    for (std::vector<std::string>& fields : corpus::ReadWithPython("srt", scratch)) {
        fields.resize(4);
        references[fields[0]] = {std::atoi(fields[1].c_str()), fields[2], fields[3]};
    }
    return references;
}

// Items compare without their numbers (SSA events are numbered across files), and with the
// runs' styles where the format keeps them: the SSA writer writes its one fixed style, so an
// SSA file's items come back with their times and texts.
bool SameItem(const ItemValue& a, const ItemValue& b, bool withStyles) {
    if (a.timeForm != b.timeForm || !(a.start == b.start) || !(a.end == b.end) ||
        a.lineNumbers != b.lineNumbers || a.lines.size() != b.lines.size())
        return false;
    for (std::size_t l = 0; l < a.lines.size(); ++l) {
        if (a.lines[l].size() != b.lines[l].size()) return false;
        for (std::size_t r = 0; r < a.lines[l].size(); ++r) {
            const auto& x = a.lines[l][r];
            const auto& y = b.lines[l][r];
            if (x.text != y.text) return false;
            if (withStyles && (x.face != y.face || x.colour != y.colour || x.size != y.size ||
                               x.flags != y.flags))
                return false;
        }
    }
    return true;
}

// Loads the file, copies its items into a new file of the same kind in the scratch folder, saves
// and reloads that: the items must come back the same. Answers the items first loaded.
std::vector<ItemValue> ExpectRoundTrip(const std::filesystem::path& path,
                                       const testsupport::ScratchFolder& scratch) {
    const std::string name = path.filename().string();
    Subtitle original(path);
    EXPECT_EQ(original->Load(), S_OK) << name;
    const std::vector<ItemValue> items = original.Items();
    const auto copyPath = scratch / ("copy" + path.extension().string());
    std::filesystem::remove(copyPath);
    {
        Subtitle copy(copyPath);
        for (INT i = 0; i < static_cast<INT>(items.size()); ++i) {
            SubtitleItem* item = nullptr;
            EXPECT_EQ(original->GetItem(i, &item), S_OK) << name;
            EXPECT_EQ(copy->AddItem(item), S_OK) << name;
        }
        EXPECT_EQ(copy->Save(), S_OK) << name;
    }
    Subtitle reloaded(copyPath);
    EXPECT_EQ(reloaded->Load(), S_OK) << name;
    const std::vector<ItemValue> again = reloaded.Items();
    EXPECT_EQ(again.size(), items.size()) << name;
    for (std::size_t i = 0; i < std::min(items.size(), again.size()); ++i)
        EXPECT_TRUE(SameItem(items[i], again[i], path.extension() == ".srt"))
            << name << " item " << i << ": " << ::testing::PrintToString(items[i].LineTexts())
            << " came back as " << ::testing::PrintToString(again[i].LineTexts());
    return items;
}

void ExpectItems(const std::string& name, const std::vector<ItemValue>& items) {
    if (const auto empty = kEmpty.find(name); empty != kEmpty.end()) {
        std::cout << name << ": no items (" << empty->second << ")\n";
        EXPECT_TRUE(items.empty()) << name;
        return;
    }
    std::cout << name << ": " << items.size() << " items\n";
    EXPECT_FALSE(items.empty()) << name;
}

}  // namespace

TEST(SubtitleCorpus, SrtFilesKeepEveryEntryAndReadInTheirCodePage) {
    SKIP_WITHOUT_CORPUS();
    testsupport::ScratchFolder scratch;
    const std::map<std::string, SrtReference> references = ReadSrtWithPython(scratch);
    ASSERT_FALSE(references.empty()) << "Python's reading of the SRT files failed";
    for (const auto& path : corpus::FilesOf("srt")) {
        const std::string name = path.filename().string();
        const std::vector<ItemValue> items = ExpectRoundTrip(path, scratch);
        ExpectItems(name, items);
        const SrtReference& reference = references.at(name);
        EXPECT_EQ(static_cast<int>(items.size()), reference.entries) << name;
        if (items.empty() || items[0].lines.empty()) continue;
        const std::string first = items[0].LineTexts()[0];
        if (const auto mistaken = kCodePageMistaken.find(name);
            mistaken != kCodePageMistaken.end()) {
            std::cout << name << ": code page mistaken (" << mistaken->second << ")\n";
            EXPECT_NE(first, reference.firstLine) << name;
        } else if (kCodePageUnknown.contains(name)) {
            std::cout << name << ": code page unknown, read as Windows-1252\n";
            EXPECT_EQ(first, reference.firstLineAs1252) << name;
        } else {
            EXPECT_EQ(first, reference.firstLine) << name;
        }
    }
}

TEST(SubtitleCorpus, SsaAndAssFilesSaveAndReloadToTheSameItems) {
    SKIP_WITHOUT_CORPUS();
    testsupport::ScratchFolder scratch;
    for (const auto& path : corpus::FilesOf("ass")) {
        const std::string name = path.filename().string();
        ExpectItems(name, ExpectRoundTrip(path, scratch));
    }
}
