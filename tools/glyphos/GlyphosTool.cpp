// glyphos-tool: lists the fonts titles can use and renders a title to a picture file, for
// reviewers who want to see how captions will look.
//
//   glyphos-tool fonts [--dir D]
//   glyphos-tool render --text T --font F --size S [--border N] [--shadow D,DIR] -o out.png
//
// --dir names a font folder instead of the system's fonts (as QUELLARY_FONT_DIR does). In the
// text, "\n" starts a new line. The border is white, the fill the titles' default red, the shadow
// dark grey blurred by 3 pixels, D pixels away in direction DIR (0 up, clockwise to 7 up-left).
// The picture keeps the title's transparency.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/com/ComPtr.h"
#include "glyphos/Glyphos.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: glyphos-tool fonts [--dir D]\n"
                 "       glyphos-tool render --text T --font F --size S [--border N] "
                 "[--shadow D,DIR] -o out.png\n");
    return 2;
}

bool ParseInt(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || parsed < low || parsed > high) return false;
    *value = static_cast<int>(parsed);
    return *end == 0 || *end == ',';
}

std::u16string TitleText(const std::string& argument) {
    std::string text;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] == '\\' && i + 1 < argument.size() && argument[i + 1] == 'n') {
            text += '\n';
            ++i;
        } else {
            text += argument[i];
        }
    }
    return win::Utf8ToUtf16(text);
}

int ListFonts(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[2], "--dir") == 0)
        setenv("QUELLARY_FONT_DIR", argv[3], 1);
    else if (argc != 2)
        return Usage();
    ComPtr<IFontLibrary> library;
    if (GetFontLibrary(library.Put()) != S_OK) {
        std::fprintf(stderr, "glyphos-tool: the font library cannot start\n");
        return 1;
    }
    for (INT i = 0; i < library->GetFontCount(); ++i) {
        WCHAR name[128];
        if (library->GetFontName(i, name)) std::printf("%s\n", win::Utf16ToUtf8(name).c_str());
    }
    return 0;
}

struct RenderRequest {
    std::u16string text;
    std::u16string font;
    int size = 0;
    int border = 0;
    int shadowDistance = 0;
    int shadowDirection = 3;
    bool shadow = false;
    std::string output;
};

bool ParseRender(int argc, char** argv, RenderRequest* request) {
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--text") {
            request->text = TitleText(value);
        } else if (option == "--font") {
            request->font = win::Utf8ToUtf16(value);
        } else if (option == "--size") {
            if (!ParseInt(value, 1, 2048, &request->size)) return false;
        } else if (option == "--border") {
            if (!ParseInt(value, 0, 1024, &request->border)) return false;
        } else if (option == "--shadow") {
            const char* comma = std::strchr(value, ',');
            if (!comma || !ParseInt(value, 0, 65535, &request->shadowDistance) ||
                !ParseInt(comma + 1, 0, 7, &request->shadowDirection))
                return false;
            request->shadow = true;
        } else if (option == "-o") {
            request->output = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 0 && !request->text.empty() && !request->font.empty() && request->size > 0 &&
           !request->output.empty() && request->font.size() < 32;
}

bool StyleTitle(ITitle* title, const RenderRequest& request) {
    TitleFont font{};
    font.Size = request.size;
    request.font.copy(font.FontName, request.font.size());
    if (!title->SetText(request.text.c_str()) || !title->SetFont(&font)) {
        std::fprintf(stderr, "glyphos-tool: the font list has no face \"%s\"\n",
                     win::Utf16ToUtf8(request.font).c_str());
        return false;
    }
    if (request.border > 0) {
        const TitleBorder border{1, request.border, 0xFFFFFF, 0xFFFFFF, 0, 255, 0};
        title->SetBorder(&border);
    }
    const TitleShadow shadow{request.shadow ? 1 : 0, 0x505050, 255, 3, request.shadowDistance,
                             request.shadowDirection};
    title->SetShadow(&shadow);
    return true;
}

int Render(int argc, char** argv) {
    RenderRequest request;
    if (!ParseRender(argc, argv, &request)) return Usage();
    ComPtr<ITitleManager> manager;
    if (CreateTitleManager(manager.Put()) != S_OK) return 1;
    manager->AddTitle();
    ITitle* title = nullptr;
    manager->GetTitle(0, &title);
    int result = 1;
    INT width = 0, height = 0;
    if (StyleTitle(title, request) && manager->GetExtent(&width, &height) &&
        manager->SetCanvasSize(width, height)) {
        // The canvas holds its top line first; pictures are saved bottom row first.
        const OwnedPicture upright(PixFlip(manager->Render(), 1));
        if (upright && PixSave(upright.get(), win::Utf8ToUtf16(request.output).c_str())) {
            std::printf("%s: %d x %d\n", request.output.c_str(), width, height);
            result = 0;
        } else {
            std::fprintf(stderr, "glyphos-tool: cannot write %s\n", request.output.c_str());
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    if (std::strcmp(argv[1], "fonts") == 0) return ListFonts(argc, argv);
    if (std::strcmp(argv[1], "render") == 0) return Render(argc, argv);
    return Usage();
}
