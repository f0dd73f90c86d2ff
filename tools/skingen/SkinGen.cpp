// skingen: the build's generator of the default skin (not shipped). It writes the skin folder
// "Skin/Default" of the program folder from the design table, the expected pictures of every
// skin part and state (the oracles the skin tests compare the engine's drawing with), and the
// program resources compiled into QuellaryProgramResources.
//
//   skingen skin <folder>        the skin files, their image sheets and the loose pictures
//   skingen oracles <folder>     index.txt and the expected pictures
//   skingen scenes <folder>      the skinned controls' scenes: index.txt and one expected
//                                picture a scene cell (CLASS-SCENE-STATE-WxH.png)
//   skingen resources <folder>   cursors/, rcdata/ and icons/
//   skingen docs                 the palette and item tables of docs/skin.md, on standard output
//                                (the text between its markers)
#include "Artwork.h"
#include "Docs.h"
#include "Oracle.h"
#include "Scenes.h"
#include "SkinWriter.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "skingen: %s\n", qPrintable(message));
    return 1;
}

bool WriteAll(const QString& folder, const std::vector<skingen::LooseFile>& files, QString& error) {
    for (const skingen::LooseFile& file : files) {
        if (!skingen::WriteFileBytes(folder + '/' + file.name, file.bytes)) {
            error = QStringLiteral("cannot write %1").arg(file.name);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && QLatin1String(argv[1]) == QLatin1String("docs")) {
        std::fputs(skingen::PageTables(skingen::Design()).toUtf8().constData(), stdout);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: skingen skin|oracles|scenes|resources <folder> | skingen docs\n");
        return 2;
    }
    const QString command = QString::fromUtf8(argv[1]);
    const QString folder = QString::fromUtf8(argv[2]);
    QString error;
    if (command == QLatin1String("resources"))
        return WriteAll(folder, skingen::ProgramResourceFiles(), error) ? 0 : Fail(error);
    const skingen::SkinLayout layout = skingen::LayOut(skingen::Design());
    if (command == QLatin1String("skin")) {
        if (!skingen::WriteSkin(layout, folder, error) ||
            !WriteAll(folder, skingen::SkinFolderFiles(), error)) {
            return Fail(error);
        }
        return 0;
    }
    if (command == QLatin1String("oracles"))
        return skingen::WriteOracles(layout, folder, error) ? 0 : Fail(error);
    if (command == QLatin1String("scenes")) {
        // Captions are measured in the fonts the controls use: the font database needs the
        // application, which needs no display on the offscreen platform.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication application(argc, argv);
        return skingen::WriteSceneOracles(layout, folder, error) ? 0 : Fail(error);
    }
    std::fprintf(stderr, "usage: skingen skin|oracles|scenes|resources <folder> | skingen docs\n");
    return 2;
}
