// Helpers of the subtitle tests: files written into a scratch folder, objects made through the
// library's export, and items copied into plain values that compare and print well.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/com/ComPtr.h"
#include "lyricon/SubTitleDemux.h"
#include "testsupport/ScratchFolder.h"
#include "win/codepage.h"

namespace subtitletest {

struct RunValue {
    std::string text;
    std::string face;
    INT colour = 0;
    INT size = 0;
    UINT flags = 0;
};

struct ItemValue {
    INT number = 0;
    INT timeForm = 0;
    SubtitleClock start{};
    SubtitleClock end{};
    std::vector<INT> lineNumbers;
    std::vector<std::vector<RunValue>> lines;

    // The run texts, one string per line with the runs joined by '|'.
    std::vector<std::string> LineTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : lines) {
            std::string text;
            for (std::size_t i = 0; i < line.size(); ++i) text += (i ? "|" : "") + line[i].text;
            texts.push_back(text);
        }
        return texts;
    }
};

inline std::string Utf8(const WCHAR* text) {
    return win::Utf16ToUtf8(text);
}

inline ItemValue ToValue(const SubtitleItem& item) {
    ItemValue value;
    value.number = item.number;
    value.timeForm = item.timeForm;
    value.start = item.start;
    value.end = item.end;
    for (INT l = 0; l < item.lines.count; ++l) {
        const SubtitleBlock& block = item.lines.items[l];
        value.lineNumbers.push_back(block.lineNumber);
        std::vector<RunValue> runs;
        for (INT r = 0; r < block.runs.count; ++r) {
            const SubtitleRun& run = block.runs.items[r];
            runs.push_back(
                {Utf8(run.text), Utf8(run.faceName), run.colour, run.size, run.styleFlags});
        }
        value.lines.push_back(runs);
    }
    return value;
}

// A subtitle object for `path`, made through the export.
class Subtitle {
public:
    explicit Subtitle(const std::filesystem::path& path) {
        const std::u16string wide = win::Utf8ToUtf16(path.string());
        EXPECT_EQ(CreateSubTitleDemuxInstance(wide.c_str(), m_demux.PutVoid()), S_OK) << path;
    }

    ISubTitleDemux* operator->() const { return m_demux.Get(); }
    ISubTitleDemux* Get() const { return m_demux.Get(); }

    std::vector<ItemValue> Items() const {
        std::vector<ItemValue> items;
        INT count = 0;
        EXPECT_EQ(m_demux->GetCount(&count), S_OK);
        for (INT i = 0; i < count; ++i) {
            SubtitleItem* item = nullptr;
            EXPECT_EQ(m_demux->GetItem(i, &item), S_OK);
            items.push_back(ToValue(*item));
        }
        return items;
    }

private:
    ComPtr<ISubTitleDemux> m_demux;
};

// Writes `bytes` as a file named `name` and loads it; the items read.
inline std::vector<ItemValue> LoadBytes(const testsupport::ScratchFolder& scratch,
                                        const std::string& name, const std::string& bytes) {
    testsupport::WriteFileBytes(scratch / name, bytes);
    Subtitle subtitle(scratch / name);
    EXPECT_EQ(subtitle->Load(), S_OK);
    return subtitle.Items();
}

// UTF-16 little-endian bytes with a byte-order mark.
inline std::string Utf16LeFile(const std::string& utf8) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : win::Utf8ToUtf16(utf8)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Routes the trace lines of this process into a scratch file; each test runs in its own process.
class TraceCapture {
public:
    TraceCapture() { setenv("QUELLARY_TRACE", (m_scratch / "trace.txt").c_str(), 1); }
    std::string Text() const { return testsupport::ReadFileBytes(m_scratch / "trace.txt"); }

private:
    testsupport::ScratchFolder m_scratch;
};

inline SubtitleClock Clock(INT hours, INT minutes, INT seconds, INT fraction) {
    return {hours, minutes, seconds, fraction};
}

}  // namespace subtitletest

inline bool operator==(const SubtitleClock& a, const SubtitleClock& b) {
    return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds &&
           a.fraction == b.fraction;
}

inline std::ostream& operator<<(std::ostream& out, const SubtitleClock& clock) {
    return out << clock.hours << ':' << clock.minutes << ':' << clock.seconds << '/'
               << clock.fraction;
}
