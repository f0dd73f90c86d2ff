// The theme page's board and package installer beside Qt and libarchive, offscreen:
// - the theme board (TQuelView) 1280 x 720 with its scroll bar, 300 themes with 214 x 120
//   thumbnails, captions and a text button each, on the shipped default skin, scrolled one row a
//   step and repainted at once, beside a QListView in icon mode over the same thumbnails and
//   captions in the same grid. Goal: at least 60 repaints a second and at most 1.0 times Qt's
//   time per repaint;
// - installing a generated ~300 MB theme package (four video-like incompressible files stored,
//   music, and 500 small pictures and text files, most of them deflated) with UnzipPackage over
//   the theme's folder as the page has it before an install (its description and thumbnail),
//   beside libarchive's archive_read_extract of the same zip into a fresh folder. Goal: at most
//   1.1 times libarchive's time. The installer syncs what it extracted before it swaps the folder
//   in; libarchive followed by a sync of the file system is the like-for-like reference.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "SkinBenchScope.h"
#include "kqcontrols/KQScrollBar.h"
#include "theme/package/PackageInstaller.h"
#include "views/QuelView.h"

namespace {

namespace fs = std::filesystem;
using bench::Skin;
using bench::WaitForExposure;

// ---- the board ----

constexpr int kFormWidth = 1280;
constexpr int kFormHeight = 720;
constexpr int kBarWidth = 17;
constexpr int kThemes = 300;
// The board's default cell and picture.
constexpr QSize kCell(226, 176);
constexpr QSize kPicture(214, 120);

QString ThemeCaption(int index) {
    return QStringLiteral("Theme %1").arg(index + 1, 3, 10, QLatin1Char('0'));
}

// A thumbnail: a scene of soft bands and a framed box whose colours change from theme to theme.
QImage Thumbnail(int index) {
    QImage picture(kPicture, QImage::Format_ARGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, kPicture.height());
    sky.setColorAt(0, QColor::fromHsv((index * 37) % 360, 90, 240));
    sky.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 160, 120));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor::fromHsv((index * 53) % 360, 200, 220));
    painter.drawEllipse(QRect(20 + index % 80, 20, 60, 60));
    return picture;
}

// The thumbnail as the page keeps it: a 32-bit bitmap.
std::unique_ptr<TBitmap> ThumbnailBitmap(int index) {
    const QImage picture = Thumbnail(index);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(picture.width(), picture.height());
    for (int row = 0; row < picture.height(); ++row)
        std::memcpy(bitmap->ScanLine(row), picture.constScanLine(row),
                    std::size_t(picture.width()) * 4);
    return bitmap;
}

// The page's part of the board: each cell draws its theme's thumbnail and has a "Use" text
// button (tag 1, always shown) and a play button (tag 2, shown while the mouse is over the cell).
struct TThemeBoard {
    TForm form{nullptr};
    TKQScrollBar* bar = new TKQScrollBar(&form);
    TQuelView* view = new TQuelView(&form);
    std::vector<std::unique_ptr<TBitmap>> thumbnails;

    TThemeBoard() {
        form.SetBounds(0, 0, kFormWidth, kFormHeight);
        bar->SetKind(sbVertical);
        bar->SetParent(&form);
        bar->SetBounds(kFormWidth - kBarWidth, 0, kBarWidth, kFormHeight);
        view->SetParent(&form);
        view->SetBounds(0, 0, kFormWidth - kBarWidth, kFormHeight);
        view->SetScrollBar(bar);
        view->OnDrawItem = TQuelDrawItemEvent(this, &TThemeBoard::DrawItem);
        view->OnItemBtnPartId = TQuelItemBtnPartIdEvent(this, &TThemeBoard::ButtonPart);
        view->OnItemBtnDrawText = TQuelItemBtnTextEvent(this, &TThemeBoard::ButtonText);
        view->BeginUpdate();
        for (int index = 0; index < kThemes; ++index) {
            thumbnails.push_back(ThumbnailBitmap(index));
            TQuelItem* item = view->AddItem(0);
            item->SetCaption(ThemeCaption(index));
            item->Data = thumbnails.back().get();
            item->AddButton(TRect{148, 140, 219, 162}, 1);
            item->AddButton(TRect{87, 50, 139, 102}, 2);
        }
        view->EndUpdate();
    }
    void DrawItem(TObject*, TQuelItem* item, const TRect& rect) {
        item->Canvas()->StretchDraw(rect, static_cast<TBitmap*>(item->Data));
    }
    void ButtonPart(TObject*, TQuelItem*, int& part, int tag) { part = tag == 1 ? 2 : 1; }
    void ButtonText(TObject*, TQuelItem*, QString& text, int tag) {
        if (tag == 1) text = QStringLiteral("Use");
    }
};

void ThemeBoardScroll(benchmark::State& state) {
    Skin();
    TThemeBoard board;
    board.form.Show();
    WaitForExposure(board.form);
    board.view->Repaint();
    const int last = board.bar->Max() - board.bar->PageSize() + 1;
    for (auto _ : state) {
        const int next = board.bar->Position() + kCell.height();
        board.bar->SetPosition(next > last ? 0 : next);
        board.view->Repaint();
    }
    bench::RepaintRate(state);
    bench::GoalRatio(state, 1.0);
}
BENCHMARK(ThemeBoardScroll)->Name("ThemeBoardScroll300/ours")->UseRealTime();

void QtThemeListScroll(benchmark::State& state) {
    QWidget form;
    form.setGeometry(0, 0, kFormWidth, kFormHeight);
    auto* list = new QListView(&form);
    list->setGeometry(0, 0, kFormWidth, kFormHeight);
    list->setViewMode(QListView::IconMode);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setIconSize(kPicture);
    list->setGridSize(kCell);
    QStandardItemModel model;
    for (int index = 0; index < kThemes; ++index) {
        auto* item =
            new QStandardItem(QIcon(QPixmap::fromImage(Thumbnail(index))), ThemeCaption(index));
        item->setEditable(false);
        model.appendRow(item);
    }
    list->setModel(&model);
    form.show();
    WaitForExposure(form);
    bench::ItemViewScrolls(state, *list, *list->verticalScrollBar(), kCell.height());
    bench::Anchor(state, "QListView");
}
BENCHMARK(QtThemeListScroll)->Name("ThemeBoardScroll300/anchor")->UseRealTime();

// ---- the package ----

constexpr char kGuid[] = "{5E1A7C0D-3B2F-4E61-9A8D-0C1B2A3F4E5D}";
constexpr char kAlias[] = "Alpine Lakes";

// Bytes no compressor shrinks, as in a video: a xorshift stream.
std::string Incompressible(std::size_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(&bytes[at], &state, 8);
    }
    return bytes;
}

// Text like a theme's descriptions and caption settings.
std::string TextFile(int index, std::size_t size) {
    std::string text;
    while (text.size() < size)
        text += "<Item Id=\"" + std::to_string(index) + "-" + std::to_string(text.size()) +
                "\" Left=\"12\" Top=\"34\" Width=\"640\" Height=\"360\" Effect=\"Fade\"/>\r\n";
    return text;
}

// The theme's description.
std::string Description() {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Template>\r\n"
               "<Alians>Alpine Lakes</Alians>\r\n<GUID>") +
           kGuid + "</GUID>\r\n</Template>\r\n";
}

struct TPackageEntry {
    std::string name;
    std::string bytes;
    bool store = false;  // already compressed: stored as it is
};

// A theme as a packer makes it: the description, timeline and thumbnail, four videos and the
// music stored, 300 pictures (stored) and 200 text files (deflated) in sub-folders.
std::vector<TPackageEntry> ThemeEntries() {
    std::vector<TPackageEntry> entries;
    entries.push_back({"Template.ini", Description()});
    entries.push_back({"Template.xml", "<?xml version=\"1.0\"?>\n<TimeLineProgram/>\n"});
    entries.push_back({"Thumbnail.jpg", Incompressible(12 * 1024, 1), true});
    const std::pair<const char*, std::size_t> videos[] = {{"Background.wmv", 110'000'000},
                                                          {"Opening.wmv", 60'000'000},
                                                          {"Ending.wmv", 60'000'000},
                                                          {"Video.wmv", 24'000'000},
                                                          {"Music.mp3", 8'000'000}};
    std::uint64_t seed = 2;
    for (const auto& [name, size] : videos)
        entries.push_back({name, Incompressible(size, ++seed), true});
    for (int index = 0; index < 300; ++index)
        entries.push_back({"Pictures/Frame" + std::to_string(index) + ".jpg",
                           Incompressible(std::size_t(20'000 + index * 97), ++seed), true});
    for (int index = 0; index < 200; ++index)
        entries.push_back({"Captions/Caption" + std::to_string(index) + ".xml",
                           TextFile(index, std::size_t(2'000 + index * 31))});
    return entries;
}

// Writes the package and adds up its entries' sizes; an empty text when it was made, else what
// failed.
std::string MakePackage(const fs::path& path, std::uintmax_t& unpackedBytes) {
    const std::vector<TPackageEntry> entries = ThemeEntries();
    for (const TPackageEntry& entry : entries) unpackedBytes += entry.bytes.size();
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return "zip_open failed";
    for (const char* folder : {"Pictures/", "Captions/"})
        if (zip_dir_add(zip, folder, ZIP_FL_ENC_UTF_8) < 0) return zip_strerror(zip);
    for (const TPackageEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer(zip, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return "zip_file_add failed";
        }
        if (zip_set_file_compression(zip, zip_uint64_t(index),
                                     entry.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0)
            return zip_strerror(zip);
    }
    if (zip_close(zip) != 0) {
        const std::string failure = zip_strerror(zip);
        zip_discard(zip);
        return failure;
    }
    return {};
}

struct TPackageFixture {
    fs::path folder;
    fs::path zip;
    std::string failure;
    std::uintmax_t unpackedBytes = 0;
    TPackageFixture() {
        char pattern[] = "/tmp/ThemePageBench-XXXXXX";
        if (!::mkdtemp(pattern)) {
            failure = "no temporary folder";
            return;
        }
        folder = pattern;
        zip = folder / "Theme.zip";
        failure = MakePackage(zip, unpackedBytes);
    }
    ~TPackageFixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // A fresh, empty folder for one run.
    fs::path Fresh(const char* name) const {
        const fs::path path = folder / name;
        std::error_code ignored;
        fs::remove_all(path, ignored);
        fs::create_directories(path);
        return path;
    }
};

TPackageFixture& Package() {
    static TPackageFixture fixture;
    return fixture;
}

// Whether the folder is a usable theme by what the template library's IsValid looks at: its
// timeline file. (The library itself is not asked: it refuses a GUID it already lists, so every
// repetition after the first would fail.)
bool HasTimeline(const std::string& folder) {
    return fs::is_regular_file(fs::path(folder) / "Template.xml");
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Throughput(benchmark::State& state) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(Package().unpackedBytes));
}

void UnzipThemePackage(benchmark::State& state) {
    const TPackageFixture& package = Package();
    if (!bench::FixtureReady(state, package.failure)) return;
    InstallOptions options;
    options.isValidTemplate = HasTimeline;
    for (auto _ : state) {
        // The theme's folder as the online list left it: its description and thumbnail.
        const fs::path templates = package.Fresh("Templates");
        fs::create_directories(templates / kAlias);
        WriteFile(templates / kAlias / "Template.ini", Description());
        WriteFile(templates / kAlias / "Thumbnail.jpg", Incompressible(12 * 1024, 1));
        const auto start = std::chrono::steady_clock::now();
        const PackageResult result =
            UnzipPackage(package.zip.string(), templates.string(), kAlias, kGuid, options);
        state.SetIterationTime(SecondsSince(start));
        if (!result) {
            state.SkipWithError(PackageErrorText(result.error));
            break;
        }
    }
    Throughput(state);
    bench::GoalRatio(state, 1.1);
}
BENCHMARK(UnzipThemePackage)
    ->Name("ThemeUnzip300MB/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

std::string ErrorOf(archive* reader) {
    const char* text = archive_error_string(reader);
    return text ? text : "libarchive failed";
}

// archive_read_extract of every entry into the current folder, with the checks against names
// that leave it; an empty text when all were written.
std::string ExtractWithLibarchive(const fs::path& zip) {
    archive* reader = archive_read_new();
    archive_read_support_format_zip(reader);
    std::string failure;
    if (archive_read_open_filename(reader, zip.c_str(), 64 * 1024) != ARCHIVE_OK) {
        failure = ErrorOf(reader);
    } else {
        const int flags = ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                          ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_NO_OVERWRITE;
        archive_entry* entry = nullptr;
        int status;
        while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK &&
               (status = archive_read_extract(reader, entry, flags)) == ARCHIVE_OK) {
        }
        if (status != ARCHIVE_EOF) failure = ErrorOf(reader);
    }
    archive_read_free(reader);
    return failure;
}

// libarchive extracting into a fresh folder; `synced`: followed by a sync of the folder's file
// system, as the installer syncs before its swap.
void LibarchiveExtract(benchmark::State& state, bool synced) {
    const TPackageFixture& package = Package();
    if (!bench::FixtureReady(state, package.failure)) return;
    const fs::path home = fs::current_path();
    for (auto _ : state) {
        const fs::path target = package.Fresh("Extracted");
        fs::current_path(target);
        const auto start = std::chrono::steady_clock::now();
        std::string failure = ExtractWithLibarchive(package.zip);
        if (synced && failure.empty()) {
            const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0 || ::syncfs(folder) != 0) failure = "syncfs failed";
            if (folder >= 0) ::close(folder);
        }
        state.SetIterationTime(SecondsSince(start));
        fs::current_path(home);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    Throughput(state);
    bench::Anchor(state, synced ? "libarchive + syncfs" : "libarchive");
}
BENCHMARK_CAPTURE(LibarchiveExtract, plain, false)
    ->Name("ThemeUnzip300MB/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
// The like-for-like reference: the same extraction made durable as the installer makes its own.
BENCHMARK_CAPTURE(LibarchiveExtract, synced, true)
    ->Name("ThemeUnzip300MB_SyncedLibarchive/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
