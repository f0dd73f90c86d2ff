// motion-art: makes the pictures the shipped motions come with, run by the build:
//
//   motion-art sample <Motion.jpg>                        the preview stream's sample picture
//   motion-art thumbnail <sample.jpg> <motion.xml> <out>  a motion's thumbnail: its last frame
//                                                         in a small frame, the picture's start
//                                                         and end outlines, and its path
//   motion-art custom <out>                               the thumbnail shared by user motions
//
// Everything is drawn from code (no committed pictures); JPEG files are written by the image
// library.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <tuple>

#include "MotionFrame.h"
#include "MotionResourceObj.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"

namespace {

constexpr INT kSampleWidth = 320;
constexpr INT kSampleHeight = 240;
constexpr INT kThumbWidth = 160;
constexpr INT kThumbHeight = 120;
// Where the frame sits inside a thumbnail, with room around it for outlines that leave it.
constexpr INT kFrameLeft = 32;
constexpr INT kFrameTop = 24;
// The frame is centred, 32 + 96 + 32 = 160 and 24 + 72 + 24 = 120, and keeps the sample's 4:3
// shape so that scaling does not distort it.
constexpr INT kFrameWidth = 96;
constexpr INT kFrameHeight = 72;
constexpr INT kFrames = 100;

constexpr DWORD kBackground = 0xFF1E2226;
constexpr DWORD kFrameEdge = 0xFF6A7078;
constexpr DWORD kStartOutline = 0xFF8C96A0;
constexpr DWORD kEndOutline = 0xFFFFFFFF;
constexpr DWORD kPathColour = 0xFFFFC83C;

struct Point {
    double x;
    double y;  // from the top
};

std::u16string Wide(const char* text) {
    return win::Utf8ToUtf16(text);
}

// Writes one pixel given from the top-left corner (pictures keep their bottom row first).
void PutPixel(PixImage* image, int x, int y, DWORD colour) {
    const INT width = PixWidth(image), height = PixHeight(image);
    // Callers do not clip: outlines and dots may leave the thumbnail, and their outside pixels are
    // dropped here.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    auto* row = reinterpret_cast<DWORD*>(PixBits(image) + std::size_t(PixStride(image)) *
                                                              std::size_t(height - 1 - y));
    row[x] = colour;
}

void DrawLine(PixImage* image, Point from, Point to, DWORD colour) {
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    // About two samples per pixel of length leave no gaps: from (0, 0) to (3, 4) the length is 5,
    // giving 10 steps. At least one step keeps the division below valid when both ends coincide.
    const int steps = std::max(1, static_cast<int>(length * 2));
    for (int k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        // Rounding down, not toward zero, keeps a point at -0.5 in column -1, where it is clipped,
        // instead of drawing it on the picture's edge.
        PutPixel(image, static_cast<int>(std::floor(from.x + t * (to.x - from.x))),
                 static_cast<int>(std::floor(from.y + t * (to.y - from.y))), colour);
    }
}

void DrawDot(PixImage* image, Point at, DWORD colour) {
    // The dot is a 2 x 2 block whose lower right pixel holds the point: (52, 78) fills columns 51
    // and 52 of rows 77 and 78.
    for (int dy = -1; dy <= 0; ++dy)
        for (int dx = -1; dx <= 0; ++dx)
            PutPixel(image, static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy, colour);
}

void DrawPolygon(PixImage* image, const Point (&corners)[4], DWORD colour) {
    // The modulo joins the last corner back to the first, so corners must come in order around the
    // shape.
    for (int k = 0; k < 4; ++k) DrawLine(image, corners[k], corners[(k + 1) % 4], colour);
}

// --- The sample picture: a small landscape with a house, drawn with 4 x 4 supersampling. ---

struct Colour {
    double r, g, b;
};

// t = 0 gives a and 1 gives b; t is not clamped here, so the caller keeps it in range.
Colour Mix(Colour a, Colour b, double t) {
    return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b)};
}

// Layers are tested from back to front and each replaces the colour before it, so the order of the
// tests decides what hides what: sky, sun, far hills, near hills, house.
Colour LandscapeAt(double x, double y) {
    const double w = kSampleWidth, h = kSampleHeight;
    // The sky reaches its palest at y = 148.8; the minimum holds the blend there for lower points.
    Colour colour = Mix({70, 130, 200}, {190, 215, 240}, std::min(1.0, y / (0.62 * h)));
    if (std::hypot(x - 0.76 * w, y - 0.24 * h) < 0.075 * w) colour = {255, 222, 96};
    if (y > 0.56 * h + 0.05 * h * std::sin(x * 0.035)) colour = {96, 146, 120};
    if (y > 0.72 * h + 0.07 * h * std::sin(x * 0.022 + 1.0)) colour = {62, 124, 62};
    const double houseLeft = 0.18 * w, houseRight = 0.34 * w, wallTop = 0.60 * h,
                 wallBottom = 0.76 * h;
    const double roofPeak = 0.50 * h, middle = (houseLeft + houseRight) / 2;
    // Half the roof's width at the eaves: 25.6 for the wall plus an overhang of 6.4, making 32
    // pixels.
    const double half = (houseRight - houseLeft) / 2 + 0.02 * w;
    if (x >= houseLeft && x <= houseRight && y >= wallTop && y <= wallBottom) {
        colour = {226, 206, 172};
        // The door needs no lower bound of its own, because the enclosing test already ends it at
        // the wall's foot.
        if (x > middle - 0.02 * w && x < middle + 0.02 * w && y > 0.67 * h) colour = {120, 70, 40};
    }
    // The roof widens linearly from nothing at the peak, y = 120, to 32 either side at y = 144; at
    // y = 132 it reaches 16 either side of the middle.
    if (y >= roofPeak && y < wallTop &&
        std::abs(x - middle) < half * (y - roofPeak) / (wallTop - roofPeak))
        colour = {176, 48, 40};
    return colour;
}

// Returns an empty picture when none can be allocated, which main turns into exit status 1.
OwnedPicture MakeSample() {
    OwnedPicture picture = NewPicture(kSampleWidth, kSampleHeight);
    if (!picture) return picture;
    constexpr int kSub = 4;
    for (int y = 0; y < kSampleHeight; ++y) {
        for (int x = 0; x < kSampleWidth; ++x) {
            Colour sum{0, 0, 0};
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    // Samples sit at the centres of the sub-cells, 1/8, 3/8, 5/8 and 7/8 of a
                    // pixel along each axis, so the average is not biased to one side.
                    const Colour c = LandscapeAt(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            const auto channel = [](double v) {
                // Averages the 16 samples and adds 0.5 so that the cast rounds to nearest: a sum
                // of 2040 is 127.5 and becomes 128. The clamp keeps the value within its 8 bits.
                return static_cast<DWORD>(std::clamp(v / (kSub * kSub) + 0.5, 0.0, 255.0));
            };
            PutPixel(picture.get(), x, y,
                     0xFF000000 | channel(sum.r) << 16 | channel(sum.g) << 8 | channel(sum.b));
        }
    }
    return picture;
}

// --- Thumbnails ---

Point InThumbnail(double frameX, double frameY) {
    return {kFrameLeft + frameX, kFrameTop + frameY};
}

// The outline of the picture in frame `index`, in thumbnail pixels: the corners of the drawn
// picture (its warped quad when a 3-D item holds the frame), scaled and turned about its centre.
void PictureOutline(const MotionFrame& frame, Point (&corners)[4]) {
    // The picture is taken to be as large as the frame, which holds because MakeThumbnail passes
    // the same size for both.
    const double w = kFrameWidth, h = kFrameHeight;
    const double radians = frame.rotation * std::numbers::pi / 180;
    // With y growing downward, the signs below turn anticlockwise: at 90 degrees a corner 10 to
    // the right of the centre lands 10 above it.
    const double cosine = std::cos(radians), sine = std::sin(radians);
    for (int k = 0; k < 4; ++k) {
        // Corner k of the picture, from its centre, y growing downward.
        const double dx = (frame.quad[2 * k] - w / 2) * frame.scaleX;
        // The quad's y grows upward, so the subtraction is reversed here: a corner at y = 72 lies
        // 36 above the centre and gives -36.
        const double dy = (h / 2 - frame.quad[2 * k + 1]) * frame.scaleY;
        // Anticlockwise as shown.
        corners[k] = InThumbnail(frame.centreX + dx * cosine + dy * sine,
                                 frame.centreY - dx * sine + dy * cosine);
    }
}

void DrawFrameEdge(PixImage* thumb) {
    // The last pixel inside the frame is one less than its size, so the right edge falls on
    // thumbnail column 127 and covers the image's border rather than its surroundings.
    const Point edge[4] = {InThumbnail(0, 0), InThumbnail(kFrameWidth - 1, 0),
                           InThumbnail(kFrameWidth - 1, kFrameHeight - 1),
                           InThumbnail(0, kFrameHeight - 1)};
    DrawPolygon(thumb, edge, kFrameEdge);
}

// Scales the sample to the frame's size, lets the motion draw its last frame with it, then lays
// the frame edge, the two outlines and the path dots on top in that order. Nothing is written
// until every step has succeeded.
int MakeThumbnail(const char* samplePath, const char* motionPath, const char* outPath) {
    OwnedPicture sample(PixCreate());
    if (!sample || !PixLoad(sample.get(), Wide(samplePath).c_str())) {
        std::fprintf(stderr, "motion-art: cannot read %s\n", samplePath);
        return 1;
    }
    CMotionResourceObj motion;
    // The object lives on the stack and this reference is not released here, so balanced AddRef
    // and Release calls made while it is in use cannot bring its count to zero.
    motion.AddRef();
    if (!motion.LoadMotionFile(Wide(motionPath))) {
        std::fprintf(stderr, "motion-art: cannot read the motion %s\n", motionPath);
        return 1;
    }
    OwnedPicture thumb = NewPicture(kThumbWidth, kThumbHeight);
    OwnedPicture picture = NewPicture(kFrameWidth, kFrameHeight);
    OwnedPicture frameImage = NewPicture(kFrameWidth, kFrameHeight);
    // The allocations are tested first, so the scaling runs only when its target exists.
    if (!thumb || !picture || !frameImage || !PixScale(sample.get(), picture.get(), 1)) return 1;
    PixFill(thumb.get(), kBackground);
    // Opaque black shows wherever the moved picture does not cover the frame.
    PixFill(frameImage.get(), 0xFF000000);
    // Frames count from 0, so the last of 100 is number 99.
    if (FAILED(motion.DoMotion(frameImage.get(), picture.get(), kFrames - 1, kFrames))) {
        std::fprintf(stderr, "motion-art: the motion %s draws nothing\n", motionPath);
        return 1;
    }
    // The vertical offset is counted from the bottom row: 120 - 24 - 72 = 24. It equals kFrameTop
    // only because the frame is centred, so the full sum is needed if the frame moves.
    PixDrawOver(thumb.get(), frameImage.get(), kFrameLeft, kThumbHeight - kFrameTop - kFrameHeight);
    DrawFrameEdge(thumb.get());

    const INT frames[2] = {0, kFrames - 1};
    // Colours pair with the frames by position; the end outline is drawn second and so covers the
    // start outline where they cross.
    const DWORD colours[2] = {kStartOutline, kEndOutline};
    for (int k = 0; k < 2; ++k) {
        MotionFrame frame;
        // The frame number, clip length and sizes match those of the DoMotion call above, so the
        // end outline fits the picture drawn there.
        if (!PlaceMotionFrame(motion.Data(), frames[k], kFrames, kFrameWidth, kFrameHeight,
                              kFrameWidth, kFrameHeight, frame))
            return 1;
        Point corners[4];
        PictureOutline(frame, corners);
        DrawPolygon(thumb.get(), corners, colours[k]);
    }
    MotionPoint path[kFrames + 1];
    motion.Data().SamplePath(kFrames + 1, path);
    // Every third point gives 34 dots, from point 0 to point 99. Points are fractions of the
    // frame, so x = 0.5 is 48 pixels into it and column 80 of the thumbnail.
    for (int k = 0; k < kFrames; k += 3)
        DrawDot(thumb.get(), InThumbnail(path[k].x * kFrameWidth, path[k].y * kFrameHeight),
                kPathColour);
    if (!PixSave(thumb.get(), Wide(outPath).c_str())) {
        std::fprintf(stderr, "motion-art: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

// The user motions' thumbnail: an empty frame with a curved path between two outlines.
int MakeCustomThumbnail(const char* outPath) {
    OwnedPicture thumb = NewPicture(kThumbWidth, kThumbHeight);
    if (!thumb) return 1;
    PixFill(thumb.get(), kBackground);
    DrawFrameEdge(thumb.get());
    const Point start = InThumbnail(20, 54), end = InThumbnail(76, 18);
    // The first bend lies above the start and the second below the end, which gives the path its S
    // shape.
    const Point bend1 = InThumbnail(24, 10), bend2 = InThumbnail(60, 64);
    // Both ends are included, giving 41 dots with w running from 0 to 1.
    for (int k = 0; k <= 40; ++k) {
        const double w = k / 40.0;
        DrawDot(thumb.get(),
                {CubicBezier(w, start.x, bend1.x, bend2.x, end.x),
                 CubicBezier(w, start.y, bend1.y, bend2.y, end.y)},
                kPathColour);
    }
    // The rectangles are centred on the path's ends and drawn over its dots. The factor 0.75 keeps
    // them 4:3: the start is 18 x 13.5 and the end 28 x 21.
    for (const auto& [centre, half, colour] :
         {std::tuple{start, 9.0, kStartOutline}, std::tuple{end, 14.0, kEndOutline}}) {
        const Point corners[4] = {{centre.x - half, centre.y - half * 0.75},
                                  {centre.x + half, centre.y - half * 0.75},
                                  {centre.x + half, centre.y + half * 0.75},
                                  {centre.x - half, centre.y + half * 0.75}};
        DrawPolygon(thumb.get(), corners, colour);
    }
    return PixSave(thumb.get(), Wide(outPath).c_str()) ? 0 : 1;
}

// Status 2 marks a wrong command line, apart from the 1 returned when the work itself fails.
int Usage() {
    std::fprintf(stderr,
                 "usage: motion-art sample <out.jpg>\n"
                 "       motion-art thumbnail <sample.jpg> <motion.xml> <out.jpg>\n"
                 "       motion-art custom <out.jpg>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // argc counts the program and the command too, so 3 means one path; a known command with the
    // wrong number of arguments falls through to the usage text.
    if (command == "sample" && argc == 3) {
        const OwnedPicture sample = MakeSample();
        // The && binds tighter than the ?:, so a missing picture and a failed save both give 1,
        // and PixSave is not called without a picture.
        return sample && PixSave(sample.get(), Wide(argv[2]).c_str()) ? 0 : 1;
    }
    if (command == "thumbnail" && argc == 5) return MakeThumbnail(argv[2], argv[3], argv[4]);
    if (command == "custom" && argc == 3) return MakeCustomThumbnail(argv[2]);
    return Usage();
}
