// A damaged project file is never taken in silence: every tool that opens a project and the
// window either refuse it as damaged, naming the line, or open what can be read and say how many
// items were left out and why (the tools' exit status says so), and nothing writes the shorter
// project back on its own.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

QString Tool(const char* name) {
    return QStringLiteral(QUELLARY_PROGRAM_FOLDER "/") + QLatin1String(name);
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The line of `text` at which `marker` starts (1 for the first).
int LineOf(const QByteArray& text, const QByteArray& marker) {
    const qsizetype at = text.indexOf(marker);
    EXPECT_GE(at, 0) << marker.toStdString();
    return 1 + static_cast<int>(text.left(at).count('\n'));
}

// `text` with `from` replaced by `to` in the clip that plays the file `source`.
QByteArray InClipOf(const QByteArray& text, const QString& source, const QByteArray& from,
                    const QByteArray& to) {
    const qsizetype clip = text.lastIndexOf("<Clip ", text.indexOf(source.toUtf8() + "</Source>"));
    const qsizetype at = text.indexOf(from, clip);
    EXPECT_LT(at, text.indexOf("</Clip>", clip)) << from.toStdString();
    QByteArray damaged = text;
    return damaged.replace(at, from.size(), to);
}

class DamagedProjectTest : public QuellaryShotsTest {
protected:
    void SetUp() override {
        QuellaryShotsTest::SetUp();
        environment.insert(QStringLiteral("QUELLARY_AUDIO"), QStringLiteral("null"));
        QStringList photos;
        for (const QString name : {"first", "second", "third"}) {
            QImage photo(160, 120, QImage::Format_RGB32);
            photo.fill(qRgb(40 * photos.size(), 120, 200));
            photos << Path(name + QStringLiteral(".png"));
            ASSERT_TRUE(photo.save(photos.back()));
        }
        second = photos[1];
        ASSERT_EQ(Run(QStringLiteral(QUELLARY_CORE),
                      QStringList{"project", "--theme", "Simple", "--photos"} + photos +
                          QStringList{"-o", Path(QStringLiteral("good.vxp"))}),
                  0)
            << errors.toStdString();
        good = Bytes(Path(QStringLiteral("good.vxp")));
    }

    // Runs a tool of the program folder; answers its exit code, with what it said in `said`.
    int RunTool(const char* tool, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(Tool(tool), arguments);
        EXPECT_TRUE(process.waitForFinished(int(kPatienceMs))) << tool;
        said = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString second;
    QByteArray good;
    QString said;
};

struct Damage {
    const char* name;
    QByteArray text;
    QByteArray at;  // where the file's first fault is, for its line
    // What the tools say after the file's name: "does not open: the file is damaged: line L: ..."
    // or "opens without what it cannot read: ...", "{line}" standing for the line of `at`.
    QString toolWords;
    bool opens;           // with what can be read, one of the five items left out
    QString windowKey;    // the message the window shows
    QString windowWords;  // what the window's message (quellary-core open) says of it
};

// Each damage across project-tool info and add, quellary-render, quellary-play, quellary-core
// open and the window: the same cause and line everywhere, a status that says so, and the file
// as it was.
TEST_F(DamagedProjectTest, EveryToolAndTheWindowSayWhatADamagedProjectLeavesOut) {
    const QString oneLeftOut = QStringLiteral("; 1 of its 5 items is left out");
    const QString opensShort = QStringLiteral(
        "opens without what it cannot read: the file is "
        "damaged: line {line}: ");
    const QString damagedAt = QStringLiteral("does not open: the file is damaged: line {line}: ");
    const QString windowShort =
        QStringLiteral("is damaged at line {line}. Left out as unreadable: 1 of its 5 items.");
    const QString windowDamaged =
        QStringLiteral("cannot be opened: the file is damaged at line {line}.");
    const QByteArray firstTemplateKind = "<Clip Kind=\"3\"";
    const Damage damages[] = {
        {"a byte flipped", InClipOf(good, second, "\"Content\" Value=", "\"Content\" Valu\"="),
         "<Attr Name=\"Content\" Valu\"",
         opensShort + "a clip attribute without a name or a number Value" + oneLeftOut, true,
         "INF_ProjectItemsLeftOut", windowShort},
        {"a cut", good.left(good.size() / 2), "",
         "does not open: the file is empty or cut short, as an interrupted save or copy leaves "
         "it",
         false, "INF_ProjectCutShort", "cannot be opened: the file is empty or cut short"},
        {"an unknown kind", InClipOf(good, second, "<Clip Kind=\"7\"", "<Clip Kind=\"0x10\""),
         "<Clip Kind=\"0x10\"",
         opensShort + "a clip of an unknown kind (Kind=\"0x10\")" + oneLeftOut, true,
         "INF_ProjectItemsLeftOut", windowShort},
        {"a missing source element",
         QByteArray(good).replace("<Source>" + second.toUtf8() + "</Source>", ""),
         "<Clip Kind=\"7\" Position=\"11000\"",
         opensShort + "a picture, video or sound clip without its Source" + oneLeftOut, true,
         "INF_ProjectItemsLeftOut", windowShort},
        {"a tag's name flipped",
         QByteArray(good).replace("<Track Index=\"1\"", "<Trxck Index=\"1\""), "<Trxck",
         damagedAt + "it is no longer well-formed XML", false, "INF_ProjectDamagedAt",
         windowDamaged},
        {"a theme clip of an unknown kind",
         QByteArray(good).replace(good.indexOf(firstTemplateKind), firstTemplateKind.size(),
                                  "<Clip Kind=\"0x10\""),
         "<Clip Kind=\"0x10\"", damagedAt + "a clip of an unknown kind (Kind=\"0x10\")", false,
         "INF_ProjectDamagedAt", windowDamaged},
    };
    const QString file = Path(QStringLiteral("damaged.vxp"));
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write(d.text);
        written.close();
        const QString line = d.at.isEmpty() ? QString() : QString::number(LineOf(d.text, d.at));
        const QString toolLine = file + u' ' + QString(d.toolWords).replace("{line}", line);
        const QString windowText = QString(d.windowWords).replace("{line}", line);

        EXPECT_EQ(RunTool("project-tool", {"info", file}), 1);
        EXPECT_TRUE(said.contains("project-tool: " + toolLine)) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("storyboard: 4 items")), d.opens)
            << said.toStdString();
        EXPECT_EQ(RunTool("project-tool", {"add", file, "1", second}), 1);
        EXPECT_TRUE(said.contains("project-tool: " + toolLine)) << said.toStdString();
        EXPECT_EQ(RunTool("quellary-render", {file, "-o", Path(QStringLiteral("out.mp4")), "--size",
                                              "320x240", "--fps", "1", "--range", "0:1"}),
                  1);
        EXPECT_TRUE(said.contains("quellary-render: " + toolLine)) << said.toStdString();
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out.mp4"))));
        EXPECT_EQ(RunTool("quellary-play", {"--frames", "1", file}), 1);
        EXPECT_TRUE(said.contains("quellary-play: " + toolLine)) << said.toStdString();
        EXPECT_EQ(RunTool("quellary-core", {"open", file}), 1);
        EXPECT_TRUE(said.contains(windowText)) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("modified=1")), d.opens) << said.toStdString();

        // The window: what was left out is told, the project is marked changed, and closing it
        // without saving leaves the file as it was.
        const QStringList closeUnsaved{"answer no", "close"};
        ASSERT_EQ(RunScript(QStringList{"open " + file, "text lblCaption"} +
                            (d.opens ? closeUnsaved : QStringList())),
                  0)
            << errors.toStdString() << log.join(u'\n').toStdString();
        const std::string all = log.join(u'\n').toStdString();
        EXPECT_TRUE(log.contains("message " + d.windowKey)) << all;
        if (d.opens) {
            EXPECT_TRUE(log.contains("text lblCaption Quellary - " + file + " *")) << all;
            EXPECT_TRUE(log.contains(QStringLiteral("message INF_ProjModified"))) << all;
        }
        EXPECT_EQ(Bytes(file), d.text) << "the damaged file is left as it was";
    }
}

}  // namespace
