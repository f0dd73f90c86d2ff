/*
 * Keeps the customization values of one language, read from an XML file through Toolbin. LoadFile
 * loads the file and fills g_keys for a language, SetLanguage fills them again when the language
 * changes, and Keys hands out the stored set. GetValue bypasses that set and asks Toolbin for a
 * single key each time. The state is global and has no lock here.
 */
#include "core/ZEBCustomizationClient.h"

#include <array>

#include "toolbin/Toolbin.h"

namespace {

// The position in this table is the numeric value of TLanguageCode, since both conversions cast
// between the two; a new language must take the same place in each.
constexpr std::array<const char*, 17> kLanguageNames = {"ENG", "CHS", "CHT", "ZHH", "FRA", "ESP",
                                                        "ESM", "DEU", "JPN", "PTG", "RUS", "ITA",
                                                        "PLK", "ARG", "HEB", "KOR", "NLD"};

// The pointer is into the text's own buffer, so it may be used only while that QString lives and
// is unchanged.
const char16_t* Wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

TLanguageCode g_current = TLanguageCode::ENG;
TCustomizeKeys g_keys;

// One key of `language` through Toolbin; `type` receives the key's type when asked for.
bool ReadInfo(const QString& key, const QString& language, QString& value, QString* type) {
    char16_t valueBuffer[1024];
    char16_t typeBuffer[128];
    // Both sizes are counts of char16_t, not bytes, and match the arrays above.
    const bool found = ReadCustomizeInfoW(Wide(key), Wide(language), valueBuffer, 1024,
                                          type ? typeBuffer : nullptr, type ? 128 : 0);
    value = found ? QString::fromUtf16(valueBuffer) : QString();
    if (type) *type = found ? QString::fromUtf16(typeBuffer) : QString();
    return found;
}

QString ReadText(const char* key, const QString& language) {
    QString value;
    ReadInfo(QString::fromLatin1(key), language, value, nullptr);
    return value;
}

bool ReadSwitch(const char* key, const QString& language) {
    // Only the exact text "1" switches on; a key that is not found reads as empty and so as off.
    return ReadText(key, language) == QStringLiteral("1");
}

// The byte of a text among `names` (1 for the first), 0 for anything else.
std::uint8_t ReadChoice(const char* key, const QString& language,
                        std::initializer_list<const char*> names) {
    // With the names "Jump" and "Hide", the text "hide" gives 2, and a key that is not found gives
    // 0.
    const QString text = ReadText(key, language);
    std::uint8_t number = 1;
    for (const char* name : names) {
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return number;
        ++number;
    }
    return 0;
}

}  // namespace

bool TZEBCustomize::LoadFile(const QString& path, TLanguageCode code) {
    // The language is set even when the load then fails; g_keys keeps its former values in that
    // case.
    g_current = code;
    if (!LoadCustomizeXMLFileW(Wide(path))) return false;
    ReadKeys(code);
    return true;
}

void TZEBCustomize::SetLanguage(const QString& name) {
    // An unknown name becomes ENG, so it can switch the language rather than being ignored.
    const TLanguageCode code = LanguageCodeOf(name);
    if (code == g_current) return;
    g_current = code;
    ReadKeys(code);
}

bool TZEBCustomize::ReadKeys(TLanguageCode code) {
    const QString language = LanguageName(code);
    TCustomizeKeys keys;
    keys.ZEBJumpType = ReadChoice("ZEBJumpType", language, {"Jump", "Hide"});
    keys.CustomizeType = ReadChoice("CustomizeType", language, {"Normal", "DR"});
    keys.EnableAD = ReadSwitch("EnableAD", language);
    keys.EnableUpdate = ReadSwitch("EnableUpdate", language);
    keys.TipsEnable = ReadSwitch("TipsEnable", language);
    keys.EnableProductSuit = ReadSwitch("EnableProductSuit", language);
    keys.PID = ReadText("PID", language);
    keys.AID = ReadText("AID", language);
    keys.InstallJumpPage = ReadText("InstallJumpPage", language);
    keys.UpdateJumpPage = ReadText("UpdateJumpPage", language);
    keys.HomePage = ReadText("HomePage", language);
    keys.ProductPage = ReadText("ProductPage", language);
    keys.SupportPage = ReadText("SupportPage", language);
    keys.ContactPage = ReadText("ContactPage", language);
    QString help;
    const bool helpFound = ReadInfo(QStringLiteral("HelpOnlinePage"), language, help, nullptr);
    keys.HelpOnlinePage = help;
    // The set is built apart and stored as a whole, so no value of the former language remains.
    // The result tells only whether HelpOnlinePage was found, not whether the other keys were.
    g_keys = keys;
    return helpFound;
}

QString TZEBCustomize::GetValue(const QString& key) {
    QString value;
    QString type;
    if (!ReadInfo(key, LanguageName(g_current), value, &type) ||
        type.compare(QLatin1String("string"), Qt::CaseInsensitive) != 0) {
        return QString();
    }
    return value;
}

TLanguageCode TZEBCustomize::LanguageCodeOf(const QString& name) {
    const QString upper = name.toUpper();
    for (std::size_t i = 0; i < kLanguageNames.size(); ++i) {
        if (upper == QLatin1String(kLanguageNames[i])) return static_cast<TLanguageCode>(i);
    }
    return TLanguageCode::ENG;
}

QString TZEBCustomize::LanguageName(TLanguageCode code) {
    return QString::fromLatin1(kLanguageNames[static_cast<std::size_t>(code)]);
}

TLanguageCode TZEBCustomize::CurrentLanguage() {
    return g_current;
}

const TCustomizeKeys& TZEBCustomize::Keys() {
    return g_keys;
}

// Only the keys are reset; the current language stays, so SetLanguage with that same language does
// not read them again.
void TZEBCustomize::Clear() {
    g_keys = TCustomizeKeys();
}
