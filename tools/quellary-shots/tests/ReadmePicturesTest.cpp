// The README's pictures (docs/images) show the main window as the build draws it: the suite makes
// them as scripts/readme-pictures makes them, in a scratch folder, and compares each with the
// committed one, so that a change of the window's look fails here until the pictures follow.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "testsupport/Patience.h"
#include "testsupport/ScratchFolder.h"

namespace {

const QString kSource = QStringLiteral(QUELLARY_SOURCE_FOLDER);
const QString kProgramFolder = QStringLiteral(QUELLARY_PROGRAM_FOLDER);

// The committed pictures carry a palette of 256 colours, which puts a pixel of the photos up to
// 64 levels off the window's in a colour. A pixel counts as changed when a colour of it lies
// further off than this.
constexpr int kColourTolerance = 96;
// A picture counts as changed when more pixels than this did: two captions moved by a few pixels
// change over 300, two widened buttons over a thousand.
constexpr int kChangedPixelsAllowed = 100;

const char* const kHowToRemake =
    "the window's look changed: make the README's pictures again with scripts/readme-pictures "
    "(docs/images/README), look at them and commit them";

int ColourDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The pixels of two pictures of one size whose colours lie further apart than the tolerance.
int ChangedPixels(const QImage& fresh, const QImage& committed) {
    int changed = 0;
    for (int y = 0; y < fresh.height(); ++y) {
        const auto* freshLine = reinterpret_cast<const QRgb*>(fresh.constScanLine(y));
        const auto* committedLine = reinterpret_cast<const QRgb*>(committed.constScanLine(y));
        for (int x = 0; x < fresh.width(); ++x)
            if (ColourDistance(freshLine[x], committedLine[x]) > kColourTolerance) ++changed;
    }
    return changed;
}

// Runs scripts/readme-pictures over the build's program folder with only PATH from the test's
// environment (the script gives the window an environment of its own); the window's pictures
// before the palette land in `folder`. Answers the script's standard error when it failed.
QString MakePictures(const QString& folder) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QString::fromLocal8Bit(std::getenv("PATH")));
    QProcess script;
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral("bash"),
                 {kSource + QStringLiteral("/scripts/readme-pictures"), QStringLiteral("--program"),
                  kProgramFolder, QStringLiteral("--raw"), folder});
    const bool ended =
        script.waitForFinished(int(std::chrono::milliseconds(testsupport::kPatience).count()));
    const QString errors = QString::fromUtf8(script.readAllStandardError());
    if (!ended) return QStringLiteral("the script did not end: ") + errors;
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        return QStringLiteral("the script failed: ") + errors;
    return {};
}

// How the pictures the build makes differ from the committed ones: empty when they match, else a
// line for each picture that differs (or why they could not be made).
std::string Differences() {
    const testsupport::ScratchFolder scratch;
    const QString folder = QString::fromStdString((scratch / "pictures").string());
    const QString failure = MakePictures(folder);
    if (!failure.isEmpty()) return failure.toStdString();
    std::string differences;
    for (const char* name : {"make", "theme", "output"}) {
        const std::string file = std::string("docs/images/") + name + ".png";
        const QImage fresh = QImage(folder + QStringLiteral("/%1.png").arg(QLatin1String(name)))
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage committed = QImage(kSource + u'/' + QString::fromStdString(file))
                                     .convertToFormat(QImage::Format_RGB32);
        if (fresh.isNull() || committed.isNull()) {
            differences += file + (fresh.isNull() ? ": the window's picture was not made\n"
                                                  : " cannot be read\n");
        } else if (fresh.size() != committed.size()) {
            differences += file + " is " + std::to_string(committed.width()) + " x " +
                           std::to_string(committed.height()) + " pixels, the window " +
                           std::to_string(fresh.width()) + " x " + std::to_string(fresh.height()) +
                           "\n";
        } else if (const int changed = ChangedPixels(fresh, committed);
                   changed > kChangedPixelsAllowed) {
            differences += file + " differs from the window the build draws in " +
                           std::to_string(changed) + " pixels (by more than " +
                           std::to_string(kColourTolerance) + " levels in a colour; at most " +
                           std::to_string(kChangedPixelsAllowed) + " may)\n";
        }
    }
    return differences;
}

// The pictures are made a second time before the test fails: a window drawn while a crowded
// machine still loads a thumbnail differs once, a changed look every time.
TEST(ReadmePictures, TheCommittedPicturesShowTheWindowAsTheBuildDrawsIt) {
    std::string differences = Differences();
    if (!differences.empty()) differences = Differences();
    EXPECT_TRUE(differences.empty()) << differences << kHowToRemake;
}

}  // namespace
