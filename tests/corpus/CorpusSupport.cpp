/*
 * Finds the corpus files, runs reference programs over them and measures how far two decoded
 * pictures differ. RunReference sends a program's output to a file, which ReadWithPython splits
 * into rows of fields. ReadNetpbm turns Netpbm bytes into a Raster of four samples per pixel,
 * scaled so that the file's maximum value becomes 255, and Mirrored and Compare work on such
 * rasters. File lists are built under the path that Folder() returns.
 */
#include "CorpusSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "testsupport/RunProgram.h"

namespace corpus {

std::filesystem::path Folder() {
    const char* configured = std::getenv("QUELLARY_CORPUS");
    // An empty variable counts as unset. The error_code form below keeps is_directory from
    // throwing, and an empty path tells the caller there is no corpus.
    const std::filesystem::path folder = configured && *configured ? configured : CORPUS_FOLDER;
    std::error_code error;
    return std::filesystem::is_directory(folder / "files", error) ? folder
                                                                  : std::filesystem::path();
}

// directory_iterator throws when the folder is absent, so check Folder() first. Its order is
// unspecified; sorting makes runs repeatable.
std::vector<std::filesystem::path> FilesOf(const std::string& kind) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(Folder() / "files" / kind))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool RunReference(const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& output) {
    // EXPECT_FALSE records the failure but goes on, so the return tests program again before
    // running it.
    EXPECT_FALSE(program.empty()) << "a reference reader is missing: run scripts/setup";
    return !program.empty() && testsupport::RunProgram(program, arguments, output) == 0;
}

std::vector<std::vector<std::string>> ReadWithPython(const std::string& kind,
                                                     const testsupport::ScratchFolder& scratch) {
    std::vector<std::string> arguments{CORPUS_READER_SCRIPT, kind};
    for (const auto& path : FilesOf(kind)) arguments.push_back(path.string());
    const auto output = scratch / "python.txt";
    std::vector<std::vector<std::string>> rows;
    if (!RunReference(CORPUS_PYTHON, arguments, output)) return rows;
    std::istringstream lines(testsupport::ReadFileBytes(output));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        rows.emplace_back();
        // An empty field between two tabs is kept, but one after a final tab is dropped: "a\t\tb"
        // has three fields, "a\t" has one.
        for (std::string field; std::getline(fields, field, '\t');) rows.back().push_back(field);
    }
    return rows;
}

namespace {

// The header fields of a Netpbm file, read as words; comments are skipped.
class HeaderWords {
public:
    explicit HeaderWords(const std::string& bytes) : m_bytes(bytes) {}

    std::string Next() {
        std::string word;
        while (m_at < m_bytes.size()) {
            const char c = m_bytes[m_at];
            if (c == '#' && word.empty()) {
                m_at = m_bytes.find('\n', m_at);
                if (m_at == std::string::npos) m_at = m_bytes.size();
                continue;
            }
            // The blank that ends a word is consumed with it. After the last header word
            // Position() is therefore the first sample byte, 11 for "P5 2 1 255\n".
            ++m_at;
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                if (!word.empty()) return word;
                continue;
            }
            word += c;
        }
        return word;
    }
    // A missing or non-numeric word gives 0, which ReadNetpbm refuses.
    int Number() { return std::atoi(Next().c_str()); }
    std::size_t Position() const { return m_at; }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

struct NetpbmHeader {
    int width = 0, height = 0, depth = 0, maxValue = 0;
};

bool ReadHeader(HeaderWords& words, const std::string& magic, NetpbmHeader& header) {
    if (magic == "P5" || magic == "P6") {
        header.depth = magic == "P5" ? 1 : 3;
        header.width = words.Number();
        header.height = words.Number();
        header.maxValue = words.Number();
        return true;
    }
    if (magic != "P7") return false;
    // An empty key means the bytes ran out; fields not seen stay 0 and are refused later. The
    // TUPLTYPE value is read away so that it isn't taken for a key.
    for (std::string key = words.Next(); key != "ENDHDR" && !key.empty(); key = words.Next()) {
        if (key == "TUPLTYPE") words.Next();
        if (key == "WIDTH") header.width = words.Number();
        if (key == "HEIGHT") header.height = words.Number();
        if (key == "DEPTH") header.depth = words.Number();
        if (key == "MAXVAL") header.maxValue = words.Number();
    }
    return true;
}

}  // namespace

std::optional<Raster> ReadNetpbm(const std::string& bytes) {
    HeaderWords words(bytes);
    NetpbmHeader header;
    if (!ReadHeader(words, words.Next(), header)) return std::nullopt;
    if (header.width < 1 || header.height < 1 || header.depth < 1 || header.depth > 4 ||
        header.maxValue < 1 || header.maxValue > 65535)
        return std::nullopt;
    // Two-byte samples have the high byte first: 128 and 0 make 32768, which scales to about 127.5
    // for a maximum of 65535.
    const std::size_t sampleBytes = header.maxValue > 255 ? 2 : 1;
    const std::size_t values = std::size_t{1} * header.width * header.height * header.depth;
    const std::size_t start = words.Position();
    if (bytes.size() < start + values * sampleBytes) return std::nullopt;
    // Starting at 255 leaves alpha opaque for depths 1 and 3, which carry none.
    Raster raster{header.width, header.height,
                  std::vector<double>(4 * std::size_t{1} * header.width * header.height, 255.0)};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data() + start);
    const double scale = 255.0 / header.maxValue;
    // For depths 1 and 2, channel 0 is copied to all three colours, and alpha is channel 1 instead
    // of 3.
    const bool grey = header.depth <= 2;
    for (std::size_t pixel = 0; pixel < values / header.depth; ++pixel) {
        for (int channel = 0; channel < header.depth; ++channel) {
            const std::size_t at = (pixel * header.depth + channel) * sampleBytes;
            const double value =
                (sampleBytes == 2 ? data[at] << 8 | data[at + 1] : data[at]) * scale;
            const bool alpha = channel == (grey ? 1 : 3);
            if (alpha) {
                raster.samples[4 * pixel + 3] = value;
            } else {
                for (int c = grey ? 0 : channel; c <= (grey ? 2 : channel); ++c)
                    raster.samples[4 * pixel + c] = value;
            }
        }
    }
    return raster;
}

// Swaps left and right only: with width 3, pixel 0 of a row takes pixel 2.
Raster Mirrored(const Raster& stored) {
    Raster shown = stored;
    for (int y = 0; y < stored.height; ++y)
        for (int x = 0; x < stored.width; ++x)
            std::copy_n(stored.At(stored.width - 1 - x, y), 4, shown.At(x, y));
    return shown;
}

// Gives the mean absolute difference and the share of samples more than 24 apart. The loop runs
// over the reference's pixels, so ours must hold at least as many.
Difference Compare(const Raster& ours, const Raster& reference, Samples samples) {
    double total = 0;
    std::size_t far = 0, count = 0;
    for (std::size_t pixel = 0; pixel < reference.samples.size() / 4; ++pixel) {
        const double* a = &ours.samples[4 * pixel];
        const double* b = &reference.samples[4 * pixel];
        if (samples == Samples::kWhereOursShows && a[3] < 0.5) continue;
        // Colour under a transparent reference pixel is ignored, leaving just alpha; with kColours
        // the range 3 to 2 is empty and the pixel isn't counted.
        const int first = b[3] < 0.5 ? 3 : 0;
        const int last = samples == Samples::kColours ? 2 : 3;
        for (int c = first; c <= last; ++c) {
            const double difference = std::fabs(a[c] - b[c]);
            total += difference;
            far += difference > 24 ? 1 : 0;
            ++count;
        }
    }
    return count == 0 ? Difference{} : Difference{total / count, static_cast<double>(far) / count};
}

}  // namespace corpus
