// What the tests of the project core share: an offscreen application, a scratch folder with a
// copy of the shipped resource folder, the resource-library binding over it (the global
// ResourceLib, as the application object makes it; its template manager lists the shipped
// themes of the program folder), generated photos, and an owner window that counts the
// project-changed messages posted to it. Each test case runs in a process of its own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/KQResource.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Handles.h"

class TKQProj;

namespace coretest {

class ProjectFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path in the scratch folder.
    QString Scratch(const QString& name) const;
    // A JPEG or PNG photo (by the name's extension) of the size, filled with a colour made from
    // the name, in the scratch folder.
    QString Photo(const QString& name, int width = 96, int height = 64) const;
    void WriteText(const QString& path, const QByteArray& text) const;
    // The shipped theme whose folder has this name, through the binding's template manager.
    std::unique_ptr<TKQTemplateResource> ThemeNamed(const QString& name) const;

    // Called with the scratch copy of the resource folder before the resource library reads
    // it; a test adds or changes resources there.
    virtual void AdjustResources(const QString& folder) { (void)folder; }

    // A hidden window that counts the project-changed messages it receives.
    HWND Owner() const { return m_owner; }
    // Delivers what is queued and answers the project-changed messages received since the last
    // call.
    int Posts();

    // A project with the theme opened, owned by Owner(); the posts are counted from then on.
    std::unique_ptr<TKQProj> ThemeProject(const QString& theme = "Simple");
    // The storyboard as lines "group kind file" for comparisons.
    static QStringList Storyboard(TKQProj& project);
    // The source files of the picture items, in storyboard order.
    static QStringList PictureFiles(TKQProj& project);

private:
    void OwnerProc(TMessage& message);

    std::unique_ptr<QApplication> m_application;
    testsupport::ScratchFolder m_scratch;
    HWND m_owner = nullptr;
    int m_posts = 0;
    int m_argc = 1;
    char m_name[5] = "test";
    char* m_argv[2] = {m_name, nullptr};
};

}  // namespace coretest
