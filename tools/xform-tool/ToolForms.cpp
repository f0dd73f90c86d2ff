/*
 * Gives the tool its own form, panel and probe classes, which report on standard output what
 * happens to them: messages received, handlers called, properties read and loading finished. All
 * these reports go through Say, one line each, so the order of the lines is the order of the
 * events. The load and strings commands call RegisterToolClasses before they read a form, which
 * makes these classes known beside the stock ones.
 */
#include "ToolForms.h"

#include <cstdio>

#include "vcl/ClassRegistry.h"
#include "vcl/Events.h"
#include "vcl/Filer.h"
#include "vcl/PropertyIndex.h"
#include "vcl/PublishedFields.h"
#include "vcl/StockClasses.h"

namespace {

void SayNotice(const TComponent& receiver, const char* message) {
    Say(QStringLiteral("notice %1 %2").arg(receiver.Name(), QLatin1String(message)));
}

QString NameOf(TObject* sender) {
    // A null sender and one that is no component both give a null pointer here and print as "nil".
    const auto* component = dynamic_cast<TComponent*>(sender);
    return component ? component->Name() : QStringLiteral("nil");
}

}  // namespace

void Say(const QString& line) {
    // Written as UTF-8 whatever the locale. The temporary byte array lives until the end of the
    // statement, so the pointer stays valid throughout fputs.
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
}

TxfProbe::TxfProbe(TComponent* owner)
    : TComponent(owner), m_items(CollectionItemClass<TxfProbeItem>()) {
    // The collection starts with two items, so a load that leaves it alone reports items=2.
    m_items.Add();
    m_items.Add();
}

void TxfProbe::Loaded() {
    // The base class finishes first, so the line is printed once its part of loading is done.
    TComponent::Loaded();
    Say(QStringLiteral("loaded %1 target=%2 items=%3")
            .arg(Name(), m_target ? m_target->Name() : QStringLiteral("nil"))
            .arg(m_items.Count()));
}

void TxfProbe::DefineProperties(TFiler* filer) {
    // Both properties have a reader but a null writer; the last argument tells the filer whether
    // there is a value at all.
    filer->DefineProperty(QStringLiteral("Extra"), TReaderProc(this, &TxfProbe::ReadExtra), nullptr,
                          !m_extra.isEmpty());
    filer->DefineBinaryProperty(QStringLiteral("Data"), TStreamProc(this, &TxfProbe::ReadData),
                                nullptr, !m_data.isEmpty());
}

void TxfProbe::ReadExtra(TReader* reader) {
    m_extra = reader->ReadValueText();
    Say(QStringLiteral("extra %1 %2").arg(Name(), m_extra));
}

void TxfProbe::ReadData(TStream* stream) {
    // Sized from the whole stream first, because ReadBuffer fills memory that must already be
    // there. The bytes are printed as lower-case hex: 0x01 0xFF reads "01ff".
    m_data.resize(static_cast<qsizetype>(stream->Size()));
    stream->ReadBuffer(m_data.data(), m_data.size());
    Say(QStringLiteral("data %1 %2").arg(Name(), QString::fromLatin1(m_data.toHex())));
}

void TxfPanel::WMFormTranslated(TMessage& message) {
    SayNotice(*this, "WM_FORMTRANSLATED");
    // Hands m_answer back to whoever sent the message; the handler of the same message in TxfBase
    // leaves the result untouched.
    message.Result = m_answer;
}

void TxfPanel::CMSkinChanged(TMessage&) {
    SayNotice(*this, "CM_SKINCHANGED");
}

void TxfBase::btnOkClick(TObject* sender) {
    Say(QStringLiteral("handler btnOkClick sender=%1").arg(NameOf(sender)));
}

void TxfBase::btnCancelClick(TObject* sender) {
    Say(QStringLiteral("handler btnCancelClick sender=%1").arg(NameOf(sender)));
}

void TxfBase::WMFormTranslated(TMessage&) {
    SayNotice(*this, "WM_FORMTRANSLATED");
}

void TxfBase::CMSkinChanged(TMessage&) {
    SayNotice(*this, "CM_SKINCHANGED");
}

PUBLISH_FIELDS(TxfBase, PUBLISHED_FIELD(btnOk), PUBLISHED_FIELD(btnCancel));
PUBLISH_HANDLERS(TxfBase, PUBLISHED_HANDLER(btnOkClick), PUBLISHED_HANDLER(btnCancelClick));
PUBLISH_FIELDS(TxfSample, PUBLISHED_FIELD(lblTitle), PUBLISHED_FIELD(lstItems),
               PUBLISHED_FIELD(pmMain), PUBLISHED_FIELD(pnlA), PUBLISHED_FIELD(pnlB),
               PUBLISHED_FIELD(prb));

void RegisterToolClasses() {
    RegisterStockClasses();
    RegisterPropertyRoot(&TxfProbe::staticMetaObject);
    RegisterClasses({ClassOf<TxfBase>(), ClassOf<TxfSample>(), ClassOf<TxfPanel>(),
                     ClassOf<TxfProbe>(), ClassOf<TxfProbeItem>()});
}
