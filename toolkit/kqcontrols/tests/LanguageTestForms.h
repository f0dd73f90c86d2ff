// Small forms and components the language tests translate and convert: a form with named stock
// children, a frame with a button of its own, an action, and a grid control that publishes a
// string list, a collection and a 64-bit integer and logs the toolkit notices it hears (and a
// private message that shares a notice's number).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/ActnList.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Collection.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/StockClasses.h"
#include "vcl/Strings.h"

namespace langtest {

// What the controls of a test heard, as "<name> <notice>" lines.
inline std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
}

inline void Hear(const TComponent* component, const char* notice) {
    Heard().push_back(component->Name().toStdString() + ' ' + notice);
}

inline constexpr UINT kPrivateMessage = 1124;  // a private message numbered as WM_FORMTRANSLATED

class TTestColumn : public TCollectionItem {
    Q_GADGET
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
public:
    using TCollectionItem::TCollectionItem;
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value) { m_caption = value; }
    int Width() const { return m_width; }
    void SetWidth(int value) { m_width = value; }

private:
    QString m_caption;
    int m_width = 0;
};

class TTestGrid : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(TStrings* Items READ Items)
    Q_PROPERTY(TCollection* Columns READ Columns)
    Q_PROPERTY(qint64 Total READ Total WRITE SetTotal)
public:
    explicit TTestGrid(TComponent* owner)
        : TCustomControl(owner), m_columns(CollectionItemClass<TTestColumn>()) {}
    TStrings* Items() const { return &m_items; }
    TCollection* Columns() const { return &m_columns; }
    TTestColumn* Column(int index) const {
        return static_cast<TTestColumn*>(m_columns.Items(index));
    }
    qint64 Total() const { return m_total; }
    void SetTotal(qint64 value) { m_total = value; }

    // What the grid answers to WM_FORMTRANSLATED, what it last heard with it, and what it does
    // on hearing it.
    LRESULT TranslatedAnswer = 0;
    WPARAM LastWParam = 0;
    LPARAM LastLParam = 0;
    std::function<void()> OnTranslated;

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(kPrivateMessage, mfPrivate, PrivateMessage)
    MESSAGE_HANDLER(WM_FORMTRANSLATED, mfToolkit, FormTranslated)
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, SkinChanged)
    END_MESSAGE_MAP(TCustomControl)

private:
    void PrivateMessage(TMessage&) { Hear(this, "private"); }
    void FormTranslated(TMessage& message) {
        Hear(this, "translated");
        LastWParam = message.WParam;
        LastLParam = message.LParam;
        if (OnTranslated) OnTranslated();
        message.Result = TranslatedAnswer;
    }
    void SkinChanged(TMessage&) { Hear(this, "skin"); }

    mutable TStringList m_items;
    mutable TCollection m_columns;
    qint64 m_total = 0;
};

// A container that answers the translate query through a function (0 without one) and logs the
// toolkit notices.
template <class Base>
class TQueryAnswering : public Base {
public:
    using Base::Base;
    std::function<LRESULT(TObject* object)> AnswerQuery;

    void Dispatch(TMessage& message) override {
        if (message.Family == mfToolkit && message.Msg == WM_TRANSLATEQUERY) {
            message.Result =
                AnswerQuery ? AnswerQuery(reinterpret_cast<TObject*>(message.WParam)) : 0;
            return;
        }
        if (message.Family == mfToolkit && message.Msg == WM_FORMTRANSLATED)
            Hear(this, "translated");
        if (message.Family == mfToolkit && message.Msg == CM_SKINCHANGED) Hear(this, "skin");
        Base::Dispatch(message);
    }
};

class TTestFrame : public TQueryAnswering<TFrame> {
    Q_OBJECT
public:
    explicit TTestFrame(TComponent* owner) : TQueryAnswering<TFrame>(owner) {
        btnInner = new TButton(this);
        btnInner->SetName(QStringLiteral("btnInner"));
        btnInner->SetParent(this);
    }
    TButton* btnInner;
};

// frmTest: btnOk, lblTitle, edtName, lstColors, grdData (a TTestGrid), fraInner (a TTestFrame
// with its own btnInner) and the action actSave.
class TTestForm : public TQueryAnswering<TForm> {
    Q_OBJECT
public:
    explicit TTestForm(TComponent* owner) : TQueryAnswering<TForm>(owner) {
        SetName(QStringLiteral("frmTest"));
        btnOk = Child<TButton>("btnOk");
        lblTitle = Child<TLabel>("lblTitle");
        edtName = Child<TEdit>("edtName");
        lstColors = Child<TListBox>("lstColors");
        grdData = Child<TTestGrid>("grdData");
        fraInner = Child<TTestFrame>("fraInner");
        actSave = new TAction(this);
        actSave->SetName(QStringLiteral("actSave"));
    }

    TButton* btnOk;
    TLabel* lblTitle;
    TEdit* edtName;
    TListBox* lstColors;
    TTestGrid* grdData;
    TTestFrame* fraInner;
    TAction* actSave;

private:
    template <class T>
    T* Child(const char* name) {
        T* control = new T(this);
        control->SetName(QString::fromLatin1(name));
        control->SetParent(this);
        return control;
    }
};

// The stock classes and the test classes, by name.
inline void RegisterTestClasses() {
    RegisterStockClasses();
    RegisterClasses({ClassOf<TTestForm>(), ClassOf<TTestFrame>(), ClassOf<TTestGrid>(),
                     ClassOf<TTestColumn>()});
}

}  // namespace langtest
