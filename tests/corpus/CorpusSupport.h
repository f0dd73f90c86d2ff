// What the corpus tests share: where the corpus lies, its files of one kind, the independent
// readers they run (programs of Debian and Python's parsers), and the pictures those give.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/ScratchFolder.h"

namespace corpus {

// The corpus folder: the environment variable QUELLARY_CORPUS, else the folder the build was
// configured with; empty when it holds no files/ folder.
std::filesystem::path Folder();

// The files of one kind (files/<kind>/), sorted by name.
std::vector<std::filesystem::path> FilesOf(const std::string& kind);

// Skips the test, saying why, when the corpus is absent.
#define SKIP_WITHOUT_CORPUS()                                                           \
    if (::corpus::Folder().empty())                                                     \
    GTEST_SKIP() << "no corpus at $QUELLARY_CORPUS or the configured QUELLARY_CORPUS (" \
                 << CORPUS_FOLDER                                                       \
                 << "): the corpus tests need ../shared/corpus beside the project"

// Runs a reference program (its path as configured; the test fails when it is missing) with its
// standard output into `output`; true when it exited with 0.
bool RunReference(const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& output);

// The reference reader script's lines for the files of one kind (see reference_reader.py), each
// split at its tabs; empty when Python fails.
std::vector<std::vector<std::string>> ReadWithPython(const std::string& kind,
                                                     const testsupport::ScratchFolder& scratch);

// A picture as a reference reader gives it: width x height pixels of R, G, B, A, each 0 to 255
// (fractions where the reader gave more than 8 bits), row 0 at the top.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<double> samples;

    double* At(int x, int y) { return &samples[4 * (static_cast<std::size_t>(y) * width + x)]; }
    const double* At(int x, int y) const {
        return &samples[4 * (static_cast<std::size_t>(y) * width + x)];
    }
};

// A Netpbm file (P5, P6 or P7 with 1 to 4 channels, up to 16 bits) as a raster.
std::optional<Raster> ReadNetpbm(const std::string& bytes);

// The raster mirrored left to right, as a viewer shows a photo of EXIF orientation 2.
Raster Mirrored(const Raster& stored);

// How far two pictures of the same size lie apart: the mean difference of their samples, and
// the share of samples more than 24 levels apart. Colours of pixels that are fully transparent
// in `reference` are not compared (readers leave what they like there).
struct Difference {
    double mean = 0;
    double farShare = 0;
};
// Which samples are compared: all, the colours alone (where a reader ignores alpha), or only the
// pixels `ours` shows (where the other reader paints what ours leaves transparent).
enum class Samples { kAll, kColours, kWhereOursShows };
Difference Compare(const Raster& ours, const Raster& reference, Samples samples = Samples::kAll);

}  // namespace corpus
