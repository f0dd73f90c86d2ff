// caption-art: makes the pictures the shipped captions come with, run by the build:
//
//   caption-art titles <Titles folder>   the preview's sample picture Default.jpg and every
//                                        template's background: 16:9 ones in 16_9/, 4:3 ones in
//                                        4_3/, the others beside Default.jpg
//   caption-art thumbnails <folder>      Thumbnail/{GUID}.bmp for every template of a caption
//                                        folder: the template at rest (half-way through its
//                                        animation, titles in place) over Default.jpg, made
//                                        through the caption library
//
// Everything is drawn from code (no committed pictures). Backgrounds over which a caption shows
// the photo are transparent PNGs; title cards are opaque. They are drawn at 1080 rows, so that a
// caption rendered for a 1080p video is as sharp as its fonts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "pixara/Pixara.h"
#include "scrivel/Scrivel.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

// A straight-alpha colour, channels 0..255.
struct Rgba {
    double r, g, b, a;
};

Rgba Mix(Rgba from, Rgba to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {from.r + t * (to.r - from.r), from.g + t * (to.g - from.g),
            from.b + t * (to.b - from.b), from.a + t * (to.a - from.a)};
}

double Smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Whether (u, v) lies in the rectangle with rounded corners; u, v and the sizes in pixels.
bool InRoundedBox(double u, double v, double left, double top, double right, double bottom,
                  double radius) {
    const double cx = std::clamp(u, left + radius, right - radius);
    const double cy = std::clamp(v, top + radius, bottom - radius);
    return std::hypot(u - cx, v - cy) <= radius;
}

// The colour of a picture at (x, y) pixels from its top-left corner, given its size.
using Shader = std::function<Rgba(double x, double y, double width, double height)>;

// Draws the picture with 2 x 2 samples per pixel (smooth edges); colours are averaged weighted by
// their alpha, so transparent samples do not darken an edge.
OwnedPicture Paint(int width, int height, const Shader& shader) {
    OwnedPicture picture = NewPicture(width, height);
    if (!picture) return picture;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<DWORD*>(
            PixBits(picture.get()) + std::size_t(PixStride(picture.get())) * (height - 1 - y));
        for (int x = 0; x < width; ++x) {
            Rgba sum{0, 0, 0, 0};
            for (double sy : {0.25, 0.75})
                for (double sx : {0.25, 0.75}) {
                    const Rgba c = shader(x + sx, y + sy, width, height);
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
            const auto level = [](double v) {
                return static_cast<DWORD>(std::clamp(v + 0.5, 0.0, 255.0));
            };
            const double alpha = sum.a / 4;
            const double scale = sum.a > 0 ? 1 / sum.a : 0;
            row[x] = level(alpha) << 24 | level(sum.r * scale) << 16 | level(sum.g * scale) << 8 |
                     level(sum.b * scale);
        }
    }
    return picture;
}

// --- The pictures ---

// The preview's sample: a beach at sunset with a palm, the kind of photo captions go over.
Rgba Beach(double x, double y, double w, double h) {
    const double horizon = 0.58 * h;
    Rgba colour = Mix({250, 170, 90, 255}, {60, 90, 160, 255}, 1 - y / horizon);
    if (std::hypot(x - 0.68 * w, y - 0.50 * h) < 0.06 * h) colour = {255, 214, 120, 255};
    if (y > horizon) {
        colour = Mix({40, 90, 140, 255}, {20, 60, 110, 255}, (y - horizon) / (0.2 * h));
        if (std::abs(x - 0.68 * w) < 0.05 * h * (1 + (y - horizon) / h) &&
            std::fmod(y, 0.02 * h) < 0.006 * h)
            colour = {250, 190, 110, 255};
    }
    if (y > 0.78 * h + 0.03 * h * std::sin(x / w * 5)) colour = {222, 196, 150, 255};
    // The palm: a leaning trunk and a crown of leaves.
    const double trunkX = 0.18 * w + 0.08 * w * (1 - y / h);
    if (y > 0.32 * h && std::abs(x - trunkX) < 0.008 * w) colour = {70, 45, 30, 255};
    for (int leaf = 0; leaf < 5; ++leaf) {
        const double angle = -2.6 + leaf * 0.55;
        const double dx = x - (0.18 * w + 0.054 * w), dy = y - 0.32 * h;
        const double along = dx * std::cos(angle) + dy * std::sin(angle);
        const double across = -dx * std::sin(angle) + dy * std::cos(angle);
        if (along > 0 && along < 0.16 * w &&
            std::abs(across - 0.0008 * along * along / h * w) <
                0.012 * h * std::sin(along / (0.16 * w) * 3.14))
            colour = {30, 70, 40, 255};
    }
    return colour;
}

// A soft dark band along the bottom, for a line of text over the photo.
Rgba BottomBand(double, double y, double, double h) {
    return {0, 0, 0, 150 * Smooth(0.70 * h, 0.86 * h, y)};
}

// A title card: deep blue to plum, a soft glow behind the title and a thin gold rule below it.
Rgba TitleCard(double x, double y, double w, double h) {
    Rgba colour = Mix({20, 28, 70, 255}, {70, 24, 60, 255}, y / h);
    const double glow = std::exp(-std::pow((x - 0.5 * w) / (0.35 * w), 2) -
                                 std::pow((y - 0.45 * h) / (0.2 * h), 2));
    colour = Mix(colour, {120, 90, 150, 255}, 0.5 * glow);
    if (std::abs(y - 0.555 * h) < 0.0025 * h && std::abs(x - 0.5 * w) < 0.22 * w)
        colour = Mix(colour, {235, 190, 90, 255}, 1 - std::abs(x - 0.5 * w) / (0.22 * w));
    return colour;
}

// A translucent panel with rounded corners in the middle of the frame.
Rgba CentrePanel(double x, double y, double w, double h) {
    if (!InRoundedBox(x, y, 0.12 * w, 0.30 * h, 0.88 * w, 0.70 * h, 0.04 * h)) return {0, 0, 0, 0};
    return {16, 24, 48, 120};
}

// The closing card: black, lit a little in the middle.
Rgba ClosingCard(double x, double y, double w, double h) {
    const double light = std::exp(-std::pow((x - 0.5 * w) / (0.45 * w), 2) -
                                  std::pow((y - 0.5 * h) / (0.35 * h), 2));
    return Mix({0, 0, 0, 255}, {60, 56, 52, 255}, light);
}

// A bar in the lower left with a gold stripe at its left edge, fading out to the right.
Rgba LowerThirdBar(double x, double y, double w, double h) {
    if (y < 0.70 * h || y > 0.91 * h || x < 0.04 * w || x > 0.60 * w) return {0, 0, 0, 0};
    if (x < 0.05 * w) return {235, 180, 70, 255};
    return {14, 30, 64, 210 * (1 - Smooth(0.45 * w, 0.60 * w, x))};
}

// A small translucent pill in the lower right, behind a date.
Rgba DatePill(double x, double y, double w, double h) {
    if (!InRoundedBox(x, y, 0.70 * w, 0.85 * h, 0.94 * w, 0.95 * h, 0.05 * h)) return {0, 0, 0, 0};
    return {0, 0, 0, 110};
}

// Credits: charcoal, darker at the top and bottom where the lines enter and leave.
Rgba CreditsCard(double, double y, double, double h) {
    return Mix({34, 36, 40, 255}, {6, 6, 8, 255}, std::abs(y / h - 0.5) * 2);
}

// Nothing: a subtitle needs no backdrop.
Rgba Clear(double, double, double, double) {
    return {0, 0, 0, 0};
}

struct Picture {
    const char* path;  // in the Titles folder
    int width, height;
    Shader shader;
};

const Picture kPictures[] = {
    {"Default.jpg", 1280, 720, Beach},
    {"16_9/PhotoCaption.png", 1920, 1080, BottomBand},
    {"16_9/Opening.png", 1920, 1080, TitleCard},
    {"4_3/Centre.png", 1440, 1080, CentrePanel},
    {"16_9/TheEnd.png", 1920, 1080, ClosingCard},
    {"16_9/LowerThird.png", 1920, 1080, LowerThirdBar},
    {"Date.png", 1920, 1080, DatePill},
    {"16_9/Credits.png", 1920, 1080, CreditsCard},
    {"Subtitle.png", 1920, 1080, Clear},
};

int MakeTitles(const fs::path& folder) {
    for (const Picture& picture : kPictures) {
        const fs::path path = folder / picture.path;
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        const OwnedPicture drawn = Paint(picture.width, picture.height, picture.shader);
        if (!drawn || !PixSave(drawn.get(), win::Utf8ToUtf16(path.string()).c_str())) {
            std::fprintf(stderr, "caption-art: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}

// --- Thumbnails, through the caption library ---

constexpr INT kLayoutWidth = 640, kLayoutHeight = 360;  // the templates' render size
constexpr INT kThumbWidth = 80, kThumbHeight = 60;
// The 16:9 frame keeps its shape in the 4:3 thumbnail, between black bars.
constexpr INT kThumbFrameHeight = kThumbWidth * kLayoutHeight / kLayoutWidth;
constexpr DWORD kOpaqueBlack = 0xFF000000;

// Default.jpg at the render size: what the preview stream shows a caption over.
OwnedPicture SamplePicture(const fs::path& titles) {
    OwnedPicture sample(PixCreate());
    OwnedPicture frame = NewPicture(kLayoutWidth, kLayoutHeight);
    if (!sample || !frame ||
        !PixLoad(sample.get(), win::Utf8ToUtf16((titles / "Default.jpg").string()).c_str()) ||
        !PixScale(sample.get(), frame.get(), 1))
        return nullptr;
    return frame;
}

// Writes the template's thumbnail into `folder`; false when it cannot be drawn or written.
bool WriteThumbnail(ICaptionResource* caption, PixImage* sample, const fs::path& folder) {
    Bstr guid;
    OwnedPicture frame = NewPicture(kLayoutWidth, kLayoutHeight);
    OwnedPicture small = NewPicture(kThumbWidth, kThumbFrameHeight);
    OwnedPicture thumbnail = NewPicture(kThumbWidth, kThumbHeight);
    if (FAILED(caption->GetGUID(guid.Put())) || !frame || !small || !thumbnail ||
        !PixCopy(frame.get(), sample) || FAILED(caption->RenderFrame(frame.get(), 1, 2)) ||
        !PixScale(frame.get(), small.get(), 1) || !PixFill(thumbnail.get(), kOpaqueBlack) ||
        !PixDrawOver(thumbnail.get(), small.get(), 0, (kThumbHeight - kThumbFrameHeight) / 2))
        return false;
    const fs::path path = folder / (win::Utf16ToUtf8(guid.View()) + ".bmp");
    return PixSave(thumbnail.get(), win::Utf8ToUtf16(path.string()).c_str());
}

int MakeThumbnails(const fs::path& captionFolder) {
    const fs::path folder = fs::absolute(captionFolder);
    const OwnedPicture sample = SamplePicture(folder / "Titles");
    ComPtr<IScrivel> captions;
    if (!sample || FAILED(CreateScrivelInstance(captions.PutVoid())) ||
        FAILED(captions->Initialize(win::Utf8ToUtf16(folder.string()).c_str()))) {
        std::fprintf(stderr, "caption-art: cannot read the captions of %s\n", folder.c_str());
        return 1;
    }
    std::error_code error;
    fs::create_directories(folder / "Thumbnail", error);
    INT count = 0;
    captions->GetCount(&count);
    int status = count > 0 ? 0 : 1;
    for (INT i = 0; i < count; ++i) {
        ComPtr<IMoxResource> resource;
        ComPtr<ICaptionResource> caption;
        if (FAILED(captions->GetResource(i, resource.Put())) ||
            FAILED(resource.As(IID_ICaptionResource, caption)) ||
            !WriteThumbnail(caption.Get(), sample.get(), folder / "Thumbnail")) {
            std::fprintf(stderr, "caption-art: cannot make the thumbnail of template %d\n", i);
            status = 1;
        }
    }
    captions->Clear();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "titles" && argc == 3) return MakeTitles(argv[2]);
    if (command == "thumbnails" && argc == 3) return MakeThumbnails(argv[2]);
    std::fprintf(stderr,
                 "usage: caption-art titles <Titles folder>\n"
                 "       caption-art thumbnails <caption folder>\n");
    return 2;
}
