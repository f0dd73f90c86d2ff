// TZEBCustomize: the distribution's customization of web addresses and switches, per language,
// read from the customization file beside the program through Toolbin. The start-up loads it for
// the configured language; a language change reads the keys again for the new one. Everything is
// class-level and main-thread only: the values live in this unit.
#pragma once

#include <QString>

#include <cstdint>

// The languages a customization file may hold, in this order.
enum class TLanguageCode {
    ENG,
    CHS,
    CHT,
    ZHH,
    FRA,
    ESP,
    ESM,
    DEU,
    JPN,
    PTG,
    RUS,
    ITA,
    PLK,
    ARG,
    HEB,
    KOR,
    NLD
};

// The standard keys of the current language. Missing keys leave texts empty, numbers 0 and
// switches off.
struct TCustomizeKeys {
    std::uint8_t ZEBJumpType = 0;    // "Jump" 1, "Hide" 2
    std::uint8_t CustomizeType = 0;  // "Normal" 1, "DR" 2
    bool EnableAD = false;           // a switch is on only for the exact text "1"
    bool EnableUpdate = false;
    bool TipsEnable = false;
    bool EnableProductSuit = false;
    QString PID;
    QString AID;
    QString InstallJumpPage;
    QString UpdateJumpPage;
    QString HomePage;
    QString ProductPage;
    QString SupportPage;
    QString ContactPage;
    QString HelpOnlinePage;
};

class TZEBCustomize {
public:
    // Loads the file; `code` becomes current even when that fails. When it loaded, the keys are
    // read for `code`. True when the file loaded.
    static bool LoadFile(const QString& path, TLanguageCode code);
    // Makes the language `name` (any case) current and reads the keys again, unless it is current
    // already.
    static void SetLanguage(const QString& name);
    // Reads every standard key for `code`; true when "HelpOnlinePage" was found.
    static bool ReadKeys(TLanguageCode code);
    // Any key of the current language whose type is "string" (any case); empty otherwise.
    static QString GetValue(const QString& key);

    // The code of a language name (upper-cased first); ENG for a name that is none of them.
    static TLanguageCode LanguageCodeOf(const QString& name);
    static QString LanguageName(TLanguageCode code);

    static TLanguageCode CurrentLanguage();
    static const TCustomizeKeys& Keys();
    // Forgets the keys (the program's shutdown).
    static void Clear();
};
