/*
 * Turns the palette and the design's items into Markdown text. PageTables joins the two halves:
 * PaletteTable formats a fixed list of named colours, and ItemTables groups the items by file and
 * writes a parts table and a slices line where an item has them. ModeWord and FillWord supply the
 * wording of single cells. The functions share no state, and the order of the design decides the
 * order of the text.
 */
#include "Docs.h"

#include "Palette.h"

#include <QStringList>

namespace skingen {

namespace {

QString ModeWord(Mode mode) {
    switch (mode) {
        case Mode::Key:
            return QStringLiteral("key (fuchsia, BMP)");
        case Mode::Alpha:
            return QStringLiteral("alpha (PNG)");
        default:
            return QStringLiteral("none (PNG)");
    }
}

QString FillWord(const PartSpec& part) {
    // A part without a picture has nothing to fill, so its size is tested before the fill kind.
    if (part.size.isEmpty()) return QStringLiteral("-");
    switch (part.fill) {
        case Fill::Centre:
            return QStringLiteral("centre");
        case Fill::Stretch:
            // Margins read left, top, right, bottom: 3, 3, 3 and 4 give "stretch, margins
            // 3,3,3,4".
            return part.margins.Empty() ? QStringLiteral("stretch")
                                        : QStringLiteral("stretch, margins %1,%2,%3,%4")
                                              .arg(part.margins.left)
                                              .arg(part.margins.top)
                                              .arg(part.margins.right)
                                              .arg(part.margins.bottom);
        default:
            return QStringLiteral("tile");
    }
}

}  // namespace

QString ItemTables(const std::vector<ItemSpec>& design) {
    // File names in order of first appearance, without duplicates. Items of one file need not
    // stand together in the design: the loop below scans the whole design again for each name.
    QStringList files;
    for (const ItemSpec& item : design)
        if (!files.contains(item.file)) files << item.file;
    QString text;
    for (const QString& file : files) {
        text += QStringLiteral("### %1.xml\n\n").arg(file);
        for (const ItemSpec& item : design) {
            if (item.file != file) continue;
            text += QStringLiteral("#### %1\n\nRead by: %2.\n\n").arg(item.name, item.readers);
            if (!item.parts.empty()) {
                text += QStringLiteral(
                    "| id | name | states | picture | fill | transparency | use |\n");
                text += QStringLiteral("|---|---|---|---|---|---|---|\n");
                for (const PartSpec& part : item.parts) {
                    const QString size = part.size.isEmpty() ? QStringLiteral("none")
                                                             : QStringLiteral("%1 x %2")
                                                                   .arg(part.size.width())
                                                                   .arg(part.size.height());
                    // Joined straight onto the size, hence the leading comma: "16 x 16, 8 frames".
                    const QString frames = part.frames > 1
                                               ? QStringLiteral(", %1 frames").arg(part.frames)
                                               : QString();
                    text +=
                        QStringLiteral("| %1 | %2 | %3 | %4%5 | %6 | %7 | %8 |\n")
                            .arg(part.id)
                            .arg(part.name)
                            .arg(part.states)
                            .arg(size, frames, FillWord(part),
                                 part.size.isEmpty() ? QStringLiteral("-") : ModeWord(part.mode),
                                 part.readers);
                }
                // The blank line ends the Markdown table; without it the slices line would be read
                // as one more row.
                text += '\n';
            }
            if (!item.slices.empty()) {
                QStringList ids;
                for (const SliceSpec& slice : item.slices) ids << slice.id;
                // The first slice's size stands for the whole list, so the line holds as long as
                // an item's slices share one size.
                text += QStringLiteral("Slices (%1 x %2, %3): %4.\n\n")
                            .arg(item.slices.front().size.width())
                            .arg(item.slices.front().size.height())
                            .arg(ModeWord(item.sliceMode), ids.join(QStringLiteral(", ")));
            }
        }
    }
    return text;
}

QString PaletteTable() {
    using namespace palette;
    // Rows come out in this order. The list is kept by hand: a new palette colour shows up once it
    // has a pair here.
    const std::pair<const char*, Colour> colours[] = {
        {"kWindow", kWindow},
        {"kSurface", kSurface},
        {"kSunken", kSunken},
        {"kTitle", kTitle},
        {"kStage", kStage},
        {"kBorder", kBorder},
        {"kBorderStrong", kBorderStrong},
        {"kShadeLine", kShadeLine},
        {"kFace", kFace},
        {"kFaceHot", kFaceHot},
        {"kFacePressed", kFacePressed},
        {"kFaceDisabled", kFaceDisabled},
        {"kAccent", kAccent},
        {"kAccentHot", kAccentHot},
        {"kAccentPressed", kAccentPressed},
        {"kAccentSoft", kAccentSoft},
        {"kAccentMuted", kAccentMuted},
        {"kText", kText},
        {"kTextMuted", kTextMuted},
        {"kTextDisabled", kTextDisabled},
        {"kTextOnAccent", kTextOnAccent},
        {"kTextOnStage", kTextOnStage},
        {"kTextLink", kTextLink},
        {"kGlyph", kGlyph},
        {"kGlyphDisabled", kGlyphDisabled},
        {"kDanger", kDanger},
        {"kDangerPressed", kDangerPressed},
        {"kWarning", kWarning},
        {"kSuccess", kSuccess},
        {"kMainBack", kMainBack},
        {"kMainEdge", kMainEdge},
        {"kMainFaceHot", kMainFaceHot},
        {"kMainFacePressed", kMainFacePressed},
        {"kMainLine", kMainLine},
        {"kMainSign", kMainSign},
        {"kMainFaceDisabled", kMainFaceDisabled},
        {"kMainSignDisabled", kMainSignDisabled},
        {"kMainStepLater", kMainStepLater},
    };
    QString text = QStringLiteral("| name | RGB |\n|---|---|\n");
    for (const auto& [name, colour] : colours) {
        // Leading zeros keep the three digit pairs at fixed offsets for mid() below: 0x00332211
        // gives "332211" and is printed as #112233.
        const QString rgb =
            QStringLiteral("%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
        // The skin's colours are 0x00BBGGRR: the hex text reads blue, green, red.
        text += QStringLiteral("| %1 | #%2%3%4 |\n")
                    .arg(QLatin1String(name), rgb.mid(4, 2), rgb.mid(2, 2), rgb.mid(0, 2));
    }
    return text;
}

QString PageTables(const std::vector<ItemSpec>& design) {
    // PaletteTable ends with a single line break, so the extra one makes the blank line before the
    // first item heading.
    return QStringLiteral("### Palette\n\n") + PaletteTable() + '\n' + ItemTables(design);
}

}  // namespace skingen
