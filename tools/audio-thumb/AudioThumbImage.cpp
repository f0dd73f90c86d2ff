// Draws the stock thumbnail of sound files, "AudioThumbnailImage.bmp": a dark blue field with a
// light eighth note and a few waveform bars. Run by the build, which places the picture in the
// program folder's AudioThumb folder.
//
//   audio-thumb-image <out.bmp>
#include <cstdio>
#include <string>

#include "pixara/Pixara.h"
#include "win/codepage.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

struct Colour {
    int red, green, blue;
};

constexpr Colour kTop{44, 66, 104};
constexpr Colour kBottom{14, 20, 38};
constexpr Colour kNote{236, 238, 246};
constexpr Colour kWave{118, 196, 250};

bool InEllipse(int x, int y, int centreX, int centreY, int radiusX, int radiusY) {
    const double dx = double(x - centreX) / radiusX, dy = double(y - centreY) / radiusY;
    return dx * dx + dy * dy <= 1.0;
}

// The colour of pixel (x, y), y counted from the top.
Colour PixelAt(int x, int y) {
    const bool head = InEllipse(x, y, 60, 84, 15, 10);
    const bool stem = x >= 71 && x <= 74 && y >= 28 && y <= 84;
    const int slope = (x - 75) * 6 / 5;  // the flag falls to the right of the stem
    const bool flag = x >= 75 && x <= 90 && y >= 28 + slope && y <= 36 + slope;
    if (head || stem || flag) return kNote;
    constexpr int kBars[] = {10, 22, 14, 30, 18, 26, 8};
    for (int bar = 0; bar < 7; ++bar) {
        const int left = 100 + bar * 7;
        if (x >= left && x < left + 4 && y >= 70 - kBars[bar] && y <= 70 + kBars[bar]) return kWave;
    }
    const int mix = y * 255 / (kHeight - 1);
    return {kTop.red + (kBottom.red - kTop.red) * mix / 255,
            kTop.green + (kBottom.green - kTop.green) * mix / 255,
            kTop.blue + (kBottom.blue - kTop.blue) * mix / 255};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: audio-thumb-image <out.bmp>\n");
        return 2;
    }
    PixImage* picture = PixCreate();
    if (!picture || !PixSetSize(picture, kWidth, kHeight, 32)) return 1;
    BYTE* pixels = PixBits(picture);
    const int stride = PixStride(picture);
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = pixels + (kHeight - 1 - y) * stride;  // bottom-up rows
        for (int x = 0; x < kWidth; ++x) {
            const Colour colour = PixelAt(x, y);
            row[x * 4] = static_cast<BYTE>(colour.blue);
            row[x * 4 + 1] = static_cast<BYTE>(colour.green);
            row[x * 4 + 2] = static_cast<BYTE>(colour.red);
            row[x * 4 + 3] = 255;
        }
    }
    const bool saved = PixSave(picture, win::Utf8ToUtf16(argv[1]).c_str()) != 0;
    PixFree(picture);
    if (!saved) std::fprintf(stderr, "audio-thumb-image: cannot write %s\n", argv[1]);
    return saved ? 0 : 1;
}
