// morphis-tool: lets a reviewer see the transition catalogue and what a transition draws.
//
//   morphis-tool list
//       index, ID, type, name and the two parameters of every transition.
//   morphis-tool render <ID> <a.png> <b.png> <total> <positions...> -o <sheet.png>
//       draws the frames at the given positions of <total> from picture A to picture B, side by
//       side (four to a row, left to right, top to bottom) into one PNG sheet. Picture B is
//       fitted into picture A's size.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PngFile.h"
#include "morphis/Morphis.h"
#include "transitionkit/Blend.h"
#include "transitionkit/Panel.h"
#include "win/codepage.h"

namespace {

using morphistool::Bitmap;

constexpr std::int32_t kSheetColumns = 4;
// The gap lies between frames only, with none at the outer edges, so four frames 100 pixels wide
// need 4 * 108 - 8 = 424 pixels.
constexpr std::int32_t kSheetGap = 8;
// Opaque dark grey; it shows in the gaps and in the unused cells of a last row that is not full.
constexpr std::uint32_t kSheetBackground = 0xFF202020u;

// Handed to InitMorphis as its log callback. It writes to stderr, so log lines do not mix with the
// table or the frame lines on stdout.
std::int32_t PrintLogLine(const char16_t* line) {
    std::fprintf(stderr, "morphis: %s\n", win::Utf16ToUtf8(line).c_str());
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: morphis-tool list\n"
                 "       morphis-tool render <ID> <a.png> <b.png> <total> <positions...> -o "
                 "<sheet.png>\n");
    return 2;
}

// True only when the whole text is one number that fits Number. "12x" fails because parsing stops
// before the end, and an empty text, a leading "+" or space, or an overflowing value fails too, as
// does "-1" for an unsigned Number. On a parse error `value` keeps what it held.
template <class Number>
bool ParseNumber(const char* text, Number& value) {
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc{} && result.ptr == end;
}

// Each type owns kTransitionIdsPerModule consecutive IDs from its base ID, and the type whose
// range holds `id` gives the name; "-" when no range does.
std::string TypeNameOf(std::int32_t id) {
    for (std::int32_t type = 0; type < GetTransitionTypeCount(); ++type) {
        // The unsigned cast lets one comparison reject both sides of the range: with base 10, ID 5
        // gives -5, which becomes 4294967291 and is far past the range.
        const auto offset = static_cast<std::uint32_t>(id - GetTransitionTypeBaseID(type));
        if (offset >= static_cast<std::uint32_t>(kTransitionIdsPerModule)) continue;
        char16_t name[kTransitionNameLength];
        GetTransitionTypeName(type, name, kTransitionNameLength);
        return win::Utf16ToUtf8(name);
    }
    return "-";
}

int List() {
    std::printf("index\tID\ttype\tname\tparam1\tparam2\n");
    for (std::int32_t index = 0; index < GetTransitionCount(); ++index) {
        char16_t name[kTransitionNameLength];
        GetTransitionNameByIndex(index, name, kTransitionNameLength);
        std::int32_t param1 = 0, param2 = 0;
        GetTransitionParameterByIndex(index, &param1, &param2);
        const std::int32_t id = GetTransitionID(index);
        std::printf("%d\t%d\t%s\t%s\t%d\t%d\n", index, id, TypeNameOf(id).c_str(),
                    win::Utf16ToUtf8(name).c_str(), param1, param2);
    }
    return 0;
}

// Borrows the bitmap's pixels without copying them, so the bitmap must outlive the descriptor and
// its vector must not be reallocated. The row pitch is in bytes, hence width * 4.
TransitionImage DescriptorOf(Bitmap& bitmap) {
    return {bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.width * 4, 0, 0};
}

// Borrows the pixels as DescriptorOf does, but as a byte pointer for the transitionkit drawing
// calls.
transitionkit::Picture PictureOf(Bitmap& bitmap) {
    return {reinterpret_cast<std::uint8_t*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
            bitmap.width * 4};
}

// `source` scaled to fit a width x height frame, centred on black.
Bitmap Fitted(Bitmap& source, std::int32_t width, std::int32_t height) {
    if (source.width == width && source.height == height) return source;
    Bitmap fitted{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    // The new vector holds zeros, which have no alpha; this makes the bars beside the picture
    // opaque black.
    transitionkit::FillRow(fitted.pixels.data(), 0xFF000000u, width * height);
    // The smaller ratio keeps the whole picture inside the frame: 200 x 100 into 100 x 100 gives
    // min(0.5, 1) = 0.5, so 100 x 50 with `half` = 50.
    const double scale = std::min(double(width) / source.width, double(height) / source.height);
    const auto half = static_cast<float>(source.width * scale / 2);
    const transitionkit::Picture picture = PictureOf(source);
    transitionkit::Panel panel{&picture,
                               0,
                               static_cast<float>(source.width),
                               -half,
                               0,
                               half,
                               0,
                               static_cast<float>(source.height * scale),
                               transitionkit::kWeightOne};
    transitionkit::DrawPanel(PictureOf(fitted), panel, static_cast<float>(width));
    return fitted;
}

// Checks all arguments before any picture is read. The minimum of 9 counts the program name and
// "render" and guarantees at least one position, which keeps `columns` below from being zero.
int Render(int argc, char** argv) {
    // render <ID> <a.png> <b.png> <total> <positions...> -o <sheet.png>
    if (argc < 9 || std::strcmp(argv[argc - 2], "-o") != 0) return Usage();
    TransitionParam param{};
    std::uint32_t total = 0;
    if (!ParseNumber(argv[2], param.id) || !ParseNumber(argv[5], total)) return Usage();
    std::vector<std::uint32_t> positions;
    for (int i = 6; i < argc - 2; ++i) {
        std::uint32_t position = 0;
        if (!ParseNumber(argv[i], position)) return Usage();
        positions.push_back(position);
    }
    // The catalogue gives parameters by index, not by ID, so the ID is first turned into its
    // index; -1 means it is not in the catalogue.
    const std::int32_t index = [&] {
        for (std::int32_t i = 0; i < GetTransitionCount(); ++i) {
            if (GetTransitionID(i) == param.id) return i;
        }
        return -1;
    }();
    if (index < 0) {
        std::fprintf(stderr, "morphis-tool: no transition has ID %d (see morphis-tool list)\n",
                     param.id);
        return 1;
    }
    GetTransitionParameterByIndex(index, &param.param1, &param.param2);

    Bitmap a, b;
    std::string error;
    if (!morphistool::ReadPng(argv[3], a, error) || !morphistool::ReadPng(argv[4], b, error)) {
        std::fprintf(stderr, "morphis-tool: %s\n", error.c_str());
        return 1;
    }
    // From here A, B and the output frame share one size.
    b = Fitted(b, a.width, a.height);

    const auto count = static_cast<std::int32_t>(positions.size());
    const std::int32_t columns = std::min(count, kSheetColumns);
    // Rounds up: 5 positions give 4 columns and (5 + 3) / 4 = 2 rows, while 3 positions give 3
    // columns and one row.
    const std::int32_t rows = (count + columns - 1) / columns;
    // Computed in 64 bits so that many rows cannot overflow before the limits are checked; the
    // last subtraction drops the gap after the final column.
    const std::int64_t sheetWidth = std::int64_t(columns) * (a.width + kSheetGap) - kSheetGap;
    const std::int64_t sheetHeight = std::int64_t(rows) * (a.height + kSheetGap) - kSheetGap;
    if (sheetWidth > morphistool::kMaxSide || sheetHeight > morphistool::kMaxSide ||
        sheetWidth * sheetHeight > std::int64_t(morphistool::kMaxPixels)) {
        std::fprintf(stderr, "morphis-tool: the sheet would be too large; use smaller pictures\n");
        return 1;
    }
    Bitmap sheet{
        static_cast<std::int32_t>(sheetWidth), static_cast<std::int32_t>(sheetHeight),
        std::vector<std::uint32_t>(std::size_t(sheetWidth) * sheetHeight, kSheetBackground)};
    Bitmap frame{a.width, a.height, std::vector<std::uint32_t>(a.pixels.size())};
    // These point into the pixels of a, b and frame, so none of the three may be reassigned or
    // resized during the loop. The one frame is drawn anew for each position.
    const TransitionFrames frames{DescriptorOf(a), DescriptorOf(b), DescriptorOf(frame)};
    for (std::int32_t i = 0; i < count; ++i) {
        // A result of 0 ends the command before the sheet is written, so no partly filled sheet is
        // saved.
        if (CalcTransitionEffect(&frames, &param, positions[i], total) == 0) {
            std::fprintf(stderr, "morphis-tool: transition %d drew nothing at %u of %u\n", param.id,
                         positions[i], total);
            return 1;
        }
        // Frame 5 in a four-column sheet goes to column 1, row 1.
        const std::int32_t left = (i % columns) * (a.width + kSheetGap);
        const std::int32_t top = (i / columns) * (a.height + kSheetGap);
        for (std::int32_t y = 0; y < a.height; ++y) {
            transitionkit::CopyRow(sheet.Row(top + y) + left, frame.Row(y), a.width);
        }
        std::printf("frame %d: position %u of %u\n", i, positions[i], total);
    }
    if (!morphistool::WritePng(argv[argc - 1], sheet, error)) {
        std::fprintf(stderr, "morphis-tool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Both commands need the started manager, so their results are collected in `result` and
// DeInitMorphis runs before the return. The exit status is 2 for wrong usage and 1 for a failure.
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    if (InitMorphis(&PrintLogLine) == 0) {
        std::fprintf(stderr, "morphis-tool: the transition manager could not start\n");
        return 1;
    }
    int result = 2;
    if (std::strcmp(argv[1], "list") == 0 && argc == 2) {
        result = List();
    } else if (std::strcmp(argv[1], "render") == 0) {
        result = Render(argc, argv);
    } else {
        result = Usage();
    }
    DeInitMorphis();
    return result;
}
