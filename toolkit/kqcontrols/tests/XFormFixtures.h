// Classes the form-file tests read files into: forms with published fields and handlers, a
// frame that reads its own file when it is made, and a component with every kind of property a
// form file reaches (a component reference, a collection, a string list, a sub-component, a
// read-only value, data it streams itself).
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "vcl/Collection.h"
#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/Strings.h"

class TReader;

class TxrItem : public TCollectionItem {
    Q_GADGET
    Q_PROPERTY(QString Caption MEMBER m_caption)
    Q_PROPERTY(int Value MEMBER m_value)

public:
    using TCollectionItem::TCollectionItem;
    QString m_caption;
    int m_value = 0;
};

// A sub-component: made and owned by its holder, reached through a read-only property.
class TxrPart : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Level MEMBER m_level)

public:
    explicit TxrPart(TComponent* owner);
    int m_level = 0;
};

class TxrProbe : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TControl* Target READ Target WRITE SetTarget)
    Q_PROPERTY(TxrProbe* Buddy READ Buddy WRITE SetBuddy)
    Q_PROPERTY(QString Note MEMBER m_note)
    Q_PROPERTY(TCollection* Items READ Items)
    Q_PROPERTY(TStrings* Lines READ Lines)
    Q_PROPERTY(TxrPart* Part READ Part)
    Q_PROPERTY(int Counter READ Counter)
    Q_PROPERTY(QPoint Spot MEMBER m_spot)
    Q_PROPERTY(TNotifyEvent OnChange MEMBER OnChange)

public:
    explicit TxrProbe(TComponent* owner);
    ~TxrProbe() override;

    TControl* Target() const { return m_target; }
    void SetTarget(TControl* value) { m_target = value; }
    TxrProbe* Buddy() const { return m_buddy; }
    void SetBuddy(TxrProbe* value) { m_buddy = value; }
    TCollection* Items() { return &m_items; }
    TStrings* Lines() { return &m_lines; }
    TxrPart* Part() const { return m_part; }
    int Counter() const { return 7; }

    void Loaded() override;

    // What Loaded saw, how often it ran, and the streamed data as read: "Extra" as the type
    // code and text of the value, "Data" as bytes.
    QString m_loadedTarget;
    int m_loadedCount = 0;
    QString m_extra;
    QByteArray m_data;
    QString m_note;
    QPoint m_spot;
    TNotifyEvent OnChange;
    static inline int liveCount = 0;

protected:
    void DefineProperties(TFiler* filer) override;

private:
    void ReadExtra(TReader* reader);
    void ReadData(TStream* stream);

    TControl* m_target = nullptr;
    TxrProbe* m_buddy = nullptr;
    TCollection m_items;
    TStringList m_lines;
    TxrPart* m_part;
};

// A component whose making fails.
class TxrFailing : public QObject, public TComponent {
    Q_OBJECT

public:
    explicit TxrFailing(TComponent* owner);
};

// Forms of two levels: TxrBase publishes fields and handlers, TxrSample adds its own.
class TxrBase : public TForm {
    Q_OBJECT

public:
    using TForm::TForm;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    std::vector<QString> clicks;
    void btnOkClick(TObject* sender);
    void btnCancelClick(TObject* sender);
    // A handler whose signature fits no notify event.
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
};

class TxrSample : public TxrBase {
    Q_OBJECT

public:
    using TxrBase::TxrBase;
    TLabel* lblTitle = nullptr;
    TListBox* lstItems = nullptr;
    TPanel* pnlA = nullptr;
    TxrProbe* prb = nullptr;
};

// A frame that reads its own form files when it is made, as the toolkit's frames do, from the
// folder the test sets.
class TxrFrame : public TFrame {
    Q_OBJECT

public:
    explicit TxrFrame(TComponent* owner);
    TButton* btnInFrame = nullptr;
    static inline QString folder;
};

// Registers the fixture classes and the stock classes (once).
void RegisterXFormFixtures();
