#include "ShotsPictures.h"

#include <QDir>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "GalleryFiles.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/ui/frmShare.h"
#include "shell/AboutForm.h"
#include "shell/MainForm.h"
#include "shell/SettingsForm.h"
#include "shell/SplashForm.h"
#include "shell/StartForm.h"
#include "update/UpdateMainForm.h"
#include "vcl/Application.h"

namespace {

// The sheet's margin around and between pictures, the height of a name's line and the width of
// a row's pictures with their gaps (two main windows).
constexpr int kSheetMargin = 12;
constexpr int kNameHeight = 20;
constexpr int kRowWidth = 2 * 1024 + kSheetMargin;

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

// The welcome window, pictured once its introduction plays (it opens after the window's first
// paint, and its first frame comes from the player's thread): at most a few seconds, so a window
// without its video is pictured as it is.
QImage WelcomePicture() {
    constexpr auto kPlayWait = std::chrono::seconds(10);
    std::unique_ptr<TfrmStart> form(CreateSkinned<TfrmStart>(Application));
    struct Playing {
        bool moved = false;
        void Position(TObject*, double position, double) { moved = moved || position > 0.0; }
    } playing;
    if (form->fraPlayer)
        form->fraPlayer->OnPlayerPosition = TPlayerPositionEvent(&playing, &Playing::Position);
    form->SetAtStartup(true);
    PictureOfShown(*form);
    const auto deadline = std::chrono::steady_clock::now() + kPlayWait;
    do {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (!playing.moved && std::chrono::steady_clock::now() < deadline);
    Application->ProcessMessages();
    if (form->fraPlayer) form->fraPlayer->OnPlayerPosition = {};
    return ClientAreaPicture(*form);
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

// Where each picture of the sheet goes (its name's line above it), and the sheet's size.
struct TSheetLayout {
    std::vector<QPoint> Places;
    QSize Size;
};

// Left to right in rows; a picture that does not fit beside the row's others starts the next
// row, below the row's tallest.
TSheetLayout LayOutSheet(const std::vector<TWindowShot>& shots) {
    TSheetLayout layout;
    int rowWidth = kRowWidth;
    for (const TWindowShot& shot : shots) rowWidth = std::max(rowWidth, shot.Picture.width());
    int left = kSheetMargin;
    int top = kSheetMargin;
    int rowHeight = 0;
    for (const TWindowShot& shot : shots) {
        if (left > kSheetMargin && left + shot.Picture.width() > kSheetMargin + rowWidth) {
            left = kSheetMargin;
            top += rowHeight + kSheetMargin;
            rowHeight = 0;
        }
        layout.Places.emplace_back(left, top);
        left += shot.Picture.width() + kSheetMargin;
        rowHeight = std::max(rowHeight, kNameHeight + shot.Picture.height());
    }
    layout.Size = QSize(rowWidth + 2 * kSheetMargin, top + rowHeight + kSheetMargin);
    return layout;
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
    shots.push_back({QStringLiteral("welcome"), WelcomePicture()});
    shots.push_back({QStringLiteral("share"), PictureOfNew<TfrmShare>(Application)});
    AddUpdateWindowShots(shots);
    return shots;
}

QImage ContactSheet(const std::vector<TWindowShot>& shots) {
    const TSheetLayout layout = LayOutSheet(shots);
    QImage sheet(layout.Size, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(kNameHeight - 6);
    font.setBold(true);
    painter.setFont(font);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const QPoint place = layout.Places[i];
        const QImage& picture = shots[i].Picture;
        painter.drawText(QRect(place.x(), place.y(), picture.width(), kNameHeight),
                         Qt::AlignVCenter, shots[i].Name);
        painter.drawImage(place.x(), place.y() + kNameHeight, picture);
    }
    return sheet;
}

bool WriteWindowShots(const std::vector<TWindowShot>& shots, const QString& folder,
                      QString& error) {
    const QDir directory(folder);
    if (!directory.mkpath(QStringLiteral("."))) {
        error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    for (const TWindowShot& file : shots) {
        const QString path = directory.filePath(file.Name + QStringLiteral(".png"));
        if (!WriteGalleryPicture(path, file.Picture)) {
            error = QStringLiteral("cannot write the picture %1").arg(path);
            return false;
        }
    }
    return true;
}

bool ReadWindowShots(const QString& folder, const QStringList& names,
                     std::vector<TWindowShot>& shots, QString& error) {
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        const QImage picture(path);
        if (picture.isNull()) {
            error = QStringLiteral("cannot read the picture %1").arg(path);
            return false;
        }
        shots.push_back({name, picture});
    }
    return true;
}
