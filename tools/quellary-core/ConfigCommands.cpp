// The settings commands of quellary-core: reading and writing one key of the program's settings
// file, and the settings cipher.
#include <QTextStream>

#include <cstdio>

#include "CoreCommand.h"
#include "core/App.h"
#include "core/SettingsCipher.h"
#include "core/SysConfigs.h"

namespace {

QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

int Fail(const QString& text) {
    QTextStream(stderr) << "quellary-core: " << text << '\n';
    return 1;
}

// The program's settings record; a run that did not start the application object uses the
// program's settings file directly.
const TConfig& Settings() {
    if (!AppConfig.IsSet())
        AppConfig.Init(ProgramIniPath(), QStringLiteral("System"),
                       ProgramDefaultsPath(QStringLiteral("Quellary.ini")));
    return AppConfig;
}

// Writes the value to the settings file; the option records read their keys again, or their
// save at exit would put back what they read at the start.
void SetValue(const QString& section, const QString& key, const QString& value) {
    Settings().WriteString(section, key, value);
    if (App) App->LoadRecords();
}

int RunIni(const QStringList& args) {
    if (args.size() != 4)
        return Fail(QStringLiteral(
            "usage: ini get|int|bool SECTION KEY DEFAULT | ini set SECTION KEY VALUE"));
    const QString& verb = args[0];
    const QString& section = args[1];
    const QString& key = args[2];
    const QString& value = args[3];
    try {
        if (verb == u"get")
            Out() << Settings().ReadString(section, key, value) << '\n';
        else if (verb == u"int")
            Out() << Settings().ReadInteger(section, key, IniTextToInteger(value, 0)) << '\n';
        else if (verb == u"bool")
            Out() << (Settings().ReadBool(section, key, IniTextToInteger(value, 0) != 0) ? 1 : 0)
                  << '\n';
        else if (verb == u"set")
            SetValue(section, key, value);
        else
            return Fail(QStringLiteral("unknown ini verb: ") + verb);
    } catch (const EIniError& error) {
        return Fail(error.Message());
    }
    return 0;
}

int RunCipher(const QStringList& args) {
    if (args.size() != 2 || (args[0] != u"encrypt" && args[0] != u"decrypt"))
        return Fail(QStringLiteral("usage: cipher encrypt TEXT | cipher decrypt HEX"));
    Settings();
    const QString key = SettingsCipherKey();
    const QString text =
        args[0] == u"encrypt" ? EncryptText(args[1], key) : DecryptText(args[1], key);
    // Only an empty cipher text deciphers to nothing: anything else the cipher did not make.
    if (text.isEmpty() && !args[1].isEmpty())
        return Fail(args[1] + QStringLiteral(": not a cipher text of the settings key"));
    Out() << text << '\n';
    return 0;
}

const corecmd::CoreCommand iniCommand(
    QStringLiteral("ini"),
    QStringLiteral("get|int|bool SECTION KEY DEFAULT | set SECTION KEY VALUE"), RunIni,
    corecmd::Needs::NoWindows);
const corecmd::CoreCommand cipherCommand(QStringLiteral("cipher"),
                                         QStringLiteral("encrypt TEXT | decrypt HEX"), RunCipher,
                                         corecmd::Needs::NoWindows);

}  // namespace
