/*
 * Implements the fixture forms, frame and components, which leave traces a test can compare. The
 * probe notes its target's name and a run count in Loaded, while DefineProperties routes two
 * values that have no Q_PROPERTY to ReadExtra and ReadData. The macros publish fields and handlers
 * by name, and RegisterXFormFixtures registers the classes.
 */
#include "XFormFixtures.h"

#include <mutex>

#include "kqcontrols/XMLReader.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Events.h"
#include "vcl/Filer.h"
#include "vcl/PropertyIndex.h"
#include "vcl/PublishedFields.h"
#include "vcl/StockClasses.h"

TxrPart::TxrPart(TComponent* owner) : TComponent(owner) {
    SetName(QStringLiteral("Part"));
    SetSubComponent(true);
}

TxrProbe::TxrProbe(TComponent* owner)
    : TComponent(owner), m_items(CollectionItemClass<TxrItem>()), m_part(new TxrPart(this)) {
    // Two items exist before any reading, so replacing the collection's content can be told from
    // appending to it.
    m_items.Add();
    m_items.Add();
    ++liveCount;
}

TxrProbe::~TxrProbe() {
    --liveCount;
}

void TxrProbe::Loaded() {
    TComponent::Loaded();
    // Keeps the name as of this call: a target set only later still leaves "nil" here.
    m_loadedTarget = m_target ? m_target->Name() : QStringLiteral("nil");
    ++m_loadedCount;
}

void TxrProbe::DefineProperties(TFiler* filer) {
    filer->DefineProperty(QStringLiteral("Extra"), TReaderProc(this, &TxrProbe::ReadExtra), nullptr,
                          !m_extra.isEmpty());
    filer->DefineBinaryProperty(QStringLiteral("Data"), TStreamProc(this, &TxrProbe::ReadData),
                                nullptr, !m_data.isEmpty());
}

void TxrProbe::ReadExtra(TReader* reader) {
    // NextValue only peeks, so the collection marker must be consumed by ReadValue before
    // EndOfList can test for a first item.
    const TValueType type = reader->NextValue();
    if (type == vaCollection) {
        reader->ReadValue();
        m_extra = reader->EndOfList() ? QStringLiteral("14:empty") : QStringLiteral("14:items");
        return;
    }
    m_extra = QString::number(type) + u':' + reader->ReadValueText();
}

void TxrProbe::ReadData(TStream* stream) {
    m_data.resize(static_cast<qsizetype>(stream->Size()));
    stream->ReadBuffer(m_data.data(), m_data.size());
}

TxrFailing::TxrFailing(TComponent* owner) : TComponent(owner) {
    throw EComponentError(QStringLiteral("A failing component cannot be made"));
}

void TxrBase::btnOkClick(TObject* sender) {
    clicks.push_back(QStringLiteral("ok:") + dynamic_cast<TComponent*>(sender)->Name());
}

void TxrBase::btnCancelClick(TObject* sender) {
    clicks.push_back(QStringLiteral("cancel:") + dynamic_cast<TComponent*>(sender)->Name());
}

void TxrBase::FormKeyDown(TObject*, WORD&, TShiftState) {}

TxrFrame::TxrFrame(TComponent* owner) : TFrame(owner) {
    QString fileName;
    // The folder is static and must be set before a frame is constructed, because the file is read
    // right here.
    InitInheritedXForm(this, &TFrame::staticMetaObject, folder, fileName);
}

PUBLISH_FIELDS(TxrBase, PUBLISHED_FIELD(btnOk), PUBLISHED_FIELD(btnCancel));
PUBLISH_HANDLERS(TxrBase, PUBLISHED_HANDLER(btnOkClick), PUBLISHED_HANDLER(btnCancelClick),
                 PUBLISHED_HANDLER(FormKeyDown));
PUBLISH_FIELDS(TxrSample, PUBLISHED_FIELD(lblTitle), PUBLISHED_FIELD(lstItems),
               PUBLISHED_FIELD(pnlA), PUBLISHED_FIELD(prb));
PUBLISH_FIELDS(TxrFrame, PUBLISHED_FIELD(btnInFrame));

void RegisterXFormFixtures() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterStockClasses();
        RegisterPropertyRoot(&TxrProbe::staticMetaObject);
        RegisterPropertyRoot(&TxrPart::staticMetaObject);
        // TxrPart is left out because the probe's constructor makes it, so no lookup by class name
        // is needed.
        RegisterClasses({ClassOf<TxrBase>(), ClassOf<TxrSample>(), ClassOf<TxrFrame>(),
                         ClassOf<TxrProbe>(), ClassOf<TxrItem>(), ClassOf<TxrFailing>()});
    });
}
