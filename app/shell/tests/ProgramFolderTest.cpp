// The program folder is only read. The program and its tools, run as a user runs them, leave every
// entry of the folder as it was (its names, kinds, sizes and times), with the folder writable and
// with it read-only (a read-only bind mount in a mount namespace of their own); read-only, they
// still do their work. The runs: the program started up to its idle message loop; its windows
// driven through the pages and both language switches, pictured and closed; a project made,
// rendered and played; the libraries' tools over the shipped resources.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "ScratchHome.h"

namespace {

const QString kProgramFolder = QStringLiteral(PROGRAM_FOLDER);

QString Program(const char* name) {
    return kProgramFolder + u'/' + QLatin1String(name);
}

// Every entry below the folder, and the folder itself, with its kind, size and times.
QMap<QString, QString> Listing(const QString& folder) {
    QMap<QString, QString> entries;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    QStringList paths{folder};
    while (walk.hasNext()) paths << walk.next();
    for (const QString& path : paths) {
        struct stat info {};
        if (lstat(QFile::encodeName(path).constData(), &info) != 0) continue;
        entries.insert(path, QStringLiteral("mode=%1 size=%2 modified=%3.%4 changed=%5.%6")
                                 .arg(info.st_mode, 0, 8)
                                 .arg(info.st_size)
                                 .arg(info.st_mtim.tv_sec)
                                 .arg(info.st_mtim.tv_nsec)
                                 .arg(info.st_ctim.tv_sec)
                                 .arg(info.st_ctim.tv_nsec));
    }
    return entries;
}

// The entries that came, went or changed, one a line.
QString Differences(const QMap<QString, QString>& before, const QMap<QString, QString>& after) {
    QStringList lines;
    for (auto entry = before.begin(); entry != before.end(); ++entry) {
        if (!after.contains(entry.key()))
            lines << QStringLiteral("gone %1").arg(entry.key());
        else if (after[entry.key()] != entry.value())
            lines << QStringLiteral("changed %1: %2 -> %3")
                         .arg(entry.key(), entry.value(), after[entry.key()]);
    }
    for (auto entry = after.begin(); entry != after.end(); ++entry)
        if (!before.contains(entry.key())) lines << QStringLiteral("new %1").arg(entry.key());
    return lines.join(u'\n');
}

class ProgramFolderTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        environment = shelltest::ScratchHomeEnvironment(scratch.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        environment.remove(QStringLiteral("QUELLARY_INI"));
        const QString settings = scratch.path() + QStringLiteral("/home/.config/Quellary");
        QDir().mkpath(settings);
        QFile file(settings + QStringLiteral("/Quellary.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Notifications]\nShowStart=0\n");
    }

    QString Path(const QString& name) const { return scratch.filePath(name); }

    // Starts the program; with the folder read-only, behind unshare, whose shell makes the
    // program folder a read-only mount of itself and then becomes the program.
    void Start(QProcess& process, const QString& program, const QStringList& arguments) {
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(Path(QStringLiteral("output.txt")));
        process.setStandardErrorFile(Path(QStringLiteral("errors.txt")));
        if (!GetParam()) return process.start(program, arguments);
        process.start(
            QStringLiteral("unshare"),
            QStringList{"--map-root-user", "--mount", "sh", "-c",
                        R"(mount --bind -o ro "$0" "$0" && exec "$@")", kProgramFolder, program} +
                arguments);
    }

    // Runs the program to its end; its exit code, -1 when it crashed or did not end in time.
    int Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        Start(process, program, arguments);
        if (!process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString Errors() const {
        QFile file(Path(QStringLiteral("errors.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The program started as a user starts it, up to its idle message loop, then ended.
    void StartAndEndTheProgram() {
        const QString trace = Path(QStringLiteral("startup.txt"));
        environment.insert(QStringLiteral("QUELLARY_STARTUP_TRACE"), trace);
        QProcess program;
        Start(program, Program("Quellary"), {});
        environment.remove(QStringLiteral("QUELLARY_STARTUP_TRACE"));
        QElapsedTimer clock;
        clock.start();
        bool idle = false;
        while (!idle && clock.elapsed() < 60000 && program.state() != QProcess::NotRunning) {
            QThread::msleep(100);
            QFile file(trace);
            idle = file.open(QIODevice::ReadOnly) && file.readAll().contains("idle message loop");
        }
        EXPECT_TRUE(idle) << Errors().toStdString();
        program.terminate();
        if (!program.waitForFinished(30000)) program.kill();
        program.waitForFinished();
    }

    QTemporaryDir scratch;
    QProcessEnvironment environment;
};

TEST_P(ProgramFolderTest, TheProgramAndItsToolsLeaveTheProgramFolderAsItWas) {
    const QMap<QString, QString> before = Listing(kProgramFolder);
    ASSERT_TRUE(before.contains(Program("Skin/Default")));
    StartAndEndTheProgram();

    QFile script(Path(QStringLiteral("walk.qss")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(
        "page make\npage output\nsettings lang=DEU ok\nshot german\nsettings lang=ENG ok\n"
        "page theme\nshot english\nclose\n");
    script.close();
    const QString shots = Path(QStringLiteral("shots"));
    EXPECT_EQ(Run(Program("quellary-shots"), {"--script", script.fileName(), "--log",
                                              Path(QStringLiteral("walk.log")), "--shots", shots}),
              0)
        << Errors().toStdString();
    // The skin was read: the title row shows its dark ground in both languages.
    for (const char* name : {"german.png", "english.png"}) {
        const QImage shot(QDir(shots).filePath(QLatin1String(name)));
        ASSERT_FALSE(shot.isNull()) << name;
        EXPECT_EQ(shot.pixel(500, 25), qRgb(0x24, 0x2A, 0x34)) << name;
    }

    QImage photo(160, 120, QImage::Format_RGB32);
    photo.fill(qRgb(200, 80, 40));
    ASSERT_TRUE(photo.save(Path(QStringLiteral("photo.png"))));
    const QString project = Path(QStringLiteral("photo.vxp"));
    const QString resource = Program("Resource");
    const std::vector<std::pair<const char*, QStringList>> runs{
        {"quellary-core", {"info"}},
        {"quellary-core",
         {"project", "--theme", "Simple", "--photos", Path("photo.png"), "-o", project}},
        {"quellary-render",
         {project, "-o", Path("photo.mp4"), "--range", "0:1", "--size", "320x180"}},
        {"quellary-play", {"--audio", "null", "--seek", "1", "--shot", Path("play.png"), project}},
        {"motion-tool", {"list", resource + "/Motion"}},
        {"caption-tool", {"list", resource + "/Caption"}},
        {"subpic-tool", {"roundtrip", resource + "/SubPicture/MountainLake/Template.xml"}},
        {"patternum-tool", {"list", Program("Templates")}},
        {"skin-tool", {"list", Program("Skin/Default")}},
    };
    for (const auto& [tool, arguments] : runs) {
        EXPECT_EQ(Run(Program(tool), arguments), 0)
            << tool << ' ' << arguments.join(u' ').toStdString() << '\n'
            << Errors().toStdString();
    }
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("photo.mp4"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("play.png"))));

    const QMap<QString, QString> after = Listing(kProgramFolder);
    EXPECT_EQ(Differences(before, after).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(WritableAndReadOnly, ProgramFolderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ReadOnly" : "Writable";
                         });

}  // namespace
