// The shipped default skin drawn through the skin engine and drawing, compared pixel for pixel
// with the pictures the skin generator computes from its design (skin-oracles/index.txt: one
// line "SKINNAME STATE WxH FILE [render options]" per picture, STATE "-" when the options choose
// the state).
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>

#include "SkinRender.h"
#include "SkinToolSupport.h"
#include "kqcontrols/KQSkinEngine.h"

namespace {

// One index line made ready to draw: the line itself for failure messages, the render options, and
// the full path of the expected picture.
struct TOracle {
    QString Line;
    TSkinRenderOptions Options;
    QString File;
};

// Rewrites the fixed fields as command options, so the index is read by the same parser as the
// tool's command line. "Button S 64x25 b.png" becomes --size 64x25 --state S.
TOracle ReadOracle(const QString& line, const QString& folder) {
    QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
    if (fields.size() < 4) throw std::runtime_error("short line");
    TOracle oracle{line, {}, folder + u'/' + fields[3]};
    QStringList options = fields.mid(4);
    options << QStringLiteral("--size") << fields[2];
    if (fields[1] != u"-") options << QStringLiteral("--state") << fields[1];
    TArguments arguments(options);
    oracle.Options = TSkinRenderOptions::Read(arguments);
    // An option that Read() did not take raises TUsageError here, so a misspelt one cannot pass
    // unnoticed.
    arguments.Finish();
    // Set after Read(), whose result replaces the whole Options value.
    oracle.Options.SkinName = fields[0];
    return oracle;
}

// Where the drawing differs from the oracle, or empty.
QString Difference(const QImage& drawn, const QImage& expected) {
    if (expected.isNull()) return QStringLiteral("the oracle picture cannot be read");
    // Equal sizes are settled first because the loop below reads both pictures at the same
    // coordinates.
    if (drawn.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(drawn.width())
            .arg(drawn.height())
            .arg(expected.width())
            .arg(expected.height());
    // Goes row by row and stops at the first mismatch, so the message names the topmost differing
    // pixel.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(drawn.pixel(x, y) & 0xFFFFFF, 6, 16, QChar(u'0'))
                    .arg(expected.pixel(x, y) & 0xFFFFFF, 6, 16, QChar(u'0'));
    return {};
}

TEST(SkinOracleTest, EveryStateOfTheShippedSkinDrawsAsItsDesignPredicts) {
    const QString index = QStringLiteral(SKIN_ORACLES "/index.txt");
    QFile file(index);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << qPrintable(index);
    TKQSkinEngine& engine = OpenSkinFolder(QStringLiteral(SHIPPED_SKIN));
    QTextStream lines(&file);
    int compared = 0;
    QStringList failures;
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        if (line.isEmpty()) continue;
        // Each line has its own try, so a bad line or a failed rendering is recorded and the
        // remaining pictures are still compared.
        try {
            const TOracle oracle = ReadOracle(line, QStringLiteral(SKIN_ORACLES));
            const TSkinRendering rendering = RenderSkinState(engine, oracle.Options);
            // The expected picture is brought to RGB888, which drops its alpha. A file that cannot
            // be read stays a null image through the conversion, and Difference() reports it.
            const QString difference = Difference(
                rendering.Picture, QImage(oracle.File).convertToFormat(QImage::Format_RGB888));
            if (!difference.isEmpty()) failures << line + QStringLiteral(": ") + difference;
        } catch (const std::exception& error) {
            failures << line + QStringLiteral(": ") + QString::fromUtf8(error.what());
        } catch (const TUsageError&) {
            failures << line + QStringLiteral(": bad render options");
        }
        // Counts failed lines too, so the summary's total covers every line that is not blank.
        ++compared;
    }
    // Without this an empty index would pass with nothing compared.
    EXPECT_GT(compared, 0) << "the index lists no picture";
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " of " << compared << " differ:\n"
                                    << qPrintable(failures.join(u'\n'));
}

}  // namespace
