/*
 * Brings the program's surroundings up in the constructor and takes them down in the destructor. A
 * step that fails stores one line in m_error and returns, so the steps after it are not tried. No
 * exception tells the caller of this: Ready() must be asked before a player or preview is made.
 */
#include "PlaySurroundings.h"

#include <QCoreApplication>
#include <QDir>

#include "core/MoxResourceLib.h"
#include "core/Startup.h"
#include "factorion/Factorion.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/LanguageMgr.h"
#include "vcl/Application.h"
#include "vcl/Exceptions.h"
#include "vcl/VideoWindowHost.h"

namespace quellaryplay {

PlaySurroundings::PlaySurroundings()
    : m_units(std::make_unique<TProgramUnits>()), m_host(std::make_unique<TVideoWindowHost>()) {
    const QString program = QCoreApplication::applicationDirPath() + u'/';
    TKQSkinEngine& skin = *SkinEngine();
    skin.SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("SkinForm.xml"),
                         QStringLiteral("Player.xml")});
    skin.SetSkinFolder(QDir(program + QStringLiteral("Skin/Default")).absolutePath());
    skin.Reload();
    if (LoadLanguages(program + QStringLiteral("Languages/*.xml")) < 1 ||
        !SelectLanguage(QStringLiteral("ENG"))) {
        m_error = (program + QStringLiteral("Languages")).toStdString() + ": no English texts";
        return;
    }
    try {
        ResourceLib = new TMoxResourceLib();
    } catch (const Exception&) {
        m_error = "no resource folder (set QUELLARY_RESOURCE_DIR)";
        return;
    }
    FCSetVideoWindowHost(m_host.get());
}

PlaySurroundings::~PlaySurroundings() {
    FCSetVideoWindowHost(nullptr);
    delete ResourceLib;
    ResourceLib = nullptr;
    // Reset by hand, since members are otherwise destroyed only after this body has run, which
    // would put the host's end after DoneApplication().
    m_host.reset();
    DoneApplication();
    m_units.reset();
}

bool PlaySurroundings::Ready(std::string& error) const {
    error = m_error;
    return m_error.empty();
}

}  // namespace quellaryplay
