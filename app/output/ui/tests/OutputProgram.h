// What the output page's tests set up before the page: the program folder's output catalogues,
// the default skin, the English texts, no message-box answers left from another test and the
// fake disc functions for the burner.
#pragma once

#include <QFile>
#include <QString>

#include "FakeDiscora.h"
#include "ScratchApp.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/Burner.h"

namespace outputtest {

// False when the English texts do not load from `program` (a folder ending in a slash).
inline bool PrepareOutputProgram(const QString& program) {
    for (const char* name : {"profile.dat", "format.dat", "Deviceprofile.dat", "Deviceformat.dat"})
        QFile::copy(QStringLiteral(OUTPUT_DATA_FOLDER "/") + QLatin1String(name),
                    program + QLatin1String(name));
    shelltest::UseSkin(QStringLiteral(SKIN_FOLDER));
    if (LoadLanguages(program + QStringLiteral("Languages/*.xml")) < 2 ||
        !SelectLanguage(QStringLiteral("ENG")))
        return false;
    ClearMessageBoxAnswers();
    fakediscora::Reset();
    SetJQBurnerDiscora(&fakediscora::Functions());
    return true;
}

}  // namespace outputtest
