// TfrmSettings: the program's settings dialog, opened by the main window: the temporary folder, the
// interface language, how often the program looks for an upgrade and the reset of every
// notification question. ShowSettingsDialog runs it; nothing is stored before OK, and OK stores
// each value at once, then switches the whole program to the chosen language.
//
// Choosing a language translates the dialog alone at once, so the user sees the choice before
// committing it; "Default" fills in the defaults (the data folder's "Temp", the install language,
// a weekly check, the reset) without storing them.
#pragma once

#include <array>
#include <cstdint>

#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQGroupBox.h"
#include "kqcontrols/KQLabel.h"

class TLanguageItem;

// The update periods (days between checks) of the update list's entries, in list order: never,
// every day, every week, every month.
inline constexpr std::array<std::int32_t, 4> kUpdatePeriods{0, 1, 7, 30};

// The update list's entry for a stored period; a period the list does not offer shows "Never".
int UpdatePeriodIndex(std::int32_t period);
// The period to store for an entry of the update list; no entry (or an unknown one) stores a
// weekly check.
std::int32_t UpdatePeriodOfIndex(int index);

class TfrmSettings : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSettings(TComponent* owner);

    // Fills the fields from the stored settings.
    void InitDialog() override;
    // Stores every field, then closes with OK.
    void DoOK() override;

    // The handlers the form file names.
    void beTempFolderButtonClick(TObject* sender);
    void btnTempFolderClick(TObject* sender);
    void cbLanguageChange(TObject* sender);
    void btnResetClick(TObject* sender);
    void btnDefaultClick(TObject* sender);

    // Whether OK turns every notification question back on.
    bool ResetPending() const { return m_resetNotifications; }

    TKQGroupBox* gbTemporary = nullptr;
    TKQButtonEdit* beTempFolder = nullptr;
    TKQButton* btnTempFolder = nullptr;
    TKQGroupBox* gbLanguage = nullptr;
    TKQComboBox* cbLanguage = nullptr;
    TKQGroupBox* gbUpdate = nullptr;
    TKQLabel* lblUpdate = nullptr;
    TKQComboBox* cbUpdateitem = nullptr;
    TKQGroupBox* gbReset = nullptr;
    TKQLabel* lblReset = nullptr;
    TKQButton* btnReset = nullptr;
    TKQButton* btnDefault = nullptr;

private:
    // The language of the list's selected entry, or null.
    TLanguageItem* SelectedLanguage() const;
    // Selects the list entry of the language with that Id (none when it is not installed).
    void SelectLanguageId(const QString& id);
    // Translates the dialog alone with the selected language, keeping the update list's entry.
    void PreviewSelectedLanguage();

    bool m_resetNotifications = false;
};

// Runs the settings dialog; on OK the program takes the chosen language. True on OK.
bool ShowSettingsDialog();
