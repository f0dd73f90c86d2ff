#include "core/Startup.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <clocale>
#include <string>

#include "core/App.h"
#include "core/Global.h"
#include "core/KQProj.h"
#include "core/LinkMgr.h"
#include "core/SecretServiceStore.h"
#include "core/SysConfigs.h"
#include "core/ZEBCustomizationClient.h"
#include "core/ZEBProductClient.h"
#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/KQBaseForm.h"
#include "kqcontrols/KQErrorInfo.h"
#include "kqcontrols/KQSkinUnits.h"

QString CommandLineProjectPath;

namespace {

// What the start-up hook changed, for the exit hook to put back.
struct TSavedNumberForm {
    bool saved = false;
    std::string numeric;  // LC_NUMERIC before start-up
    QLocale locale;       // Qt's default locale before start-up
};

TSavedNumberForm& SavedNumberForm() {
    static TSavedNumberForm saved;
    return saved;
}

// The desktop's Secret Service as the program's password store, from the start-up hook until
// the application object (which saves the option records) has gone.
struct TProgramSecrets {
    TSecretServiceStore store;
    TSecretStoreScope scope{store};
};

std::unique_ptr<TProgramSecrets>& ProgramSecrets() {
    static std::unique_ptr<TProgramSecrets> secrets;
    return secrets;
}

}  // namespace

QString ProjectPathArgument(const QStringList& parameters) {
    if (parameters.isEmpty() || !IsProjectFile(parameters.first())) return {};
    return QFileInfo(parameters.first()).absoluteFilePath();
}

struct TProgramUnits::TState {
    std::unique_ptr<TImagingUnits> imaging;
    std::unique_ptr<TSkinUnits> skin;
};

TProgramUnits::TProgramUnits() : m_state(std::make_unique<TState>()) {
    m_state->imaging = std::make_unique<TImagingUnits>();
    m_state->skin = std::make_unique<TSkinUnits>();
    InstallFormBase();
}

TProgramUnits::~TProgramUnits() {
    // The share's finalizations, then the units' in reverse order of their start.
    DefaultConfig.Flush();
    DefaultConfig = TConfig();
    AppConfig = TConfig();
    TZEBCustomize::Clear();
    FinalizeProjectBridge();
    m_state->skin.reset();
    m_state->imaging.reset();
}

void InitProcHook(const QString& exePath) {
    TSavedNumberForm& saved = SavedNumberForm();
    if (!saved.saved) {
        const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
        saved.numeric = numeric ? numeric : "C";
        saved.locale = QLocale();
        saved.saved = true;
    }
    std::setlocale(LC_NUMERIC, "C");
    if (QLocale().decimalPoint() != QStringLiteral(".")) QLocale::setDefault(QLocale::c());

    ProgramSecrets().reset();
    ProgramSecrets() = std::make_unique<TProgramSecrets>();
    App = new TApp(exePath);
    TZEBCustomize::LoadFile(App->ProgramFolder + QStringLiteral("Customization.xml"),
                            TZEBCustomize::LanguageCodeOf(App->GetDefLanguage().toUpper()));
    // The error list's link to the support page.
    SetSupportPageProvider([] { return GetSupportPageUrl(); });
    // The helper service is optional: without it the program works on.
    TZEBProductClient::SetIdentity(App->GetProductID(), App->FileVersion);
    TZEBProductClient::Instance()->Connect();
}

void ExitProcHook() {
    TSavedNumberForm& saved = SavedNumberForm();
    if (saved.saved) {
        const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
        if (!numeric || saved.numeric != numeric) std::setlocale(LC_NUMERIC, saved.numeric.c_str());
        if (QLocale() != saved.locale) QLocale::setDefault(saved.locale);
        saved.saved = false;
    }
    delete App;
    App = nullptr;
    ProgramSecrets().reset();
    SetSupportPageProvider({});
    try {
        if (TZEBProductClient* client = TZEBProductClient::Existing()) client->SayGoodbye();
        TZEBProductClient::ReleaseInstance();
    } catch (...) {
        WriteLog(QStringLiteral("The helper service's goodbye failed"), llWarning);
    }
}
