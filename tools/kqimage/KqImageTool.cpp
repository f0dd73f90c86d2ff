// kqimage: the main program's imaging from the command line, for reviewers. Pictures are PNG
// files with straight alpha, held in 32-bit sections while they are drawn.
//
//   kqimage blend SRC DST OUT [--form plain|mmx] [--master M|--const C]
//   kqimage alphablend SRC DST OUT FN [--dest x,y,w,h] [--source x,y,w,h] [--top-down] [--ddb]
//   kqimage stretch IN OUT W H [--mode coloroncolor|blackonwhite|whiteonblack|halftone]
//   kqimage slice SKIN DST OUT --rect l,t,r,b --src l,t,r,b --src-margins l,r,t,b
//           --dest-margins l,r,t,b [--mode T --key 0xBBGGRR --code C --clip l,t,r,b]
//   kqimage region IN --src l,t,r,b [--key K] [--stretch W,H --src-margins .. --dest-margins ..]
//   kqimage quantize IN OUT.gif [--colors N --bits B]
//   kqimage save IN OUT [--as bmp|jpeg|png|gif|tiff] [--quality Q]   (the format OUT's
//           extension names without --as)
//   kqimage info FILE
//   kqimage animate FILE MS
//
// Errors print "error: <class>: <message>" and exit with 1.
#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/ColorBlend.h"
#include "kqcontrols/GPGraphics.h"
#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/Quantizer.h"

#include "ToolSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTimer>

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// A failure of the command line itself.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The arguments: positional ones in order, options by name ("--name value" or a lone "--name").
class Arguments {
public:
    // Reading starts at 2 because argv[0] is the program and argv[1] the command. A word with a
    // single dash, such as a negative number, counts as positional. When an option is repeated,
    // its last value replaces the earlier one.
    Arguments(int argc, char** argv, const std::vector<std::string>& flags) {
        for (int index = 2; index < argc; ++index) {
            const std::string argument = argv[index];
            if (argument.rfind("--", 0) != 0) {
                m_positional.push_back(argument);
            } else if (std::find(flags.begin(), flags.end(), argument) != flags.end()) {
                m_options[argument] = "";
            } else if (index + 1 < argc) {
                // The next word is taken as the value whatever it looks like, and ++index keeps
                // the loop from reading it again as an argument. In "--mode 2 a.png" the map gets
                // "2" and a.png stays positional.
                m_options[argument] = argv[++index];
            } else {
                throw UsageError("option " + argument + " needs a value");
            }
        }
    }
    // The count of positional arguments is checked when a command asks for one, not up front, so a
    // missing OUT may be reported after the input pictures have been read.
    const std::string& At(std::size_t index) const {
        if (index >= m_positional.size()) throw UsageError("missing argument");
        return m_positional[index];
    }
    bool Has(const std::string& name) const { return m_options.count(name) > 0; }
    // The fallback stands in only for an absent option. A lone flag is stored with an empty text
    // and returns that, so flags are tested with Has instead.
    std::string Option(const std::string& name, const std::string& fallback = "") const {
        const auto found = m_options.find(name);
        return found == m_options.end() ? fallback : found->second;
    }

private:
    std::vector<std::string> m_positional;
    std::map<std::string, std::string> m_options;
};

// Reads a decimal or 0x number as an int and throws UsageError for other text. The hexadecimal
// form exists for colours and bit patterns: it is parsed unsigned and then cast, so 0xFFFFFFFF
// gives -1 instead of an error.
int Number(const std::string& text) {
    int value = 0;
    const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
    if (hex) {
        char* end = nullptr;
        const unsigned long parsed = std::strtoul(text.c_str() + 2, &end, 16);
        // The first test refuses a bare "0x" with no digits after it, the second refuses trailing
        // characters as in "0x12g".
        if (end == text.c_str() + 2 || *end != '\0') throw UsageError("not a number: " + text);
        return int(parsed);
    }
    if (!toolsupport::ParseNumber(text, value)) throw UsageError("not a number: " + text);
    return value;
}

// Splits at commas and converts the pieces in order. "4,5" gives the pieces "4" and "5"; an empty
// text or a trailing comma still gives one more, empty piece, which goes to Number. The count is
// compared after the conversion, so a malformed number is reported before a wrong count.
std::vector<int> Numbers(const std::string& text, std::size_t count) {
    std::vector<int> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // For the last piece comma is npos, and npos - start is still far larger than the text, so
        // substr stops at its end.
        values.push_back(Number(text.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != count)
        throw UsageError("expected " + std::to_string(count) + " numbers: " + text);
    return values;
}

// The four numbers are edges, left, top, right and bottom, unlike the x,y,w,h of --dest and
// --source in alphablend. They are passed on as given, with no check that right lies beyond left.
TRect RectOf(const std::string& text) {
    const std::vector<int> v = Numbers(text, 4);
    return TRect{v[0], v[1], v[2], v[3]};
}

// The order here is left, right, top, bottom: both horizontal margins come first, so a list
// written in the edge order of RectOf would swap top and right.
TSkinMargins MarginsOf(const std::string& text) {
    const std::vector<int> v = Numbers(text, 4);
    return TSkinMargins{v[0], v[1], v[2], v[3]};
}

// Loads with the format fixed to PNG, so the file's extension plays no part. The conversion to
// ARGB32 gives straight alpha and four bytes a pixel, which the row copies and the blend functions
// called on these rows depend on.
QImage ReadPng(const std::string& path) {
    QImage picture;
    if (!picture.load(QString::fromStdString(path), "png"))
        throw EFOpenError(
            QStringLiteral("Cannot read PNG file \"%1\"").arg(QString::fromStdString(path)));
    return picture.convertToFormat(QImage::Format_ARGB32);
}

// The format is fixed here too, so OUT is written as PNG whatever its extension says.
void WritePng(const QImage& picture, const std::string& path) {
    if (!picture.save(QString::fromStdString(path), "png"))
        throw EFCreateError(
            QStringLiteral("Cannot write PNG file \"%1\"").arg(QString::fromStdString(path)));
}

// A picture in a 32-bit section (or a 32-bit device-dependent bitmap) selected into a context.
class Surface {
public:
    // Creates the bitmap in the requested layout and fills it through a blank top-down staging
    // surface. Pixels are copied into the staging rows and then moved by BitBlt, so GDI deals with
    // the row order and with bitmaps that have no directly reachable bits. m_bits stays null on
    // this path, so RowOf must not be used on such a surface.
    Surface(const QImage& picture, bool bottomUp = true, bool deviceDependent = false)
        : m_width(picture.width()), m_height(picture.height()) {
        m_dc = CreateCompatibleDC(nullptr);
        if (deviceDependent) {
            m_bitmap = CreateCompatibleBitmap(nullptr, m_width, m_height);
        } else {
            BITMAPINFO info{};
            // The sign of the height sets the row order: a positive one stores the bottom row
            // first, a negative one the top row first. For a picture 10 high, bottomUp gives 10
            // and --top-down gives -10.
            info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                                              m_width,
                                              bottomUp ? m_height : -m_height,
                                              1,
                                              32,
                                              BI_RGB,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0};
            m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        }
        if (m_bitmap == nullptr) throw EOutOfResources(QStringLiteral("Out of system resources"));
        m_previous = SelectObject(m_dc, m_bitmap);
        // Two ints pick the blank constructor below, which needs no staging surface of its own, so
        // this does not recurse.
        Surface staging(m_width, m_height);
        for (int y = 0; y < m_height; ++y)
            std::memcpy(staging.RowOf(y), picture.constScanLine(y), std::size_t(m_width) * 4);
        // Both sides are 32-bit, and the tool relies on the fourth byte, the alpha, being copied
        // along with the colours.
        BitBlt(m_dc, 0, 0, m_width, m_height, staging.m_dc, 0, 0, SRCCOPY);
    }
    // A blank top-down section.
    Surface(int width, int height) : m_width(width), m_height(height) {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        // The negative height makes the section top-down, so picture row 0 lies at the start of
        // m_bits and RowOf can count forward from there.
        info.bmiHeader = BITMAPINFOHEADER{
            sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        // GDI stores the address of the pixels in m_bits. That memory belongs to the bitmap and
        // goes with DeleteObject, so it must not be freed separately.
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        if (m_bitmap == nullptr) throw EOutOfResources(QStringLiteral("Out of system resources"));
        m_previous = SelectObject(m_dc, m_bitmap);
    }
    // The order matters: GDI does not delete a bitmap that is still selected into a context, so
    // the previous one is put back first, then the bitmap and the context are deleted.
    ~Surface() {
        SelectObject(m_dc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // A copy would hold the same handles and delete them a second time.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC Dc() const { return m_dc; }
    HBITMAP Bitmap() const { return m_bitmap; }
    // Reads the surface back the way the constructor filled it: a blit into a top-down staging
    // section, then row copies into a QImage. It therefore works for bottom-up sections and
    // device-dependent bitmaps as well.
    QImage Picture() const {
        Surface staging(m_width, m_height);
        BitBlt(staging.m_dc, 0, 0, m_width, m_height, m_dc, 0, 0, SRCCOPY);
        QImage picture(m_width, m_height, QImage::Format_ARGB32);
        for (int y = 0; y < m_height; ++y)
            std::memcpy(picture.scanLine(y), staging.RowOf(y), std::size_t(m_width) * 4);
        return picture;
    }

private:
    // Valid only for surfaces made by the blank constructor, and for y from 0 to m_height - 1. A
    // row of 32-bit pixels needs no padding, so the stride is the width times 4: at width 100, row
    // 3 starts at byte 1200.
    BYTE* RowOf(int y) const { return static_cast<BYTE*>(m_bits) + std::size_t(y) * m_width * 4; }
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    // The bitmap the context held when it was created, kept so that the destructor can select it
    // back.
    HGDIOBJ m_previous = nullptr;
    void* m_bits = nullptr;
};

// Blends SRC over DST row by row in the QImage memory itself, without a Surface. The result
// replaces the rows of dest, which is then written as OUT.
int Blend(const Arguments& args) {
    const QImage source = ReadPng(args.At(0));
    QImage dest = ReadPng(args.At(1));
    // The row functions get one width for both rows, and the loop takes its height from dest, so a
    // smaller SRC would be read past its end.
    if (source.size() != dest.size()) throw UsageError("SRC and DST differ in size");
    const std::string form = args.Option("--form", "mmx");
    if (form != "plain" && form != "mmx") throw UsageError("--form is plain or mmx");
    // The form has to be chosen before the first row, since the calls below do not name it.
    SelectBlendFunctions(form == "mmx" ? TBlendForm::MMX : TBlendForm::Plain);
    for (int y = 0; y < dest.height(); ++y) {
        // --const is looked at first, so --master has no effect when both are given. A value that
        // is not a number ends the run at the first row, before OUT is written.
        if (args.Has("--const")) {
            BlendPixelRowConst(source.constScanLine(y), dest.scanLine(y), dest.width(),
                               Number(args.Option("--const")));
        } else if (args.Has("--master")) {
            BlendPixelRowMaster(source.constScanLine(y), dest.scanLine(y), dest.width(),
                                Number(args.Option("--master")));
        } else {
            BlendPixelRow(source.constScanLine(y), dest.scanLine(y), dest.width());
        }
    }
    WritePng(dest, args.At(2));
    return 0;
}

// Draws one surface onto another with AlphaBlendDIB. --top-down and --ddb apply to both surfaces,
// so source and destination have the same kind of layout in a run.
int AlphaBlend(const Arguments& args) {
    const QImage sourcePicture = ReadPng(args.At(0));
    const QImage destPicture = ReadPng(args.At(1));
    // FN is read as hexadecimal with or without 0x, so "10" means 16. Text without a digit makes
    // std::stoul throw its own exception, which main prints under that class name and not as a
    // usage error.
    const DWORD function = DWORD(std::stoul(args.At(3), nullptr, 16));
    const bool bottomUp = !args.Has("--top-down");
    const bool ddb = args.Has("--ddb");
    Surface source(sourcePicture, bottomUp, ddb);
    Surface dest(destPicture, bottomUp, ddb);
    // Without --dest and --source the whole pictures are used. The two rectangles may differ in
    // size, and their last two numbers are width and height, not edges.
    const std::vector<int> d =
        args.Has("--dest") ? Numbers(args.Option("--dest"), 4)
                           : std::vector<int>{0, 0, destPicture.width(), destPicture.height()};
    const std::vector<int> s = args.Has("--source") ? Numbers(args.Option("--source"), 4)
                                                    : std::vector<int>{0, 0, sourcePicture.width(),
                                                                       sourcePicture.height()};
    const bool result = AlphaBlendDIB(dest.Dc(), d[0], d[1], d[2], d[3], source.Dc(), s[0], s[1],
                                      s[2], s[3], function);
    // A false result is printed but does not end the run: the destination is still written and the
    // exit code stays 0, so callers must read this line.
    std::printf("result %s\n", result ? "true" : "false");
    WritePng(dest.Picture(), args.At(2));
    return 0;
}

int StretchModeOf(const std::string& name) {
    if (name == "coloroncolor") return COLORONCOLOR;
    if (name == "blackonwhite") return BLACKONWHITE;
    if (name == "whiteonblack") return WHITEONBLACK;
    if (name == "halftone") return HALFTONE;
    throw UsageError("unknown stretch mode: " + name);
}

int Stretch(const Arguments& args) {
    const QImage picture = ReadPng(args.At(0));
    Surface source(picture);
    Surface dest(Number(args.At(2)), Number(args.At(3)));
    // The stretch mode is a property of the destination context and is consulted by StretchBlt, so
    // it has to be set on dest and before the call.
    SetStretchBltMode(dest.Dc(), StretchModeOf(args.Option("--mode", "coloroncolor")));
    StretchBlt(dest.Dc(), 0, 0, Number(args.At(2)), Number(args.At(3)), source.Dc(), 0, 0,
               picture.width(), picture.height(), SRCCOPY);
    WritePng(dest.Picture(), args.At(1));
    return 0;
}

// Draws part of the skin picture into DST through DrawSkinBitmap. Both pictures are loaded before
// the required options are checked, so an unreadable file is reported ahead of a missing option.
int Slice(const Arguments& args) {
    Surface skin(ReadPng(args.At(0)));
    Surface dest(ReadPng(args.At(1)));
    for (const char* required : {"--rect", "--src", "--src-margins", "--dest-margins"}) {
        if (!args.Has(required)) throw UsageError(std::string(required) + " is required");
    }
    const TRect clip = args.Has("--clip") ? RectOf(args.Option("--clip")) : TRect{};
    // Mode and code default to 0 and the key to clNone. The casts to BYTE keep the low eight bits,
    // so 256 would arrive as 0. The key is 0xBBGGRR, so 0xFF0000 is pure blue. Without --clip a
    // null pointer is passed, and the empty rectangle above goes unused.
    const bool result = DrawSkinBitmap(
        dest.Dc(), RectOf(args.Option("--rect")), skin.Dc(), RectOf(args.Option("--src")),
        MarginsOf(args.Option("--src-margins")), MarginsOf(args.Option("--dest-margins")),
        BYTE(Number(args.Option("--mode", "0"))),
        args.Has("--key") ? TColor(Number(args.Option("--key"))) : clNone,
        BYTE(Number(args.Option("--code", "0"))), args.Has("--clip") ? &clip : nullptr);
    std::printf("result %s\n", result ? "true" : "false");
    WritePng(dest.Picture(), args.At(2));
    return 0;
}

int Region(const Arguments& args) {
    const QImage picture = ReadPng(args.At(0));
    TBitmap bitmap;
    // The format is set before the size, so that the rows hold four bytes a pixel by the time the
    // picture is copied in. Going through ScanLine keeps the copy independent of the order in
    // which the bitmap stores its rows.
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), picture.constScanLine(y), std::size_t(picture.width()) * 4);
    if (!args.Has("--src")) throw UsageError("--src is required");
    const TRect source = RectOf(args.Option("--src"));
    const TColor key = args.Has("--key") ? TColor(Number(args.Option("--key"))) : clNone;
    // The region data is released with std::free, hence the custom deleter. A null result is an
    // ordinary answer here: it prints "no region" and exits with 0.
    std::unique_ptr<RGNDATA, decltype(&std::free)> data(
        CreateRegionDataFromBitmap(&bitmap, source, key), &std::free);
    if (!data) {
        std::printf("no region\n");
        return 0;
    }
    if (args.Has("--stretch")) {
        const std::vector<int> size = Numbers(args.Option("--stretch"), 2);
        // The margins default to zero on all sides. The block passed in is the one printed below,
        // so the header and rectangles shown are those after the stretch.
        StretchRegionData(data.get(), source, MarginsOf(args.Option("--src-margins", "0,0,0,0")),
                          MarginsOf(args.Option("--dest-margins", "0,0,0,0")), size[0], size[1]);
    }
    const RGNDATAHEADER& header = data->rdh;
    std::printf("header %u %u %u %u %d %d %d %d\n", header.dwSize, header.iType, header.nCount,
                header.nRgnSize, header.rcBound.left, header.rcBound.top, header.rcBound.right,
                header.rcBound.bottom);
    // Buffer is declared as bytes but holds nCount RECTs one after another, which is why it is
    // cast before indexing.
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD index = 0; index < header.nCount; ++index)
        std::printf("%d %d %d %d\n", rects[index].left, rects[index].top, rects[index].right,
                    rects[index].bottom);
    return 0;
}

// Reduces the picture to a palette and writes it as GIF in two steps: the quantized bitmap is
// saved as GIF into memory, then TGIFImage loads that stream and writes the file. Both unique_ptrs
// own the objects returned to them.
int Quantize(const Arguments& args) {
    std::unique_ptr<TGPImage> image(TGPImage::CreateFromFile(QString::fromStdString(args.At(0))));
    TOctreeQuantizer quantizer(Number(args.Option("--colors", "255")),
                               Number(args.Option("--bits", "8")));
    std::unique_ptr<TGPBitmap> indexed(quantizer.Quantize(image.get()));
    TMemoryStream stream;
    indexed->SaveAs(stream, ImageFormatGIF);
    TGIFImage gif;
    // Saving left the stream positioned after the written data, so it must go back to the start
    // before loading.
    stream.SetPosition(0);
    gif.LoadFromStream(stream);
    gif.SaveToFile(QString::fromStdString(args.At(1)));
    return 0;
}

// The picture class OUT is written as: the format --as names, else the one OUT's extension names.
TGraphicClass OutputClass(const Arguments& args) {
    if (args.Has("--as")) {
        const std::string as = args.Option("--as");
        // GraphicClassOf looks classes up by file extension, so the names of --as are translated
        // first: "jpeg" becomes "jpg" and "tiff" becomes "tif". The names must match exactly, in
        // lower case.
        const std::map<std::string, std::string> extensions = {
            {"bmp", "bmp"}, {"jpeg", "jpg"}, {"png", "png"}, {"gif", "gif"}, {"tiff", "tif"}};
        const auto extension = extensions.find(as);
        if (extension == extensions.end()) throw UsageError("unknown format: " + as);
        return TPicture::GraphicClassOf(QString::fromStdString(extension->second));
    }
    // suffix() is the part after the last dot, so "a.b.png" gives "png". A name without a dot
    // gives an empty text, which is not looked up and ends in the same error as an unknown
    // extension.
    const QString extension = QFileInfo(QString::fromStdString(args.At(1))).suffix();
    const TGraphicClass graphicClass =
        extension.isEmpty() ? nullptr : TPicture::GraphicClassOf(extension);
    if (graphicClass == nullptr) {
        throw UsageError("no picture format has the extension of " + args.At(1) +
                         ": name one with --as bmp|jpeg|png|gif|tiff");
    }
    return graphicClass;
}

// Settles the output class before loading, so an unknown format is refused before IN is read. The
// class then creates an empty picture, Assign converts the loaded one into it, and SaveToFile
// writes it.
int Save(const Arguments& args) {
    const TGraphicClass graphicClass = OutputClass(args);
    TPicture picture;
    picture.LoadFromFile(QString::fromStdString(args.At(0)));
    std::unique_ptr<TGraphic> output(graphicClass());
    // --quality has an effect only when the output is a JPEG; for other classes the cast gives
    // null and the option is ignored. The cast to BYTE wraps, so 300 would become 44.
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(output.get()); jpeg && args.Has("--quality"))
        jpeg->SetJPEGQuality(BYTE(Number(args.Option("--quality"))));
    output->Assign(picture.Graphic());
    output->SaveToFile(QString::fromStdString(args.At(1)));
    return 0;
}

int Info(const Arguments& args) {
    std::unique_ptr<TGPImage> image(TGPImage::CreateFromFile(QString::fromStdString(args.At(0))));
    int width = 0, height = 0;
    image->GetSize(width, height);
    ::PixelFormat format = 0;
    image->CheckStatus(GdipGetImagePixelFormat(image->Native(), &format));
    // The animator is built just to read the frame count and delays; nothing is registered to run.
    const TGPImageAnimator animator(image.get());
    std::printf("size %d %d\npixelformat 0x%08X\nflags 0x%04X\nframes %d\ndelays", width, height,
                unsigned(format), image->GetFlags(), animator.FrameCount());
    for (const int delay : animator.Delays()) std::printf(" %d", delay);
    std::printf("\n");
    return 0;
}

// Prints each frame the animation applies, with the milliseconds since it started.
struct FramePrinter {
    // Started by Animate before the handler is registered, so the first frame already has a valid
    // time.
    QElapsedTimer clock;
    void Changed(TGPImageAnimator* animator) {
        std::printf("frame %d %lld\n", animator->CurrentFrame(),
                    static_cast<long long>(clock.elapsed()));
        // Output to a pipe is buffered in blocks, so without the flush a reader would get the
        // frames late and in bunches.
        std::fflush(stdout);
    }
};

int Animate(const Arguments& args, QCoreApplication& application) {
    std::unique_ptr<TGPImage> image(TGPImage::CreateFromFile(QString::fromStdString(args.At(0))));
    FramePrinter printer;
    printer.clock.start();
    // The handler points at the local printer, so it must be stopped before this method returns.
    // StopAnimate gets the same image and handler that were registered.
    const TGPAnimatorEvent handler(&printer, &FramePrinter::Changed);
    if (TGPImageAnimator::Animate(image.get(), handler) == nullptr) {
        std::printf("no animation\n");
        return 0;
    }
    // The event loop runs until this timer calls quit after MS milliseconds; without it exec would
    // not return.
    QTimer::singleShot(Number(args.At(1)), &application, &QCoreApplication::quit);
    application.exec();
    TGPImageAnimator::StopAnimate(image.get(), handler);
    return 0;
}

// typeid on a reference to a polymorphic class gives the type that was thrown, so the message says
// EFOpenError and not std::exception. If demangling fails, the raw type name is used.
std::string ClassOf(const std::exception& error) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : typeid(error).name();
    // __cxa_demangle returns memory from malloc that the caller must free. The text has been
    // copied into result by now, and freeing null is harmless.
    std::free(name);
    return result;
}

int Run(int argc, char** argv, QCoreApplication& application) {
    if (argc < 2)
        throw UsageError(
            "kqimage blend|alphablend|stretch|slice|region|quantize|save|info|animate ...");
    const std::string command = argv[1];
    // The list names the options that take no value. A new flag has to be added here, or it would
    // swallow the word after it. Options are parsed before the command is looked up, so a missing
    // value is reported ahead of an unknown command.
    const Arguments args(argc, argv, {"--top-down", "--ddb"});
    if (command == "blend") return Blend(args);
    if (command == "alphablend") return AlphaBlend(args);
    if (command == "stretch") return Stretch(args);
    if (command == "slice") return Slice(args);
    if (command == "region") return Region(args);
    if (command == "quantize") return Quantize(args);
    if (command == "save") return Save(args);
    if (command == "info") return Info(args);
    if (command == "animate") return Animate(args, application);
    throw UsageError("unknown command: " + command);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Declared outside the try block, so it outlives the pictures and surfaces that the commands
    // create inside Run.
    TImagingUnits units;
    try {
        return Run(argc, argv, application);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "error: usage: %s\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s: %s\n", ClassOf(error).c_str(), error.what());
    }
    return 1;
}
