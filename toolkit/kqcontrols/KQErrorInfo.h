// The error-list dialog: the files (or other items) an operation could not handle, numbered one
// per line in a read-only memo under a translated heading, with a link to the support page and a
// Close button. Callers use ShowErrorList; the built-in layout is TfrmErrorInfo.xfm over the
// dialog base's.
//
// The link's address comes from the function SetSupportPageProvider installs, asked each time
// the dialog is filled; without one, or when it answers an empty address, the link is hidden.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQMemo.h"

class TfrmErrorInfo : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmErrorInfo(TComponent* owner);

    // Fills the dialog: the link's address, the heading (the text of CaptionKey), the numbered
    // texts; widens the dialog to the heading and keeps the memo below it.
    void InitDialog() override;

    // What the dialog lists and the language key of its heading.
    QStringList Texts;
    QString CaptionKey;

    TKQLabel* lblErrorInfo = nullptr;
    TKQLabel* lblURL = nullptr;
    TKQMemo* meoErrorInfo = nullptr;
};

// The memo's text for `texts`: "1. ", "2. " ... before each, one per line, the whole trimmed of
// surrounding blanks and line breaks.
QString NumberedErrorText(const QStringList& texts);

// Shows the dialog modally for `texts` under the text of `captionKey`; true when it was closed
// with its Close button (not Esc or the window's close).
bool ShowErrorList(const QStringList& texts, const QString& captionKey);

// The function that answers the support page's address (an empty function for none).
void SetSupportPageProvider(std::function<QString()> provider);
