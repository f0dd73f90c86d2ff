// The classes xform-tool reads form files into, and the lines they print while they are read,
// translated and clicked:
//
//   TxfBase    a form with the fields btnOk, btnCancel and the handlers btnOkClick,
//              btnCancelClick; prints "notice NAME WM_FORMTRANSLATED|CM_SKINCHANGED"
//   TxfSample  a TxfBase with the fields lblTitle, lstItems, pmMain, pnlA, pnlB, prb
//   TxfPanel   a panel that answers WM_FORMTRANSLATED with its Answer and prints the notices
//   TxfProbe   a component with a control reference (Target), a Note, a collection of items
//              (Caption, Value; two to start with), streamed "Extra" and binary "Data"; prints
//              "loaded NAME target=T items=N" when it is loaded
#pragma once

#include <QString>

#include "vcl/Collection.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

class TReader;

class TxfProbeItem : public TCollectionItem {
    Q_GADGET
    Q_PROPERTY(QString Caption MEMBER m_caption)
    Q_PROPERTY(int Value MEMBER m_value)

public:
    using TCollectionItem::TCollectionItem;
    QString m_caption;
    int m_value = 0;
};

class TxfProbe : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TControl* Target READ Target WRITE SetTarget)
    Q_PROPERTY(QString Note MEMBER m_note)
    Q_PROPERTY(TCollection* Items READ Items)

public:
    explicit TxfProbe(TComponent* owner);
    TControl* Target() const { return m_target; }
    void SetTarget(TControl* value) { m_target = value; }
    TCollection* Items() { return &m_items; }
    void Loaded() override;

protected:
    void DefineProperties(TFiler* filer) override;

private:
    void ReadExtra(TReader* reader);
    void ReadData(TStream* stream);

    TControl* m_target = nullptr;
    QString m_note;
    TCollection m_items;
    QString m_extra;
    QByteArray m_data;
};

class TxfPanel : public TPanel {
    Q_OBJECT
    Q_PROPERTY(int Answer MEMBER m_answer)

public:
    using TPanel::TPanel;

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_FORMTRANSLATED, mfToolkit, WMFormTranslated)
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    END_MESSAGE_MAP(TPanel)

private:
    void WMFormTranslated(TMessage& message);
    void CMSkinChanged(TMessage& message);
    int m_answer = 0;
};

class TxfBase : public TForm {
    Q_OBJECT

public:
    using TForm::TForm;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    void btnOkClick(TObject* sender);
    void btnCancelClick(TObject* sender);

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_FORMTRANSLATED, mfToolkit, WMFormTranslated)
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    END_MESSAGE_MAP(TForm)

private:
    void WMFormTranslated(TMessage& message);
    void CMSkinChanged(TMessage& message);
};

class TxfSample : public TxfBase {
    Q_OBJECT

public:
    using TxfBase::TxfBase;
    TLabel* lblTitle = nullptr;
    TListBox* lstItems = nullptr;
    TPopupMenu* pmMain = nullptr;
    TPanel* pnlA = nullptr;
    TPanel* pnlB = nullptr;
    TxfProbe* prb = nullptr;
};

// Registers the stock classes and the tool's own.
void RegisterToolClasses();
// Writes one line to standard output.
void Say(const QString& line);
