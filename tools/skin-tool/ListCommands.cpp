// skin-tool's "list", "render" and "sheet" commands: what a skin folder defines, one state drawn,
// and every state of every item on one labelled picture.
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <vector>

#include "SkinCommands.h"
#include "SkinRender.h"
#include "SkinToolSupport.h"
#include "kqcontrols/KQSkinEngine.h"

namespace {

// Case is ignored, so a name that differs from the engine's FileName only in case still counts as
// loaded and isn't reported as dropped.
bool Loaded(const TKQSkinEngine& engine, const QString& file) {
    for (int f = 0; f < engine.FileCount(); ++f)
        if (engine.File(f)->FileName.compare(file, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void PrintItem(QTextStream& out, const TSkinItem& item, const QString& file) {
    out << "item " << item.Name << " file " << file << '\n';
    for (const auto& part : item.Parts)
        out << "  part " << part->Id << " name " << part->Name << " states " << part->StateCount()
            << " fill " << part->FillMode << " mode " << part->TransparentMode << '\n';
    for (const auto& slice : item.Slices)
        out << "  slice " << slice->Id << ' ' << slice->SourceRect.left << ' '
            << slice->SourceRect.top << ' ' << slice->SourceRect.right << ' '
            << slice->SourceRect.bottom << '\n';
}

// A missing -o and an empty one end the same way, in TUsageError, so callers may use the returned
// path without testing it.
QString OutputArgument(TArguments& arguments) {
    const QString output = arguments.Value(QStringLiteral("-o"));
    if (output.isEmpty()) throw TUsageError();
    return output;
}

}  // namespace

int RunListCommand(const QStringList& arguments) {
    TArguments reader(arguments);
    const QString folder = reader.Next();
    reader.Finish();
    TKQSkinEngine& engine = OpenSkinFolder(folder);
    QTextStream out(stdout);
    // Has to run before LoadFolderSkinFiles, while the engine holds only what opening the folder
    // gave it. A preload name with no file in the folder is passed over silently; one that is
    // there but not loaded gets a "dropped" line.
    for (const QString& file : SkinPreloadFiles())
        if (QFileInfo::exists(QDir(folder).filePath(file)) && !Loaded(engine, file))
            out << "dropped " << file << ": " << DropReason(engine, file) << '\n';
    // Comes before the walk over the engine's files so that whatever it adds is listed too. The
    // files it reports as dropped are printed last, after the items.
    const auto dropped = LoadFolderSkinFiles(engine, folder);
    for (int f = 0; f < engine.FileCount(); ++f) {
        const TSkinFile& file = *engine.File(f);
        for (int i = 0; i < file.Items.Count(); ++i) PrintItem(out, *file.Items[i], file.FileName);
    }
    for (const TDroppedFile& file : dropped)
        out << "dropped " << file.File << ": " << file.Reason << '\n';
    return 0;
}

int RunRenderCommand(const QStringList& arguments) {
    TArguments reader(arguments);
    const QString folder = reader.Next();
    TSkinRenderOptions options;
    const QString skinName = reader.Next();
    options = TSkinRenderOptions::Read(reader);
    // Read returns a fresh options object, so a name stored in options before that call would be
    // lost; it is kept in skinName and put in here.
    options.SkinName = skinName;
    const QString output = OutputArgument(reader);
    reader.Finish();
    const TSkinRendering rendering = RenderSkinState(OpenSkinFolder(folder), options);
    // The format is named, so the output is PNG whatever suffix the path has.
    if (!rendering.Picture.save(output, "PNG"))
        throw std::runtime_error(QStringLiteral("cannot write %1").arg(output).toStdString());
    // A false result from the state's Draw is only printed, as "result 0": the picture has been
    // saved by then and the command still returns 0.
    std::printf("drawn %s part %d state %s size %dx%d result %d\n", qPrintable(rendering.ItemName),
                rendering.PartId, qPrintable(rendering.StateText), rendering.Size.width(),
                rendering.Size.height(), rendering.Result ? 1 : 0);
    return 0;
}
