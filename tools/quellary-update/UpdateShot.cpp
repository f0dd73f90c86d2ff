#include "UpdateShot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include "core/SysConfigs.h"
#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQSkinUnits.h"
#include "kqcontrols/LanguageMgr.h"
#include "update/UpdateMainForm.h"
#include "vcl/Application.h"
#include "vcl/Dispatcher.h"
#include "vcl/StockClasses.h"

namespace {

// Runs the loop and the main thread's queue until the window has left the checking page, closed
// itself, or twenty seconds passed (the pool's own time-outs end the request before that).
void WaitForReply(TUpdateMainForm* window) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (UpdateMainForm() == window && window->Page() == TUpdateMainForm::upCheck &&
           std::chrono::steady_clock::now() < end) {
        CheckSynchronize(std::chrono::milliseconds(5));
        Application->ProcessMessages();
    }
}

}  // namespace

bool WriteUpdateWindowShot(const QString& address, const QString& version, const TUpdateKey& key,
                           const QString& pngFile, QString& error) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quellary-update";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    // The check's settings (the skipped version) live in a scratch file, not beside the program.
    QTemporaryDir scratch;
    bool written = false;
    {
        // The imaging and skin units, as the program's main runs them.
        const TImagingUnits imaging;
        const TSkinUnits skin;
        RegisterStockClasses();
        TKQSkinEngine& engine = *SkinEngine();
        engine.SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("SkinForm.xml")});
        engine.SetSkinFolder(folder + QStringLiteral("/Skin/Default"));
        engine.Reload();
        LoadLanguages(folder + QStringLiteral("/Languages/*.xml"));
        SelectLanguage(QStringLiteral("ENG"));
        DefaultConfig.Init(scratch.filePath(QStringLiteral("LiveUpdate.ini")),
                           QStringLiteral("System"));

        TUpdateMainForm* window = CreateSkinned<TUpdateMainForm>(Application);
        window->Manager().SetPublicKey(key);
        window->Start(true, address, version);
        window->Show();
        WaitForReply(window);
        if (UpdateMainForm() != window) {
            error = QStringLiteral("the update window closed before it could be pictured");
        } else {
            window->Update();
            Application->ProcessMessages();
            written = window->grab().toImage().save(pngFile, "PNG");
            if (!written) error = QStringLiteral("cannot write ") + pngFile;
        }
        FreeUpdateMainForm();
        DefaultConfig = TConfig();
    }
    DoneApplication();
    return written;
}
