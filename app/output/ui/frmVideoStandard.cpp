#include "output/ui/frmVideoStandard.h"

#include <array>
#include <memory>

#include "core/AppLog.h"
#include "core/SysConfigs.h"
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
    if (index < 0 || index >= static_cast<int>(kNtscRows.size() * 32)) return false;
    return (kNtscRows[index / 32] >> (index % 32) & 1u) != 0;
}

TfrmVideoStandard::TfrmVideoStandard(TComponent* owner) : TfrmBase(owner) {}

void TfrmVideoStandard::InitDialog() {
    TfrmBase::InitDialog();
    const std::int32_t row = AppConfig.ReadInteger(kSection, kCountryKey, 0);
    if (row >= 0 && row < lbCountry->Items()->Count()) lbCountry->SetItemIndex(row);
}

void TfrmVideoStandard::DoOK() {
    const int row = lbCountry->ItemIndex();
    m_answer = IsNtscCountry(row) ? 1 : 0;
    try {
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
    if (dialog->ShowModal() != mrOk) return false;
    answer = dialog->Answer();
    return true;
}
