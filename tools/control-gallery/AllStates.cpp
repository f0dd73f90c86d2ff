/*
 * Runs the --all-states mode: the class names and folders are checked first, then one shown form
 * serves every cell in turn. JudgeCell has the scene driver shoot a cell, loads the expected
 * picture of the same file name and prints the verdict; the judged cell then moves into rows that
 * end up on one sheet. Scene input can reach the shell opener, a program-wide hook, so it is
 * replaced before the first cell and put back after the last. The exit code joins the verdicts
 * with whether the pictures could be written.
 */
#include "AllStates.h"

#include <QDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "CellCompare.h"
#include "GalleryFiles.h"
#include "StateSheet.h"
#include "kqcontrols/WideFileUtils.h"
#include "kqcontrols/scenes/KQControlScenes.h"
#include "vcl/Forms.h"

namespace {

constexpr int kBadArguments = 2;
// The form the cells are shot on: larger than any cell.
constexpr QSize kFormSize{640, 480};

void Print(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    // Flushed line by line, so that the output up to a cell is there even if the next cell hangs
    // or ends the program.
    std::fflush(stdout);
}

void Fail(const QString& message) {
    std::fprintf(stderr, "control-gallery: %s\n", message.toUtf8().constData());
}

QString Joined(const std::vector<QString>& names) {
    return QStringList(names.begin(), names.end()).join(u' ');
}

// The classes asked for are all in the table; else says which is not.
bool CheckClasses(const QStringList& asked) {
    const std::vector<QString> known = kqscenes::SceneClasses();
    for (const QString& name : asked) {
        // The comparison is case-sensitive, and the first unknown name ends the check.
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            Fail(QStringLiteral("the scene table has no class %1 (it has %2)")
                     .arg(name, Joined(known)));
            return false;
        }
    }
    return true;
}

// The folders: the oracles' must exist, the cells' is made when missing.
bool PrepareFolders(const TAllStatesOptions& options, QDir& oracles) {
    oracles.setPath(options.Oracles.isEmpty() ? QStringLiteral(CONTROL_SCENE_ORACLES)
                                              : options.Oracles);
    // Only a folder named by the caller is checked. If the build's own folder is missing, its
    // pictures load as null and the cells read no-oracle.
    if (!options.Oracles.isEmpty() && !oracles.exists()) {
        Fail(QStringLiteral("no oracle folder %1").arg(options.Oracles));
        return false;
    }
    if (!options.Cells.isEmpty() && !QDir().mkpath(options.Cells)) {
        Fail(QStringLiteral("cannot make the cell folder %1").arg(options.Cells));
        return false;
    }
    return true;
}

// The cell's place on the sheet: a new row when the class or the scene changes.
void AddToSheet(std::vector<TSheetRow>& rows, const kqscenes::TSceneCell& cell,
                TSheetCell sheetCell) {
    // Only the last row is looked at, so the cells of a scene must come one after another: scenes
    // A, A, B give two rows, while A, B, A would give three.
    if (rows.empty() || rows.back().ClassName != cell.className || rows.back().Scene != cell.scene)
        rows.push_back({cell.className, cell.scene, {}});
    rows.back().Cells.push_back(std::move(sheetCell));
}

// Shoots and judges one cell; prints its line.
TSheetCell JudgeCell(TForm& form, const kqscenes::TSceneCell& cell, const QDir& oracles) {
    const kqscenes::TSceneShot shot = kqscenes::ShootScene(form, cell);
    TSheetCell judged{cell.state, shot.picture, {}, {}};
    // A failed shot is not compared; whatever picture it carries still goes onto the sheet.
    if (!shot.Ok()) {
        judged.Verdict.Kind = TCellVerdictKind::Failed;
        Print(QStringLiteral("%1 failed: %2").arg(cell.Label(), shot.error));
        return judged;
    }
    const QImage oracle(oracles.filePath(cell.FileName()));
    judged.Verdict = CompareCell(shot.picture, oracle, shot.textRects);
    if (judged.Verdict.Kind == TCellVerdictKind::Differs)
        judged.Differences = DifferenceMap(shot.picture, oracle, shot.textRects);
    Print(QStringLiteral("%1 %2").arg(cell.Label(), judged.Verdict.Text()));
    return judged;
}

}  // namespace

int RunAllStates(const TAllStatesOptions& options) {
    QDir oracles;
    // The classes come first: with an unknown name no cell folder is made. Both checks return
    // before the shell opener is replaced, so nothing has to be undone here.
    if (!CheckClasses(options.Classes) || !PrepareFolders(options, oracles)) return kBadArguments;
    // Whatever a scene's input may click, no browser starts: the shell refuses.
    const TShellOpener shell = SetShellOpener([](const std::string&) { return false; });
    TForm form(nullptr);
    form.SetName(QStringLiteral("frmCells"));
    form.SetBounds(0, 0, kFormSize.width(), kFormSize.height());
    form.Show();

    std::vector<TSheetRow> rows;
    int matched = 0;
    int total = 0;
    bool written = true;
    for (const kqscenes::TSceneCell& cell : kqscenes::SceneCells()) {
        if (!options.Classes.isEmpty() && !options.Classes.contains(cell.className)) continue;
        TSheetCell judged = JudgeCell(form, cell, oracles);
        ++total;
        matched += judged.Verdict.Kind == TCellVerdictKind::Match;
        // The picture is saved under the name its oracle has. A failed write is remembered in
        // `written` and the run goes on.
        if (!options.Cells.isEmpty() && !judged.Picture.isNull() &&
            !WriteGalleryPicture(QDir(options.Cells).filePath(cell.FileName()), judged.Picture)) {
            Fail(QStringLiteral("cannot write %1 into %2").arg(cell.FileName(), options.Cells));
            written = false;
        }
        // Must stay the last use of `judged`, which is moved from here.
        AddToSheet(rows, cell, std::move(judged));
    }
    const QString summary = QStringLiteral("%1/%2 cells match their oracle outside text rectangles")
                                .arg(matched)
                                .arg(total);
    Print(summary);
    SetShellOpener(shell);
    if (!WriteGalleryPicture(options.Sheet, DrawStateSheet(rows, summary))) {
        Fail(QStringLiteral("cannot write the sheet %1").arg(options.Sheet));
        return 1;
    }
    // Failed and no-oracle cells count in `total` but not in `matched`, so 9 matches of 10 give 1.
    // A run that shot no cell gives 1 too.
    return written && total > 0 && matched == total ? 0 : 1;
}
