/*
 * Prepares real font files for the tests and offers small builders for records and pictures. A
 * global gtest environment fills a scratch folder before the first test runs, then publishes its
 * path twice: in the environment variable for the font library, and in a static string that
 * FixtureFontFolder returns. That string is empty until SetUp has run, so it must not be read
 * during static initialisation.
 */
#include "TestFonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "testsupport/FontFiles.h"
#include "testsupport/ScratchFolder.h"

namespace glyphostest {
namespace {

using namespace testsupport;

class FontFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_folder = std::make_unique<ScratchFolder>();
        const ScratchFolder& folder = *m_folder;
        for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"}) {
            const std::string name = std::string("LiberationSans-") + style + ".ttf";
            std::filesystem::copy_file(kLiberationFolder / name, folder / name);
        }
        std::filesystem::copy_file(kDejaVuSans, folder / "DejaVuSans.ttf");
        std::filesystem::copy_file(kWenQuanYiMicroHei, folder / "wqy-microhei.ttc");
        const std::string sans = ReadFileBytes(kLiberationSansRegular);
        // The same bytes as the regular style under another file name, so one face is present
        // twice.
        WriteFileBytes(folder / "ZCopy-LiberationSans.ttf", sans);
        WriteFileBytes(folder / "CAPS.TTF", WithFullName(sans, u"Liberation Caps"));
        WriteFileBytes(folder / "Symbol.ttf",
                       WithMapEndingBefore(WithFullName(sans, u"Liberation Symb"), u'z'));
        WriteFileBytes(folder / "hidden.txt",
                       WithFullName(ReadFileBytes(kDejaVuSans), u"Hidden Sans"));
        WriteFileBytes(folder / "broken.ttf", "no font in here");
        setenv("QUELLARY_FONT_DIR", folder.Path().c_str(), 1);
        s_path = folder.Path().string();
    }
    void TearDown() override { m_folder.reset(); }

    static std::string s_path;

private:
    std::unique_ptr<ScratchFolder> m_folder;
};

std::string FontFolderEnvironment::s_path;

// Registration happens while statics are initialised, ahead of RUN_ALL_TESTS. gtest takes
// ownership of the environment and deletes it, so it must come from new and must not be deleted
// here.
[[maybe_unused]] const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FontFolderEnvironment);

}  // namespace

std::string FixtureFontFolder() {
    return FontFolderEnvironment::s_path;
}

TitleFont Font(const char16_t* name, INT size, INT bold, INT italic) {
    TitleFont font{};
    font.Size = size;
    font.Bold = bold;
    font.Italic = italic;
    // Stops after 31 characters; the elements not written keep the zeros from font{}.
    for (int i = 0; name[i] && i < 31; ++i) font.FontName[i] = name[i];
    return font;
}

// Steps row strides and then 4 bytes per pixel: column 2 of row 1 lies one stride plus 8 bytes in.
// Nothing checks the range, so callers must stay inside the picture.
BYTE* PixelAt(PixImage* image, INT column, INT row) {
    return PixBits(image) + static_cast<std::ptrdiff_t>(row) * PixStride(image) + 4 * column;
}

// The caller owns the picture and must release it with PixFree.
PixImage* MakePicture(INT width, INT height) {
    PixImage* image = PixCreate();
    PixSetSize(image, width, height, 32);
    return image;
}

}  // namespace glyphostest
