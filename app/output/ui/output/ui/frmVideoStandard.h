// TfrmVideoStandard: the country list the DVD tab of the output page asks with, to learn whether
// the user's country uses NTSC or PAL television. The form file holds 84 countries in a fixed
// table order (German names in German); the dialog shows them sorted by their shown names in the
// current language's collation. A country's table row gives the answer: 1 for the 19 NTSC
// countries, else 0 (also when no row is chosen). The chosen country's table row is remembered
// as [System] SelectCountryId and chosen again the next time (the first shown row at first).
//
// OK, Enter or a double-click on the list answers; the dialog has no Cancel button (Esc and the
// close button still cancel).
#pragma once

#include <cstdint>
#include <vector>

#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQListBox.h"

// The rows of the list.
inline constexpr int kCountryCount = 84;
// Whether table row `index` is a country that uses NTSC (false outside the table).
bool IsNtscCountry(int index);

class TfrmVideoStandard : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmVideoStandard(TComponent* owner);

    // Sorts the list by its shown names (once) and chooses the remembered country.
    void InitDialog() override;
    // Answers for the chosen row, remembers it and closes with OK.
    void DoOK() override;

    // The list's double-click handler (the form file names it).
    void lbCountryDblClick(TObject* sender);

    // 1 NTSC, 0 PAL; set by OK.
    std::int32_t Answer() const { return m_answer; }

    TKQLabel* lblCountry = nullptr;
    TKQListBox* lbCountry = nullptr;

private:
    void SortByShownName();
    // The table row of shown row `row`; -1 for none.
    int TableRow(int row) const;

    std::int32_t m_answer = 0;
    // The table row of each shown row, filled by the sort.
    std::vector<int> m_tableRows;
};

// Runs the list over the main form; true on OK, which alone sets `answer` (1 NTSC, 0 PAL).
bool ShowVideoStandardDialog(std::int32_t& answer);
