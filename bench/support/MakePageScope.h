// What the benchmarks of the make page and its editors share: the application over a scratch home
// with the shipped English texts, the default skin and a copy of the shipped resources, generated
// camera-like photos, the shipped Simple theme, running the main thread until something happened,
// and the page filling a 1023 x 685 main window over a project, its player on the object
// factory's engine through the program's window host (or a host the benchmark gives, which
// watches the frames). The benchmark's target defines LANGUAGE_FOLDER, QUELLARY_PROGRAM_FOLDER
// and SHIPPED_SKIN, and reaches app/shell/tests for the scratch application.
#pragma once

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "ScratchApp.h"
#include "SkinBenchScope.h"
#include "core/KQProj.h"
#include "core/MoxResourceLib.h"
#include "factorion/FactorionLoader.h"
#include "kqcontrols/LanguageMgr.h"
#include "make/MakeFrame.h"
#include "make/QuelBoard.h"
#include "player/PlayerFrame.h"
#include "vcl/Dispatcher.h"
#include "vcl/Forms.h"
#include "vcl/VideoWindowHost.h"

namespace makebench {

using Clock = std::chrono::steady_clock;

inline constexpr int kWindowWidth = 1023;
inline constexpr int kWindowHeight = 685;

inline double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The value below which `fraction` of the values lie (0 for none).
inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(std::ceil(fraction * double(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

// The application object over a scratch home with the shipped texts (English), the default
// skin, a copy of the shipped resource folder with its library binding and the silent sound
// output: made once for the run. `failure` says what could not be made (empty when all was).
struct TMakePageScope {
    QTemporaryDir scratch;
    std::unique_ptr<TApp> app;
    std::string failure;

    TMakePageScope() {
        bench::Skin();
        const QString home = scratch.filePath(QStringLiteral("home/"));
        const QString program = scratch.filePath(QStringLiteral("program/"));
        app = shelltest::MakeScratchApp(home, program, QStringLiteral(LANGUAGE_FOLDER));
        App = app.get();
        shelltest::UseSkin(QStringLiteral(SHIPPED_SKIN));
        LoadLanguages(program + QStringLiteral("Languages/*.xml"));
        if (!SelectLanguage(QStringLiteral("ENG"))) failure = "no English texts";
        namespace fs = std::filesystem;
        const fs::path root = scratch.path().toStdString();
        std::error_code error;
        fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource", root / "Resource",
                 fs::copy_options::recursive, error);
        if (error) failure = "cannot copy the resource folder";
        setenv("QUELLARY_RESOURCE_DIR", (root / "Resource").c_str(), 1);
        setenv("QUELLARY_TRACE", (root / "trace.txt").c_str(), 1);
        setenv("QUELLARY_AUDIO", "null", 1);
        ResourceLib = new TMoxResourceLib;
    }
    ~TMakePageScope() {
        delete ResourceLib;
        ResourceLib = nullptr;
        App = nullptr;
        app.reset();
    }

    // `count` distinct camera-like photos in the scratch folder, named by `pattern` with the
    // number, written by a few threads; empty when one could not be written.
    QStringList MakePhotos(const QString& pattern, int count, int width, int height) {
        QStringList paths;
        for (int index = 0; index < count; ++index)
            paths << scratch.filePath(pattern.arg(index, 3, 10, QLatin1Char('0')));
        std::atomic<int> next{0};
        std::atomic<bool> written{true};
        std::vector<std::thread> writers;
        for (int thread = 0; thread < 3; ++thread)
            writers.emplace_back([&] {
                for (int index = next++; index < count; index = next++) {
                    OwnedPicture picture =
                        bench::CameraLikePhoto(width, height, unsigned(index + 1));
                    if (!bench::WriteJpeg(paths[index].toStdString(), picture.get(), 95))
                        written = false;
                }
            });
        for (std::thread& writer : writers) writer.join();
        return written ? paths : QStringList();
    }
};

inline std::unique_ptr<TKQTemplateResource> SimpleTheme() {
    TKQTemplateMgr* templates = ResourceLib ? ResourceLib->TemplateMgr() : nullptr;
    for (INT index = 0; templates && index < templates->GetCount(); ++index) {
        std::unique_ptr<TResourceBase> resource = templates->GetResource(index);
        auto* theme = dynamic_cast<TKQTemplateResource*>(resource.get());
        if (theme && QFileInfo(theme->GetFolder()).fileName() == u"Simple") {
            resource.release();
            return std::unique_ptr<TKQTemplateResource>(theme);
        }
    }
    return {};
}

// A new project of the Simple theme with `files` before its closing cell, added by the project
// directly, owned by `owner`; null when it cannot be made.
inline std::unique_ptr<TKQProj> OpenSimpleProject(const QStringList& files, HWND owner) {
    const std::unique_ptr<TKQTemplateResource> theme = SimpleTheme();
    auto made = std::make_unique<TKQProj>();
    made->SetOwnerWindow(owner);
    if (!theme || !made->OpenTemplate(theme.get())) return {};
    if (!files.isEmpty()) {
        ComPtr<TAddClipsParams> added(new TAddClipsParams(files));
        if (!made->AddMediaFiles(added.Get(), made->GetClosingIndex())) return {};
    }
    return made;
}

// Runs the main thread (Qt's events and the dispatcher's queue) until `done` or `seconds` passed;
// false on the time-out.
template <class Done>
bool RunUntil(Done done, double seconds = 120.0) {
    const Clock::time_point start = Clock::now();
    while (!done()) {
        if (MsSince(start) > seconds * 1000.0) return false;
        CheckSynchronize();
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The same, asleep between events as the program's event loop is (a 1 ms timer wakes it for the
// dispatcher's queue), so that waiting takes no processor time from the threads waited for.
template <class Done>
bool WaitUntil(Done done, double seconds = 120.0) {
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    const Clock::time_point start = Clock::now();
    while (!done()) {
        if (MsSince(start) > seconds * 1000.0) return false;
        CheckSynchronize();
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The main window: the page filling a form, its player on the real engine through the program's
// window host (or `host`, which must outlive the window), and the project the page shows.
struct TMakePageWindow {
    std::unique_ptr<TVideoWindowHost> ownHost;
    std::unique_ptr<TForm> form;
    QPointer<TfraMake> page;
    std::unique_ptr<TKQProj> project;

    explicit TMakePageWindow(IVideoWindowHost* host = nullptr) {
        if (!host) {
            ownHost = std::make_unique<TVideoWindowHost>();
            host = ownHost.get();
        }
        SetFactorionWindowHost(host);
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, kWindowWidth, kWindowHeight);
        page = CreateSkinned<TfraMake>(form.get());
        page->SetParent(form.get());
        page->SetAlign(alClient);
        page->Player()->HandleNeeded();
        form->Show();
        bench::WaitForExposure(*form);
    }
    ~TMakePageWindow() {
        delete page.data();
        form.reset();
        project.reset();
        SetFactorionWindowHost(nullptr);
    }
    TMakePageWindow(const TMakePageWindow&) = delete;
    TMakePageWindow& operator=(const TMakePageWindow&) = delete;

    // A new project of the Simple theme with `files` before its closing cell, added by the
    // project directly, handed to the page; false when it cannot be made.
    bool Open(const QStringList& files) {
        std::unique_ptr<TKQProj> made = OpenSimpleProject(files, form->Handle());
        if (!made) return false;
        page->SetProject(made.get());
        project = std::move(made);
        RunUntil([] { return true; });
        return true;
    }
    TQuelBoard* Board() const { return page->QuelBoard; }
    void Deliver() {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
};

}  // namespace makebench
