// TfrmEditText: the caption text editor, a borderless balloon that opens above a storyboard cell
// when the user presses the cell's caption button or chooses "Add Text". It shows one line per
// title of the clip's caption (a label "Text 1:", "Text 2:"... and a button edit whose button
// empties it) and writes every keystroke straight into the title, so the storyboard and the
// preview follow at once; the count line shows the edited line's length against the limit.
// There is no cancel: OK, Enter and Esc hide the balloon, and losing the activation frees it
// (by a posted release, never inside its own handler). The make page closes it through WM_CLOSE
// to the top-level form of this class before it frees the clips.
//
// ShowTextEditor makes it (owned by the application), sets it up and shows it without waiting.
// It refers to the player, the clip and the storyboard without owning them; hiding forgets them.
#pragma once

#include <QPointer>
#include <vector>

#include "kqcontrols/KQSkinForm.h"

class TfraPlayer;
class TKQButton;
class TKQButtonEdit;
class TKQClip;
class TKQLabel;
class TKQPanel;
class TQuelBoard;

class TfrmEditText : public TSkinForm {
    Q_OBJECT
public:
    // The distance between two lines, and the height of the balloon beyond its lines.
    static constexpr int kLineStep = 27;
    static constexpr int kExtraHeight = 44;
    // The height with a single line.
    static constexpr int kSingleLineHeight = 75;

    explicit TfrmEditText(TComponent* owner);
    ~TfrmEditText() override;

    // Fills the lines from the clip's caption titles (at most `limit` characters each), shapes
    // the balloon and places its pointer at the screen point (x, y), the balloon kept inside the
    // available area of that point's screen.
    void Setup(TfraPlayer* player, TKQClip* clip, TQuelBoard* board, int limit, int x, int y);

    // The edit line of title `index`, or null.
    TKQButtonEdit* Line(int index) const;
    // The label of title `index`, or null.
    TKQLabel* LineLabel(int index) const;
    int LineCount() const { return static_cast<int>(m_lines.size()); }

    // ---- the handlers the form file names ----
    void FormCreate(TObject* sender);
    void FormShortCut(TMessage& message, bool& handled);
    void FormHide(TObject* sender);
    void FormDeactivate(TObject* sender);
    void beTextChange(TObject* sender);
    void beTextEnter(TObject* sender);
    void beTextButtonClick(TObject* sender);
    void btnOkClick(TObject* sender);

    TKQPanel* pnlEditText = nullptr;
    TKQLabel* lblText = nullptr;
    TKQButtonEdit* beText = nullptr;
    TKQLabel* lblCharCount = nullptr;
    TKQButton* btnOk = nullptr;

protected:
    // The window takes the balloon's outline (a rounded box with the pointer) for its size,
    // whatever shape the skin gives forms.
    void UpdateFormRegion(bool redraw) override;

private:
    struct TLine {
        TKQLabel* Label;
        TKQButtonEdit* Edit;
    };
    void AddLine(int index);
    void FreeExtraLines();
    void ShowCount(const TKQButtonEdit* edit);

    QPointer<TfraPlayer> m_player;
    TKQClip* m_clip = nullptr;
    QPointer<TQuelBoard> m_board;
    int m_limit = 0;
    std::vector<TLine> m_lines;
};

// Makes the caption text editor for the clip (owned by the application), sets it up with the
// length limit and the screen point (x, y) its pointer shows at, and shows it in front without
// waiting. Nothing for a clip without caption titles.
void ShowTextEditor(TfraPlayer* player, TKQClip* clip, TQuelBoard* board, int limit, int x, int y);
