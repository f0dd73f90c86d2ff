/*
 * Turns a command line into typed values, opens a folder as the skin of the shared engine, and
 * turns bitmaps into PNG files. The argument reader takes what it is asked for out of one list, so
 * a command reads its options first, then its positional arguments with Next(), and calls Finish()
 * last to reject what is left. LoadFolderSkinFiles gives the engine bare file names, so the same
 * folder has to be opened through OpenSkinFolder before it. Usage mistakes raise TUsageError,
 * while a missing folder or a failed save raises std::runtime_error with a message.
 */
#include "SkinToolSupport.h"

#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/XmlElements.h"
#include "vcl/Exceptions.h"

#include <QDir>
#include <algorithm>

bool TArguments::Flag(const QString& name) {
    // Removes the first match only, so a flag given twice leaves one copy behind for Finish() to
    // reject.
    return m_arguments.removeOne(name);
}

QString TArguments::Value(const QString& name, const QString& fallback) {
    const qsizetype at = m_arguments.indexOf(name);
    if (at < 0) return fallback;
    if (at + 1 >= m_arguments.size()) throw TUsageError();
    // The value goes first while `at` still points at the name; removing the name first would move
    // the value down to `at`.
    const QString value = m_arguments.takeAt(at + 1);
    m_arguments.removeAt(at);
    return value;
}

int TArguments::Integer(const QString& name, int fallback) {
    // Value() without a fallback answers a null string for a missing option, which keeps "not
    // given" apart from text that is no number.
    const QString text = Value(name);
    if (text.isNull()) return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) throw TUsageError();
    return value;
}

QSize TArguments::Size(const QString& name, QSize fallback) {
    const QString text = Value(name);
    if (text.isNull()) return fallback;
    const QStringList sides = text.split(u'x');
    bool okWidth = false;
    bool okHeight = false;
    // value() answers an empty string past the end, so "640" fails on the height instead of
    // reading out of range. "640x480" passes, "1x2x3" fails the count, and a side of 0 or 16385 is
    // refused.
    const QSize size(sides.value(0).toInt(&okWidth), sides.value(1).toInt(&okHeight));
    if (sides.size() != 2 || !okWidth || !okHeight || size.isEmpty() || size.width() > 16384 ||
        size.height() > 16384)
        throw TUsageError();
    return size;
}

QString TArguments::Next() {
    // An option still at the front was not read by the command, so it is an error and not a
    // positional argument.
    if (m_arguments.isEmpty() || m_arguments.front().startsWith(u"--")) throw TUsageError();
    return m_arguments.takeFirst();
}

void TArguments::Finish() const {
    if (!m_arguments.isEmpty()) throw TUsageError();
}

const QStringList& SkinPreloadFiles() {
    static const QStringList files{
        QStringLiteral("Controls.xml"),    QStringLiteral("Main.xml"),
        QStringLiteral("SkinForm.xml"),    QStringLiteral("Player.xml"),
        QStringLiteral("Editor.xml"),      QStringLiteral("Output.xml"),
        QStringLiteral("FormatImage.xml"), QStringLiteral("ProfileIcons.xml")};
    return files;
}

TKQSkinEngine& OpenSkinFolder(const QString& folder) {
    // Checked before the engine is fetched, so a wrong folder leaves the shared engine's current
    // skin alone.
    if (!QDir(folder).exists())
        throw std::runtime_error(QStringLiteral("no skin folder %1").arg(folder).toStdString());
    TKQSkinEngine& engine = *SkinEngine();
    engine.SetPreloadList(SkinPreloadFiles());
    engine.SetSkinFolder(QDir(folder).absolutePath());
    return engine;
}

void PrepareBitmap(TBitmap& bitmap, QSize size, TColor colour) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(size.width(), size.height());
    TCanvas& canvas = *bitmap.Canvas();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(colour);
    canvas.FillRect(TRect{0, 0, size.width(), size.height()});
}

QImage BitmapImage(TBitmap& bitmap) {
    QImage picture(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
    // The loop knows two layouts, 4 bytes a pixel for pf32bit and 3 for the rest, so callers pass
    // a 24-bit or 32-bit bitmap.
    const bool wide = bitmap.PixelFormat() == pf32bit;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* source = static_cast<const uchar*>(bitmap.ScanLine(y));
        uchar* target = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x, source += wide ? 4 : 3, target += 3) {
            // Bitmap rows store blue first and Format_RGB888 stores red first, so bytes 10 20 30
            // become 30 20 10. A fourth source byte is skipped.
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
        }
    }
    return picture;
}

void SaveBitmap(TBitmap& bitmap, const QString& path) {
    if (!BitmapImage(bitmap).save(path, "PNG"))
        throw std::runtime_error(QStringLiteral("cannot write %1").arg(path).toStdString());
}

namespace {

// The files "list" and "sheet" load: the preload files first (as the program loads them), then
// every other skin file of the folder in byte order.
QStringList OtherSkinFiles(const QString& folder) {
    QStringList files = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files);
    // Ignoring case keeps a file named "main.xml" from being loaded a second time after the
    // preload.
    files.removeIf(
        [](const QString& file) { return SkinPreloadFiles().contains(file, Qt::CaseInsensitive); });
    // QString's < compares code units, so "Z.xml" comes before "a.xml" whatever order the folder
    // listing used.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// Opens the file again and tests the possible causes from the outermost inwards, so the first one
// that holds is the answer.
QString DropReason(TKQSkinEngine& engine, const QString& file) {
    const XmlPtr<IXMLDocument> document = engine.Reader()->OpenSkinFile(file);
    if (!document) return QStringLiteral("not a readable XML file inside the skin folder");
    if (!WellFormed(document.Get())) return QStringLiteral("not well-formed XML");
    bool hasItem = false;
    ForEachElement(document->GetDocumentElement().Get(), [&hasItem](IXMLNode* child) {
        hasItem = hasItem || child->NodeName().compare(u"Item", Qt::CaseInsensitive) == 0;
    });
    // Reached by elimination: the file parses and has an Item, yet the engine refused it.
    return hasItem ? QStringLiteral("a value that should be a colour is none")
                   : QStringLiteral("no Item element");
}

std::vector<TDroppedFile> LoadFolderSkinFiles(TKQSkinEngine& engine, const QString& folder) {
    std::vector<TDroppedFile> dropped;
    for (const QString& file : OtherSkinFiles(folder))
        if (!engine.LoadSkinFile(file)) dropped.push_back({file, DropReason(engine, file)});
    return dropped;
}
