/*
 * Asks for a country and answers 1 when its row is marked as NTSC, else 0. The list arrives in
 * table order, which the bit table relies on, and is then sorted by shown name; m_tableRows keeps
 * the table row behind each shown row. InitDialog maps the remembered table row to a shown one,
 * and DoOK maps the selection back.
 */
#include "output/ui/frmVideoStandard.h"

#include <QCollator>
#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <optional>

#include "core/AppLog.h"
#include "core/SysConfigs.h"
#include "kqcontrols/LanguageMgr.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/PublishedFields.h"

PUBLISH_FIELDS(TfrmVideoStandard, PUBLISHED_FIELD(lblCountry), PUBLISHED_FIELD(lbCountry));
PUBLISH_HANDLERS(TfrmVideoStandard, PUBLISHED_HANDLER(lbCountryDblClick));

namespace {

// Bit i (word i / 32, bit i % 32) is set for the rows of NTSC countries: Bolivia, Canada, Chile,
// China (Taiwan), Colombia, Congo, Costa Rica, El Salvador, Guatemala, Japan, Korea, Mexico,
// Panama, Peru, Philippines, Puerto Rico, Trinidad, USA and Venezuela.
constexpr std::array<std::uint32_t, 3> kNtscRows = {1082771008u, 163652608u, 279040u};

const QString kSection = QStringLiteral("System");
const QString kCountryKey = QStringLiteral("SelectCountryId");

}  // namespace

bool IsNtscCountry(int index) {
    // Three words cover rows 0 to 95; the -1 that stands for no row is answered with false.
    if (index < 0 || index >= static_cast<int>(kNtscRows.size() * 32)) return false;
    // Row 40, for example, is bit 8 of word 1.
    return (kNtscRows[index / 32] >> (index % 32) & 1u) != 0;
}

TfrmVideoStandard::TfrmVideoStandard(TComponent* owner) : TfrmBase(owner) {}

void TfrmVideoStandard::InitDialog() {
    TfrmBase::InitDialog();
    // The list takes the letters typed as the dialog opens.
    SetActiveControl(lbCountry);
    // Sorted only once: a second pass would take the sorted names for table order and lose the
    // mapping.
    if (m_tableRows.empty()) SortByShownName();
    if (!AppConfig.ValueExists(kSection, kCountryKey)) {
        if (lbCountry->Items()->Count() > 0) lbCountry->SetItemIndex(0);
        return;
    }
    const std::int32_t tableRow = AppConfig.ReadInteger(kSection, kCountryKey, -1);
    const auto shown = std::find(m_tableRows.begin(), m_tableRows.end(), tableRow);
    // A stored row that is not in the list leaves the selection as it is.
    if (shown != m_tableRows.end())
        lbCountry->SetItemIndex(static_cast<int>(shown - m_tableRows.begin()));
}

void TfrmVideoStandard::SortByShownName() {
    TStrings* items = lbCountry->Items();
    QStringList names;
    for (int i = 0; i < items->Count(); ++i) names.append(items->Get(i));
    const TLanguageItem* language = LanguageMgr()->Current();
    const std::optional<QLocale> locale = language ? language->Locale() : std::nullopt;
    // Without a current language or a locale for it, names are compared by English rules.
    const QCollator collator(locale.value_or(QLocale(QLocale::English)));
    m_tableRows.resize(names.size());
    std::iota(m_tableRows.begin(), m_tableRows.end(), 0);
    // Sorts row numbers, not names: B, C, A gives 2, 0, 1, so shown row 0 is table row 2. Equal
    // names keep their table order.
    std::stable_sort(m_tableRows.begin(), m_tableRows.end(),
                     [&](int a, int b) { return collator.compare(names[a], names[b]) < 0; });
    items->BeginUpdate();
    for (int row = 0; row < items->Count(); ++row) items->Put(row, names[m_tableRows[row]]);
    items->EndUpdate();
}

int TfrmVideoStandard::TableRow(int row) const {
    if (row < 0 || row >= static_cast<int>(m_tableRows.size())) return -1;
    return m_tableRows[row];
}

void TfrmVideoStandard::DoOK() {
    const int row = TableRow(lbCountry->ItemIndex());
    // With nothing selected the row is -1, which gives the answer 0.
    m_answer = IsNtscCountry(row) ? 1 : 0;
    try {
        // The table row is stored, not the shown one, because the shown position changes with the
        // language's sort order.
        AppConfig.WriteInteger(kSection, kCountryKey, row);
    } catch (const EIniError& error) {
        // The answer still holds; only the remembered row is lost.
        WriteLog(QStringLiteral("TfrmVideoStandard: ") + error.Message(), llWarning);
    }
    TfrmBase::DoOK();
}

void TfrmVideoStandard::lbCountryDblClick(TObject*) {
    DoOK();
}

bool ShowVideoStandardDialog(std::int32_t& answer) {
    TComponent* owner = Application->MainForm();
    std::unique_ptr<TfrmVideoStandard> dialog(
        CreateSkinned<TfrmVideoStandard>(owner ? owner : Application));
    dialog->InitDialog();
    // On cancel the caller's answer stays untouched.
    if (dialog->ShowModal() != mrOk) return false;
    answer = dialog->Answer();
    return true;
}
