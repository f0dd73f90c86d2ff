#include "ShotsPictures.h"

#include <QDir>
#include <QPainter>
#include <algorithm>
#include <functional>
#include <memory>

#include "GalleryFiles.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/LanguageMgr.h"
#include "shell/AboutForm.h"
#include "shell/MainForm.h"
#include "shell/SettingsForm.h"
#include "shell/SplashForm.h"
#include "shell/StartForm.h"
#include "update/UpdateMainForm.h"
#include "vcl/Application.h"

namespace {

// The sheet's margin around and between pictures, and the height of a name's line.
constexpr int kSheetMargin = 12;
constexpr int kNameHeight = 20;

// The shown window's client area once it has painted.
QImage PictureOfShown(TCustomForm& form) {
    form.Show();
    form.Update();
    Application->ProcessMessages();
    return ClientAreaPicture(form);
}

// A window of the class made by its form files, set up, shown, pictured and freed.
template <class Form>
QImage PictureOfNew(TComponent* owner, const std::function<void(Form&)>& prepare = {}) {
    std::unique_ptr<Form> form(CreateSkinned<Form>(owner));
    if (prepare) prepare(*form);
    return PictureOfShown(*form);
}

QImage SplashPicture() {
    ShowSplash();
    const QImage picture = PictureOfShown(*SplashWindow());
    FreeSplash();
    return picture;
}

// The update window on its three pages: the check under way (the marquee half across), an
// offer of two versions with what is new, and the latest-version result.
void AddUpdateWindowShots(std::vector<TWindowShot>& shots) {
    constexpr int kMarqueeSteps = 120;
    std::unique_ptr<TUpdateMainForm> window(CreateSkinned<TUpdateMainForm>(Application));
    window->lblProgressMsg->SetCaption(GetLangText(QStringLiteral("INF_UpdateConnectServer")));
    window->ProgressBar->SetMarquee(true);
    for (int step = 0; step < kMarqueeSteps; ++step) window->ProgressBar->StepMarquee();
    shots.push_back({QStringLiteral("update-check"), PictureOfShown(*window)});
    window->ProgressBar->SetMarquee(false);
    TUpdateResponse& reply = window->Manager().Response();
    reply.ExeUrl = QStringLiteral("https://update.example/setup/QuellarySetup-2.1.0.0.run");
    reply.Versions.Add(QStringLiteral("2.1.0.0"),
                       QStringLiteral("Uploads resume where they stopped.\n"
                                      "Captions show <b> & friends literally."));
    reply.Versions.Add(QStringLiteral("2.0.1.9"), QStringLiteral("First release on Linux."));
    window->ShowResponse();
    shots.push_back({QStringLiteral("update-whatsnew"), PictureOfShown(*window)});
    window->lblInformation->SetCaption(GetLangText(QStringLiteral("INF_UpdateLastVersion")));
    window->ShowPage(TUpdateMainForm::upInformation);
    shots.push_back({QStringLiteral("update-information"), PictureOfShown(*window)});
}

}  // namespace

std::vector<TWindowShot> TakeWindowShots(TfrmKQMain& window) {
    std::vector<TWindowShot> shots;
    shots.push_back({QStringLiteral("splash"), SplashPicture()});
    const QImage main = PictureOfShown(window);
    shots.push_back({QStringLiteral("main"), main});
    if (TMainPage* themes = window.Page(kThemePage)) {
        const TWinControl* frame = themes->Frame();
        shots.push_back({QStringLiteral("theme"),
                         main.copy(frame->Left(), frame->Top(), frame->Width(), frame->Height())});
    }
    shots.push_back({QStringLiteral("settings"),
                     PictureOfNew<TfrmSettings>(
                         Application, [](TfrmSettings& dialog) { dialog.InitDialog(); })});
    shots.push_back({QStringLiteral("about"), PictureOfNew<TfrmAbout>(&window)});
    shots.push_back({QStringLiteral("welcome"),
                     PictureOfNew<TfrmStart>(
                         Application, [](TfrmStart& dialog) { dialog.SetAtStartup(true); })});
    AddUpdateWindowShots(shots);
    return shots;
}

QImage ContactSheet(const std::vector<TWindowShot>& shots) {
    int width = 0;
    int height = kSheetMargin;
    for (const TWindowShot& shot : shots) {
        width = std::max(width, shot.Picture.width());
        height += kNameHeight + shot.Picture.height() + kSheetMargin;
    }
    QImage sheet(width + 2 * kSheetMargin, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setPen(Qt::black);
    int top = kSheetMargin;
    for (const TWindowShot& shot : shots) {
        painter.drawText(QRect(kSheetMargin, top, width, kNameHeight), Qt::AlignVCenter, shot.Name);
        top += kNameHeight;
        painter.drawImage(kSheetMargin, top, shot.Picture);
        top += shot.Picture.height() + kSheetMargin;
    }
    return sheet;
}

bool WriteWindowShots(const std::vector<TWindowShot>& shots, const QString& folder,
                      QString& error) {
    std::vector<TWindowShot> files = shots;
    files.push_back({QStringLiteral("sheet"), ContactSheet(shots)});
    const QDir directory(folder);
    if (!directory.mkpath(QStringLiteral("."))) {
        error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    for (const TWindowShot& file : files) {
        const QString path = directory.filePath(file.Name + QStringLiteral(".png"));
        if (!WriteGalleryPicture(path, file.Picture)) {
            error = QStringLiteral("cannot write the picture %1").arg(path);
            return false;
        }
    }
    return true;
}
