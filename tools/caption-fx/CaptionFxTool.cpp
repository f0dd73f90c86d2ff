// caption-fx: lists the effects of a caption plug-in and renders one effect as a contact sheet,
// for reviewing how captions animate.
//
//   caption-fx list <plugin.so>
//   caption-fx render <plugin.so> <effect name> <title.png> <WxH> <ratios...> -o <sheet.png>
//              [--pos X,Y] [--angle DEGREES] [--in PERCENT] [--out PERCENT]
//
// The title picture is drawn as the caption library hands it to effects; --pos is the title's
// centre in percent of the frame from the left and the top (default 50,50), --in and --out the
// entering and leaving shares (default 30 each). The sheet shows one frame per ratio, four to a
// row, in the order given.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ContactSheet.h"
#include "ToolSupport.h"
#include "captionfx/CaptionPlugin.h"
#include "win/codepage.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: caption-fx list <plugin.so>\n"
        "       caption-fx render <plugin.so> <effect name> <title.png> <WxH> "
        "<ratios...> -o <sheet.png>\n"
        "                  [--pos X,Y] [--angle DEGREES] [--in PERCENT] [--out PERCENT]\n");
    return 2;
}

bool OpenPlugin(const char* path, CCaptionPlugin& plugin) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (!error && plugin.Open(absolute.string())) return true;
    std::fprintf(stderr, "caption-fx: %s\n",
                 error ? error.message().c_str() : plugin.Error().c_str());
    return false;
}

std::string NameOf(const CaptionEffectInfo& record) {
    return win::Utf16ToUtf8(
        std::u16string(record.Name, std::char_traits<char16_t>::length(record.Name)));
}

int List(const char* path) {
    CCaptionPlugin plugin;
    if (!OpenPlugin(path, plugin)) return 1;
    std::printf("%s: %s, %zu effects\n", path, plugin.Type(), plugin.Records().size());
    std::printf("index  id  flag  name\n");
    for (std::size_t i = 0; i < plugin.Records().size(); ++i) {
        const CaptionEffectInfo& record = plugin.Records()[i];
        std::printf("%5zu %3u %5u  %s\n", i, record.EffectID, record.Flag, NameOf(record).c_str());
    }
    return 0;
}

struct RenderRequest {
    const char* plugin = nullptr;
    const char* effect = nullptr;
    const char* title = nullptr;
    const char* output = nullptr;
    SheetLayout layout;
    EffectParam param{50, 50, 0, 0, 0.0, 30.0, 30.0};
    std::vector<double> ratios;
};

bool ParseRender(int argc, char** argv, RenderRequest& request) {
    if (argc < 7) return false;
    request.plugin = argv[2];
    request.effect = argv[3];
    request.title = argv[4];
    SheetLayout& layout = request.layout;
    if (!toolsupport::ParsePair(argv[5], 'x', layout.frameWidth, layout.frameHeight) ||
        layout.frameWidth < 1 || layout.frameHeight < 1 || layout.frameWidth > 8192 ||
        layout.frameHeight > 8192)
        return false;
    for (int i = 6; i < argc; ++i) {
        const std::string_view option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "-o" && hasValue) {
            request.output = argv[++i];
        } else if (option == "--pos" && hasValue) {
            if (!toolsupport::ParsePair(argv[++i], ',', request.param.ImagePosX,
                                        request.param.ImagePosY))
                return false;
        } else if (option == "--angle" && hasValue) {
            if (!toolsupport::ParseNumber(argv[++i], request.param.ImageAngle)) return false;
        } else if (option == "--in" && hasValue) {
            if (!toolsupport::ParseNumber(argv[++i], request.param.EffectIn)) return false;
        } else if (option == "--out" && hasValue) {
            if (!toolsupport::ParseNumber(argv[++i], request.param.EffectOut)) return false;
        } else {
            double ratio = 0;
            if (!toolsupport::ParseNumber(option, ratio) || !(ratio >= 0 && ratio <= 1))
                return false;
            request.ratios.push_back(ratio);
        }
    }
    return request.output && !request.ratios.empty() && request.ratios.size() <= 64;
}

// The picture file as a title: its rows top-down, as the caption library hands titles over.
OwnedPicture LoadTitle(const char* path) {
    OwnedPicture loaded(PixCreate());
    if (!loaded || !PixLoad(loaded.get(), win::Utf8ToUtf16(path).c_str())) return nullptr;
    return OwnedPicture(PixFlip(loaded.get(), 1));
}

int Render(int argc, char** argv) {
    RenderRequest request;
    if (!ParseRender(argc, argv, request)) return Usage();
    CCaptionPlugin plugin;
    if (!OpenPlugin(request.plugin, plugin)) return 1;
    const CaptionEffectInfo* effect = plugin.Find(win::Utf8ToUtf16(request.effect));
    if (!effect) {
        std::fprintf(stderr, "caption-fx: %s has no effect named \"%s\"\n", request.plugin,
                     request.effect);
        return 1;
    }
    const OwnedPicture title = LoadTitle(request.title);
    if (!title) {
        std::fprintf(stderr, "caption-fx: cannot read the picture %s\n", request.title);
        return 1;
    }
    const OwnedPicture sheet =
        RenderContactSheet(*effect, title.get(), request.layout, request.param, request.ratios);
    if (!sheet || !PixSave(sheet.get(), win::Utf8ToUtf16(request.output).c_str())) {
        std::fprintf(stderr, "caption-fx: cannot write %s\n", request.output);
        return 1;
    }
    for (std::size_t i = 0; i < request.ratios.size(); ++i) {
        const SheetCell cell = CellOf(request.layout, static_cast<INT>(i));
        std::printf("ratio %.4f at (%d, %d)\n", request.ratios[i], cell.x, cell.y);
    }
    std::printf("%s: \"%s\", %zu frames of %dx%d\n", request.output, request.effect,
                request.ratios.size(), request.layout.frameWidth, request.layout.frameHeight);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return List(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0) return Render(argc, argv);
    return Usage();
}
