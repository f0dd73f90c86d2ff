/*
 * Turns the design table into painted image sheets and the XML that describes them. LayOut first
 * gives the parts and slices of an item their places, then creates sheets of the measured size and
 * lets the design's paint functions fill them. SkinFileXml and WriteSkin only read that finished
 * layout. StateRect is used for painting as well as for the XML, so both agree on where a state
 * lies. The layout points into the design it was made from, so that design must stay alive and
 * unchanged while the layout is in use.
 */
#include "SkinWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QXmlStreamWriter>

#include <set>

namespace skingen {

// A state is as wide as all its frames together: with 3 frames of width 10, state 2 starts at 2 *
// 3 * 10 = 60. The rectangle covers frame 0 only; LayOut shifts it by its own width for the later
// frames.
QRect PartLayout::StateRect(const PartSpec& part, int state) const {
    const int w = part.size.width();
    return QRect(state * part.frames * w, top, w, part.size.height());
}

namespace {

// The suffix keeps one item's sheets apart in the name-keyed maps of the layout. LayOut calls this
// both when it places a part and when it creates the sheet, so the two names must come out equal.
QString SheetName(const QString& item, Mode mode) {
    switch (mode) {
        case Mode::Key:
            return item + QStringLiteral(".bmp");
        case Mode::Alpha:
            return item + QStringLiteral("-Alpha.png");
        default:
            return item + QStringLiteral(".png");
    }
}

// Running size of one sheet while rows are added; the height so far is also the top of the next
// row.
struct SheetRows {
    int width = 0;
    int height = 0;
};

// The lower bound of 1 keeps the sheet from being a null QImage, which could be neither painted
// nor saved. Keyed sheets start out filled with the key colour, so pixels that no painter touches
// count as transparent; the other sheets start with alpha 0.
QImage Transparent(int width, int height, Mode mode) {
    QImage sheet(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
    sheet.fill(mode == Mode::Key ? QColor(255, 0, 255) : QColor(0, 0, 0, 0));
    return sheet;
}

// Pads to eight digits, so 255 becomes "$000000FF". The upper-casing comes last because arg()
// produces lower-case hex digits.
QString Hex(Colour colour) {
    return QStringLiteral("$%1").arg(colour, 8, 16, QLatin1Char('0')).toUpper();
}

// Any fill value without a case of its own is written as "stretch".
QString FillWord(Fill fill) {
    switch (fill) {
        case Fill::Centre:
            return QStringLiteral("center");
        case Fill::Tile:
            return QStringLiteral("tile");
        case Fill::HCenterTile:
            return QStringLiteral("HCenterTile");
        case Fill::VCenterTile:
            return QStringLiteral("VCenterTile");
        default:
            return QStringLiteral("stretch");
    }
}

// writeEmptyElement leaves the tag open for attributes, so the four attributes must follow it
// directly, before anything else is written.
void WriteMargins(QXmlStreamWriter& xml, const QString& element, const Margins& margins) {
    xml.writeEmptyElement(element);
    xml.writeAttribute("Left", QString::number(margins.left));
    xml.writeAttribute("Top", QString::number(margins.top));
    xml.writeAttribute("Right", QString::number(margins.right));
    xml.writeAttribute("Bottom", QString::number(margins.bottom));
}

// Unset values (empty name, size 0, kNoColour) leave their attribute out; Style is written even
// when it is unset.
void WriteFont(QXmlStreamWriter& xml, const Font& font) {
    xml.writeEmptyElement("Font");
    if (!font.name.isEmpty()) xml.writeAttribute("Name", font.name);
    if (font.size != 0) xml.writeAttribute("Size", QString::number(font.size));
    if (font.color != kNoColour) xml.writeAttribute("Color", Hex(font.color));
    if (font.shadow != kNoColour) xml.writeAttribute("ShadowColor", Hex(font.shadow));
    xml.writeAttribute("Style", font.style);
}

// Writes a State element even for a part without a picture, with a rectangle of zeros, so that the
// number of State elements still equals part.states.
void WriteState(QXmlStreamWriter& xml, const PartSpec& part, const PartLayout& placed, int state) {
    xml.writeStartElement("State");
    const QRect rect = part.size.isEmpty() ? QRect() : placed.StateRect(part, state);
    xml.writeAttribute("Left", QString::number(rect.isNull() ? 0 : rect.left()));
    xml.writeAttribute("Top", QString::number(rect.isNull() ? 0 : rect.top()));
    xml.writeAttribute("Width", QString::number(rect.isNull() ? 0 : rect.width()));
    xml.writeAttribute("Height", QString::number(rect.isNull() ? 0 : rect.height()));
    if (!part.margins.Empty()) WriteMargins(xml, "Margins", part.margins);
    // The extras list may be shorter than the number of states; states beyond its end get no
    // extras.
    if (std::size_t(state) < part.extras.size()) {
        const StateExtras& extras = part.extras[std::size_t(state)];
        if (extras.color != kNoColour) xml.writeTextElement("Color", Hex(extras.color));
        if (!extras.spaces.Empty()) WriteMargins(xml, "Spaces", extras.spaces);
        // A negative alignment means unset, so 0 is a real value and is written.
        if (extras.alignment >= 0)
            xml.writeTextElement("Alignment", QString::number(extras.alignment));
        if (extras.font) WriteFont(xml, *extras.font);
    }
    // The State rectangle covers frame 0 alone. "Horizontal" matches LayOut, which paints the
    // further frames to the right of it.
    if (part.frames > 1) {
        xml.writeEmptyElement("Animation");
        xml.writeAttribute("FrameCount", QString::number(part.frames));
        xml.writeAttribute("FrameDelay", QString::number(part.frameDelay));
        xml.writeAttribute("Arrange", "Horizontal");
    }
    xml.writeEndElement();
}

// QXmlStreamWriter accepts attributes only until the first child is written, so all attributes of
// Part must come before Graphic, Font and the other children.
void WritePart(QXmlStreamWriter& xml, const PartSpec& part, const PartLayout& placed) {
    xml.writeStartElement("Part");
    xml.writeAttribute("id", QString::number(part.id));
    if (!part.name.isEmpty()) xml.writeAttribute("Name", part.name);
    if (!part.size.isEmpty()) xml.writeAttribute("FillMode", FillWord(part.fill));
    // A part that is neither keyed nor alpha gets no TransparentMode attribute.
    if (part.mode == Mode::Key) {
        xml.writeAttribute("TransparentMode", "Mask");
        xml.writeAttribute("TransparentColor", Hex(kKeyColour));
    } else if (part.mode == Mode::Alpha) {
        xml.writeAttribute("TransparentMode", "Alpha");
    }
    if (part.keepWindowSize) xml.writeAttribute("KeepingSize", "Window");
    // The first test asks whether a value is set, not what it is: an unset one leaves the
    // attribute out, while a set false is written as "False".
    if (part.visible) xml.writeAttribute("Visible", *part.visible ? "True" : "False");
    if (!placed.image.isEmpty()) {
        xml.writeEmptyElement("Graphic");
        xml.writeAttribute("Name", placed.image);
    }
    if (part.font) WriteFont(xml, *part.font);
    if (part.position) {
        const Position& p = *part.position;
        xml.writeEmptyElement("Position");
        xml.writeAttribute("RelPos", QString::number(p.relPos));
        xml.writeAttribute("X", QString::number(p.x));
        xml.writeAttribute("Y", QString::number(p.y));
        xml.writeAttribute("X2", QString::number(p.x2));
        xml.writeAttribute("Y2", QString::number(p.y2));
        xml.writeAttribute("Width", QString::number(p.width));
        xml.writeAttribute("Height", QString::number(p.height));
    }
    // These margins belong to the part itself. WriteState uses the same element name for
    // part.margins, but inside each State.
    if (part.partMargins) WriteMargins(xml, "Margins", *part.partMargins);
    if (part.padding) WriteMargins(xml, "Padding", *part.padding);
    if (!part.shape.isEmpty()) {
        xml.writeEmptyElement("Shape");
        xml.writeAttribute("type", part.shape);
    }
    for (int state = 0; state < part.states; ++state) WriteState(xml, part, placed, state);
    xml.writeEndElement();
}

// Pairs the item's parts and slices with their places by index, which relies on LayOut adding
// exactly one place for each, even for a part without a picture.
void WriteItem(QXmlStreamWriter& xml, const ItemLayout& placed) {
    const ItemSpec& item = *placed.spec;
    xml.writeStartElement("Item");
    xml.writeAttribute("name", item.name);
    if (!item.inheritFrom.isEmpty()) xml.writeAttribute("InheritFrom", item.inheritFrom);
    // This picture is the one for the slices and stands directly under Item, ahead of the parts; a
    // part names its own picture inside Part.
    if (!placed.sliceImage.isEmpty()) {
        xml.writeEmptyElement("Graphic");
        xml.writeAttribute("Name", placed.sliceImage);
    }
    for (std::size_t index = 0; index < item.parts.size(); ++index)
        WritePart(xml, item.parts[index], placed.parts[index]);
    for (std::size_t index = 0; index < item.slices.size(); ++index) {
        const SliceSpec& slice = item.slices[index];
        const QRect& rect = placed.slices[index];
        xml.writeStartElement("Slice");
        xml.writeAttribute("Id", slice.id);
        xml.writeAttribute("Left", QString::number(rect.left()));
        xml.writeAttribute("Top", QString::number(rect.top()));
        xml.writeAttribute("Width", QString::number(rect.width()));
        xml.writeAttribute("Height", QString::number(rect.height()));
        if (item.sliceMode == Mode::Key) xml.writeAttribute("TransparentColor", Hex(kKeyColour));
        if (!slice.margins.Empty()) WriteMargins(xml, "Margins", slice.margins);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

}  // namespace

// Works in two passes per item, because a QImage has a fixed size: the first pass collects rows
// and sizes, the second paints into the sheets created from them.
SkinLayout LayOut(const std::vector<ItemSpec>& design) {
    SkinLayout layout;
    for (const ItemSpec& item : design) {
        ItemLayout placed;
        placed.spec = &item;
        // One entry per transparency mode the item really uses, so no sheet is created for an
        // unused mode.
        std::map<Mode, SheetRows> rows;
        for (const PartSpec& part : item.parts) {
            PartLayout where;
            // A part without a picture takes no row, but its empty PartLayout is still added to
            // keep the indices in step with item.parts.
            if (!part.size.isEmpty()) {
                SheetRows& sheet = rows[part.mode];
                where.image = SheetName(item.name, part.mode);
                where.top = sheet.height;
                // Parts of heights 20 and 12 get the tops 0 and 20 and leave a height of 32. The
                // width is that of the widest row.
                sheet.height += part.size.height();
                sheet.width = std::max(sheet.width, part.states * part.frames * part.size.width());
            }
            placed.parts.push_back(where);
        }
        // Must run after the loop over the parts, since the slice row starts at the height the
        // parts have left in that sheet.
        if (!item.slices.empty()) {
            SheetRows& sheet = rows[item.sliceMode];
            placed.sliceImage = SheetName(item.name, item.sliceMode);
            int left = 0;
            int height = 0;
            for (const SliceSpec& slice : item.slices) {
                // Slices share one top and stand edge to edge: widths 10, 6 and 8 give the lefts
                // 0, 10 and 16 and a row 24 wide, as high as the tallest slice.
                placed.slices.push_back(QRect(QPoint(left, sheet.height), slice.size));
                left += slice.size.width();
                height = std::max(height, slice.size.height());
            }
            sheet.width = std::max(sheet.width, left);
            sheet.height += height;
        }
        for (const auto& [mode, size] : rows) {
            const QString name = SheetName(item.name, mode);
            // Sheets are stored by file name, so two items of the same name would replace each
            // other's sheets; item names must be unique.
            layout.sheets[name] = Transparent(size.width, size.height, mode);
            layout.sheetModes[name] = mode;
        }
        for (std::size_t index = 0; index < item.parts.size(); ++index) {
            const PartSpec& part = item.parts[index];
            const PartLayout& where = placed.parts[index];
            // Without a paint function the row stays reserved and keeps the sheet's fill colour.
            if (where.image.isEmpty() || !part.paint) continue;
            QImage& sheet = layout.sheets[where.image];
            for (int state = 0; state < part.states; ++state) {
                const QRect first = where.StateRect(part, state);
                for (int frame = 0; frame < part.frames; ++frame)
                    part.paint(sheet, first.translated(frame * first.width(), 0), state, frame);
            }
        }
        for (std::size_t index = 0; index < item.slices.size(); ++index) {
            const SliceSpec& slice = item.slices[index];
            // Slice painters have the same kind of signature as part painters, but get state 0 and
            // the slice's index where a part gets its frame.
            if (slice.paint)
                slice.paint(layout.sheets[placed.sliceImage], placed.slices[index], 0, int(index));
        }
        layout.items.push_back(std::move(placed));
    }
    return layout;
}

// Items appear in the order of the design. A file name that no item uses gives a document with an
// empty Skin element.
QByteArray SkinFileXml(const SkinLayout& layout, const QString& file) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement("Skin");
    for (const ItemLayout& item : layout.items)
        if (item.spec->file == file) WriteItem(xml, item);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// Reads the rows as 32-bit QRgb values, so the picture must be in a 32-bit format such as the
// ARGB32 of the sheets. Alpha is dropped.
QByteArray Bmp24(const QImage& picture) {
    const int width = picture.width();
    const int height = picture.height();
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets 16, width 4
    // needs 12 and stays at 12.
    const int stride = (width * 3 + 3) & ~3;
    const quint32 dataSize = quint32(stride) * quint32(height);
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Zero filling also sets
    // the fields not written below, such as "no compression", and the padding at the end of each
    // row.
    QByteArray bytes(54 + int(dataSize), '\0');
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    // BMP numbers are little-endian; writing byte by byte gives that order on any host and needs
    // no alignment.
    const auto put16 = [&](int at, quint32 value) {
        out[at] = value & 0xFF;
        out[at + 1] = (value >> 8) & 0xFF;
    };
    const auto put32 = [&](int at, quint32 value) {
        put16(at, value & 0xFFFF);
        put16(at + 2, value >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    // A positive height means that the rows are stored bottom-up, which is why the loop below
    // reads the picture from its last row.
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, dataSize);
    // The field counts pixels per metre: 96 / 0.0254 is about 3779.5, rounded up.
    put32(38, 3780);  // 96 pixels per inch
    put32(42, 3780);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(height - 1 - y));
        unsigned char* to = out + 54 + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x < width; ++x) {
            to[x * 3] = qBlue(row[x]);
            to[x * 3 + 1] = qGreen(row[x]);
            to[x * 3 + 2] = qRed(row[x]);
        }
    }
    return bytes;
}

QByteArray Png(const QImage& picture, bool alpha) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // RGB888 has no alpha channel, so an opaque sheet becomes a 24-bit file instead of one with an
    // alpha channel.
    writer.write(alpha ? picture.convertToFormat(QImage::Format_ARGB32)
                       : picture.convertToFormat(QImage::Format_RGB888));
    return bytes;
}

// If the folder cannot be made, the open that follows fails and reports it. Truncating keeps the
// tail of a longer old file from surviving.
bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

// Stops at the first file that cannot be written and leaves the earlier ones in place; error is
// set only in that case.
bool WriteSkin(const SkinLayout& layout, const QString& folder, QString& error) {
    // Several items can share one skin file; the set makes sure that each file is written once.
    std::set<QString> files;
    for (const ItemLayout& item : layout.items) files.insert(item.spec->file);
    for (const QString& file : files) {
        if (!WriteFileBytes(folder + '/' + file + QStringLiteral(".xml"),
                            SkinFileXml(layout, file))) {
            error = QStringLiteral("cannot write %1.xml").arg(file);
            return false;
        }
    }
    for (const auto& [name, sheet] : layout.sheets) {
        // LayOut fills sheets and sheetModes together; at() would throw for a sheet without a
        // mode.
        const Mode mode = layout.sheetModes.at(name);
        const QByteArray bytes = mode == Mode::Key ? Bmp24(sheet) : Png(sheet, mode == Mode::Alpha);
        if (!WriteFileBytes(folder + '/' + name, bytes)) {
            error = QStringLiteral("cannot write %1").arg(name);
            return false;
        }
    }
    return true;
}

}  // namespace skingen
