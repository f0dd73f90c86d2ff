/*
 * Builds and takes down the surroundings a project needs in a test, and offers helpers to make
 * projects and read them back. Messages a project posts to its owner window are queued until
 * Posts() delivers them to OwnerProc, which counts them. ThemeProject() relies on this to hand out
 * a project whose opening messages are already used up. Storyboard() and PictureFiles() turn the
 * clips into plain lists that tests can compare.
 */
#include "ProjectFixture.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "core/KQProj.h"
#include "core/MoxResourceLib.h"
#include "vcl/Application.h"

namespace coretest {

namespace fs = std::filesystem;

void ProjectFixture::SetUp() {
    // Qt picks its platform while the application object is constructed, so this has to be set
    // before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    m_application = std::make_unique<QApplication>(m_argc, m_argv);
    const fs::path shipped = fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource";
    fs::copy(shipped, m_scratch / "Resource", fs::copy_options::recursive);
    setenv("QUELLARY_RESOURCE_DIR", (m_scratch / "Resource").c_str(), 1);
    setenv("QUELLARY_TRACE", (m_scratch / "trace.txt").c_str(), 1);
    // Comes after the copy and before the library is made, so a test's changes are in place when
    // the resources are read.
    AdjustResources(QString::fromStdString((m_scratch / "Resource").string()));
    ResourceLib = new TMoxResourceLib;
    m_owner = AllocateHWnd(TWndMethod(this, &ProjectFixture::OwnerProc));
}

// Undoes SetUp from the end: the window goes first and the QApplication last, after everything
// that was made while it existed.
void ProjectFixture::TearDown() {
    DeallocateHWnd(m_owner);
    FinalizeProjectBridge();
    delete ResourceLib;
    ResourceLib = nullptr;
    DoneApplication();
    m_application.reset();
}

void ProjectFixture::OwnerProc(TMessage& message) {
    if (message.Msg == WM_PROJECTCHANGED) ++m_posts;
}

QString ProjectFixture::Scratch(const QString& name) const {
    return QString::fromStdString((m_scratch / name.toStdString()).string());
}

QString ProjectFixture::Photo(const QString& name, int width, int height) const {
    QImage image(width, height, QImage::Format_RGB32);
    // The remainder keeps the hue within 0 to 359, so a hash of 725 gives hue 5. Different names
    // can share a colour.
    const auto seed = static_cast<int>(qHash(name) % 360);
    image.fill(QColor::fromHsv(seed, 160, 200));
    const QString path = Scratch(name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

void ProjectFixture::WriteText(const QString& path, const QByteArray& text) const {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

std::unique_ptr<TKQTemplateResource> ProjectFixture::ThemeNamed(const QString& name) const {
    TKQTemplateMgr* templates = ResourceLib ? ResourceLib->TemplateMgr() : nullptr;
    if (!templates) return {};
    for (INT index = 0; index < templates->GetCount(); ++index) {
        std::unique_ptr<TResourceBase> resource = templates->GetResource(index);
        auto* theme = dynamic_cast<TKQTemplateResource*>(resource.get());
        if (theme && QFileInfo(theme->GetFolder()).fileName() == name) {
            // Ownership moves from the base pointer to the typed one. Without the release, both
            // would delete the same object.
            resource.release();
            return std::unique_ptr<TKQTemplateResource>(theme);
        }
    }
    return {};
}

int ProjectFixture::Posts() {
    // Queued messages are delivered before the counter is read and reset, or they would show up in
    // the next call's answer.
    Application->ProcessMessages();
    return std::exchange(m_posts, 0);
}

std::unique_ptr<TKQProj> ProjectFixture::ThemeProject(const QString& theme) {
    auto project = std::make_unique<TKQProj>();
    // The owner is set before the theme is opened, so the messages from opening reach the window
    // and the Posts() call below can discard them.
    project->SetOwnerWindow(m_owner);
    const auto resource = ThemeNamed(theme);
    EXPECT_TRUE(resource) << theme.toStdString();
    EXPECT_TRUE(project->OpenTemplate(resource.get()));
    Posts();
    return project;
}

QStringList ProjectFixture::Storyboard(TKQProj& project) {
    QStringList lines;
    for (int index = 0; index < project.GetClipCount(); ++index) {
        const auto clip = project.GetClip(index);
        lines << QStringLiteral("%1 %2 %3")
                     .arg(clip->GetGroupType())
                     .arg(clip->GetMediaType())
                     .arg(clip->GetSourceFile());
    }
    return lines;
}

QStringList ProjectFixture::PictureFiles(TKQProj& project) {
    QStringList files;
    for (int index = 0; index < project.GetClipCount(); ++index) {
        const auto clip = project.GetClip(index);
        if (clip->GetMediaType() == CLIP_PICTURE) files << clip->GetSourceFile();
    }
    return files;
}

}  // namespace coretest
