// xform-tool's "calc" command: the toolkit's layout arithmetic, file sizes and contrast colours
// on numbers given on the command line.
#include <QStringList>
#include <algorithm>
#include <vector>

#include "ToolForms.h"
#include "XFormCommands.h"
#include "kqcontrols/KQCommon.h"
#include "vcl/Graphics.h"

namespace {

// Text that is not entirely a decimal int, including an empty string, "3.5" or a value too large
// for int, ends as a usage error and not as a silent 0.
int Number(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) throw TUsageError();
    return value;
}

// "a,b,c,..." as exactly `count` integers.
std::vector<int> Numbers(const QString& text, qsizetype count) {
    // Empty parts are kept by split, so "1,,3" still counts as three parts and then fails in
    // Number on the empty one, instead of shifting the later values.
    const QStringList parts = text.split(u',');
    if (parts.size() != count) throw TUsageError();
    std::vector<int> numbers;
    // Trimming lets a quoted argument such as "0, 0, 10, 10" through.
    for (const QString& part : parts) numbers.push_back(Number(part.trimmed()));
    return numbers;
}

// Ignores case just as CheckWords does. The two must agree, or a word could pass the check and
// then have no effect.
bool HasWord(const QStringList& words, const char* word) {
    return words.contains(QLatin1String(word), Qt::CaseInsensitive);
}

// Each of the words after the fixed arguments must be one of `known`.
void CheckWords(const QStringList& words, std::initializer_list<const char*> known) {
    for (const QString& word : words) {
        const bool listed = std::any_of(known.begin(), known.end(), [&word](const char* name) {
            return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        });
        if (!listed) throw TUsageError();
    }
}

// Writes the edges in the order left, top, right, bottom, the same order in which CalcFit takes
// them.
QString RectText(const TRect& rect) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.left)
        .arg(rect.top)
        .arg(rect.right)
        .arg(rect.bottom);
}

int CalcFit(const QStringList& arguments) {
    if (arguments.size() < 3) throw TUsageError();
    const std::vector<int> edges = Numbers(arguments[0], 4);
    // With exactly three arguments this list is empty; CheckWords then accepts it and all three
    // flags below are false.
    const QStringList words = arguments.mid(3);
    CheckWords(words, {"keep", "center", "force"});
    TRect result{};
    // The flags go in as center, keep, force, which is not the order of the word list above;
    // swapping two of them would still compile.
    FitRect(TRect{edges[0], edges[1], edges[2], edges[3]}, Number(arguments[1]),
            Number(arguments[2]), result, HasWord(words, "center"), HasWord(words, "keep"),
            HasWord(words, "force"));
    Say(RectText(result));
    return 0;
}

// A layout by number (0-3) or name (blGlyphLeft ...).
TKQButtonLayout LayoutOf(const QString& text) {
    static const QStringList names{QStringLiteral("blGlyphLeft"), QStringLiteral("blGlyphRight"),
                                   QStringLiteral("blGlyphTop"), QStringLiteral("blGlyphBottom")};
    // The position in the list is the layout's number, so the order of names must match the values
    // of TKQButtonLayout: "blGlyphTop" is found at 2. The search is case sensitive, and a name
    // that is not found goes on to Number, which throws unless the text is an integer.
    const qsizetype named = names.indexOf(text);
    const int layout = named >= 0 ? int(named) : Number(text);
    // Checked before the cast, which would accept an integer outside the four layouts.
    if (layout < 0 || layout > 3) throw TUsageError();
    return TKQButtonLayout(layout);
}

int CalcLayout(const QStringList& arguments) {
    // One layout and eleven integers. The loop starts at 1, so values[0] holds arguments[1] and
    // values[10] holds arguments[11].
    if (arguments.size() != 12) throw TUsageError();
    std::vector<int> values;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        values.push_back(Number(arguments[index]));
    }
    int glyphX = 0;
    int glyphY = 0;
    int textX = 0;
    int textY = 0;
    CalcButtonLayout(LayoutOf(arguments[0]), values[0], values[1], values[2], values[3], values[4],
                     values[5], values[6], values[7], values[8], values[9], values[10], glyphX,
                     glyphY, textX, textY);
    Say(QStringLiteral("glyph %1,%2 text %3,%4").arg(glyphX).arg(glyphY).arg(textX).arg(textY));
    return 0;
}

int CalcSize(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments.size() > 2) throw TUsageError();
    bool ok = false;
    // Read as 64 bits, not through Number, so sizes of 2 GiB and more are accepted. The optional
    // second argument goes to FormatFileSize first, as 1 when it is left out.
    const std::int64_t size = arguments[0].toLongLong(&ok);
    if (!ok) throw TUsageError();
    Say(FormatFileSize(arguments.size() == 2 ? Number(arguments[1]) : 1, size));
    return 0;
}

int CalcContrast(const QStringList& arguments) {
    if (arguments.size() != 1) throw TUsageError();
    const std::vector<int> channels = Numbers(arguments[0], 3);
    // Prints the colour as a plain decimal number; white, for instance, would read 16777215.
    Say(QString::number(ContrastColor(RGB(channels[0], channels[1], channels[2]))));
    return 0;
}

}  // namespace

// The first word picks the calculation, with case mattering, and each function checks its own
// argument count. For "trim" the count is part of the condition, so a wrong count falls through to
// the usage error at the end.
int RunCalcCommand(const QStringList& arguments) {
    if (arguments.isEmpty()) throw TUsageError();
    const QString& what = arguments[0];
    const QStringList rest = arguments.mid(1);
    if (what == u"fit") return CalcFit(rest);
    if (what == u"layout") return CalcLayout(rest);
    if (what == u"size") return CalcSize(rest);
    if (what == u"contrast") return CalcContrast(rest);
    if (what == u"trim" && rest.size() == 1) {
        Say(TrimZeroDecimals(rest[0]));
        return 0;
    }
    throw TUsageError();
}
