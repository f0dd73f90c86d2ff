// quellary-core's project commands as a user runs them, on a scratch home: a project of a
// shipped theme with generated photos made, saved and reopened, opened again with one photo gone,
// and listed among the saved projects.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <filesystem>

#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a scratch home and runs the tool as a separate program. The tool sees the
// settings made here only through the environment it inherits, so SetUp has to finish before the
// first run.
class ProjectCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource", m_scratch / "Resource",
                 fs::copy_options::recursive);
        fs::create_directories(m_scratch / "home/Documents");
        fs::create_directories(m_scratch / "runtime");
        // XDG_RUNTIME_DIR is meant to be accessible to its owner alone, and Qt complains about
        // other permissions.
        fs::permissions(m_scratch / "runtime", fs::perms::owner_all);
        setenv("QUELLARY_RESOURCE_DIR", (m_scratch / "Resource").c_str(), 1);
        setenv("HOME", (m_scratch / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_scratch / "home/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_scratch / "home/.local/share").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_scratch / "runtime").c_str(), 1);
        setenv("QUELLARY_INI", (m_scratch / "Quellary.ini").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    // Runs the tool; its exit status, its output in `lines`.
    int Run(const std::vector<std::string>& arguments, QStringList& lines) {
        const fs::path output = m_scratch / "output.txt";
        const int status = testsupport::RunProgram(QUELLARY_CORE, arguments, output);
        QFile file(QString::fromStdString(output.string()));
        // Clearing first means that a run whose output cannot be read leaves an empty list, not
        // the lines of the run before.
        lines.clear();
        if (file.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        return status;
    }

    // The image format follows from the extension in the name. The full path comes back, ready to
    // be passed as an argument.
    std::string Photo(const std::string& name, QRgb colour) {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(colour);
        const fs::path path = m_scratch / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
        return path.string();
    }
    std::string Path(const std::string& name) const { return (m_scratch / name).string(); }
    // Runs the tool (with `full` on a full disk, when given); what it wrote to standard error,
    // after checking that it failed.
    std::string Complaint(const std::vector<std::string>& arguments, const fs::path& full = {}) {
        testsupport::Command run{QUELLARY_CORE, arguments};
        // The command is replaced by one that runs it on the full disk, so the start and the wait
        // below are the same in both cases.
        if (!full.empty()) run = testsupport::OnFullDisk(full, run);
        const pid_t tool = testsupport::StartProgram(
            run.program, run.arguments, m_scratch / "output.txt", m_scratch / "err.txt");
        // An unexpected status is recorded without ending the test, so the caller still gets the
        // text to compare.
        EXPECT_EQ(testsupport::WaitForProgram(tool), 1);
        return testsupport::ReadFileBytes(m_scratch / "err.txt");
    }

private:
    testsupport::ScratchFolder m_scratch;
};

// The start is escaped because callers may pass characters that mean something in a pattern. Each
// line is a string of its own, so the anchor holds for every line.
QStringList Matching(const QStringList& lines, const QString& start) {
    return lines.filter(QRegularExpression("^" + QRegularExpression::escape(start)));
}

TEST_F(ProjectCommandsTest, AThemeProjectIsMadeSavedReopenedAndListed) {
    const std::string first = Photo("first.png", qRgb(200, 30, 30));
    const std::string second = Photo("second.png", qRgb(30, 30, 200));
    // The "saved" run at the end is given no folder, yet must find this project, so it has to lie
    // at this place below the scratch HOME.
    const std::string project = Path("home/Documents/Corvanta Quellary/Projects/Trip.vxp");
    fs::create_directories(fs::path(project).parent_path());
    QStringList lines;
    ASSERT_EQ(
        Run({"project", "--theme", "Simple", "--photos", first, second, "-o", project}, lines), 0)
        << lines.join('\n').toStdString();
    // The theme adds items of its own, such as the closing group, so the photos are picked out by
    // kind before they are counted.
    const QStringList images = Matching(lines, "item ").filter(" kind=image ");
    ASSERT_EQ(images.size(), 2);
    EXPECT_TRUE(
        images[0].endsWith("group=replaceable kind=image file=" + QString::fromStdString(first)));
    EXPECT_TRUE(images[1].endsWith("file=" + QString::fromStdString(second)));
    EXPECT_TRUE(Matching(lines, "item ").last().contains("group=closing"));
    EXPECT_TRUE(lines.contains("saved " + QString::fromStdString(project)));
    // The count is taken from the item lines of the same run: with five of them the line must read
    // "reopened items=5 same=yes". Without a reopened line, value(0) gives an empty string and the
    // check fails instead of reading past the end.
    EXPECT_EQ(Matching(lines, "reopened ").value(0),
              QString("reopened items=%1 same=yes").arg(Matching(lines, "item ").size()));

    // The project file still names this photo, so opening it has to cope with a missing source:
    // the run succeeds, reports the photo as unusable, drops its item and counts as modified.
    ASSERT_TRUE(fs::remove(second));
    ASSERT_EQ(Run({"open", project}, lines), 0);
    EXPECT_EQ(
        Matching(lines, "unusable "),
        QStringList{"unusable " + QString::fromStdString(second) + ": there is no such file"});
    EXPECT_TRUE(lines.contains("modified=1"));
    EXPECT_TRUE(lines.contains("posts=1"));
    EXPECT_TRUE(lines.contains("template=Simple"));
    EXPECT_EQ(Matching(lines, "item ").filter(" kind=image ").size(), 1);

    ASSERT_EQ(Run({"saved"}, lines), 0);
    EXPECT_TRUE(lines.contains("project Trip " + QString::fromStdString(project)))
        << lines.join('\n').toStdString();
}

// A project that cannot be opened is named with what is wrong with it, in the words of the
// program's window.
TEST_F(ProjectCommandsTest, AProjectThatCannotBeOpenedIsNamedWithItsCause) {
    QStringList lines;
    const std::string good = Path("good.vxp");
    ASSERT_EQ(
        Run({"project", "--theme", "Simple", "--photos", Photo("p.png", qRgb(1, 2, 3)), "-o", good},
            lines),
        0);
    std::string unknown = testsupport::ReadFileBytes(good);
    // The search starts at the Template element, so a GUID earlier in the file is left alone. The
    // 6 is the length of "<GUID>": a tag at offset 100 puts the value at 106, and the replacement
    // covers everything from there up to the closing tag.
    const std::size_t guid = unknown.find("<GUID>", unknown.find("<Template>")) + 6;
    unknown.replace(guid, unknown.find("</GUID>", guid) - guid, "{0DDBA11-0000}");
    // Writes a file and gives back its path, so a case in the table below can make its own file in
    // place.
    const auto file = [&](const std::string& name, const std::string& bytes) {
        testsupport::WriteFileBytes(Path(name), bytes);
        return Path(name);
    };
    const std::string large = file("large.vxp", "<a/>");
    // 256 shifted left by 20 is 268435456 bytes, and the one added makes the file the smallest
    // that exceeds the limit.
    fs::resize_file(large, (std::uintmax_t{256} << 20) + 1);
    fs::create_directory(Path("folder.vxp"));
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang. The
    // tool has to look at the kind of file before it opens it.
    ASSERT_EQ(mkfifo(Path("pipe.vxp").c_str(), 0600), 0);
    // A cause may be just the beginning of the message, since the check searches for it within the
    // output. The files "garbage.vxp" and "cut.vxp" are both incomplete XML, but only the one that
    // starts as a real project is reported as cut short.
    const struct {
        std::string project;
        std::string cause;
    } cases[] = {
        {file("garbage.vxp", "<nothing"),
         "the file is not a project file (its content is not XML)."},
        {file("empty.vxp", ""), "the file is empty or cut short, as an interrupted save or copy"},
        {file("cut.vxp", testsupport::ReadFileBytes(good).substr(0, 700)),
         "the file is empty or cut short"},
        {file("other.vxp", "<Storyboard/>"),
         "the file is XML, but not a project (no timeline naming one theme)."},
        {file("unknown.vxp", unknown),
         "its theme is not installed: {0DDBA11-0000}. Download the theme from the online themes"},
        {large, "the file is larger than 256 MiB, more than any project can be."},
        {Path("folder.vxp"), "it is a folder, not a file."},
        {Path("pipe.vxp"), "it is not a file but a device, pipe or socket."},
        {"/dev/zero", "it is not a file but a device, pipe or socket."},
    };
    for (const auto& c : cases) {
        const std::string said = Complaint({"open", c.project});
        EXPECT_NE(said.find("The project \"" + c.project + "\" cannot be opened: " + c.cause),
                  std::string::npos)
            << said;
    }
}

// A project saved to a full disk is refused in the window's words, naming the disk.
TEST_F(ProjectCommandsTest, AProjectSavedToAFullDiskNamesTheDisk) {
    if (!testsupport::CanMakeFullDisk()) GTEST_SKIP() << "this system makes no full disk";
    // This folder serves as the full disk and is also the name the message must give.
    const fs::path full = Path("full");
    fs::create_directory(full);
    const std::string project = (full / "trip.vxp").string();
    // The photo is written to the scratch folder itself, outside the full disk and before the tool
    // starts, so saving the project is what runs out of space.
    const std::string said = Complaint(
        {"project", "--theme", "Simple", "--photos", Photo("p.png", qRgb(1, 2, 3)), "-o", project},
        full);
    EXPECT_NE(said.find("The project \"" + project + "\" cannot be saved. The disk holding " +
                        full.string() + " is full."),
              std::string::npos)
        << said;
}

TEST_F(ProjectCommandsTest, WhatCannotBeOpenedOrMadeEndsWithAFailure) {
    QStringList lines;
    // Neither the theme nor x.png exists, and the run must end with status 1.
    EXPECT_EQ(
        Run({"project", "--theme", "No Such Theme", "--photos", Path("x.png"), "-o", Path("x.vxp")},
            lines),
        1);
    EXPECT_EQ(Run({"project", "--theme", "Simple", "--photos", Photo("p.png", qRgb(1, 2, 3)), "-o",
                   Path("missing-folder/x.vxp")},
                  lines),
              1);
    // A command that lacks its photos and output file ends with 2, which sets wrong usage apart
    // from the failures with 1 above.
    EXPECT_EQ(Run({"project", "--theme", "Simple"}, lines), 2);
}

}  // namespace
