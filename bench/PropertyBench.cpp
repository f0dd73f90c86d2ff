// The property index setting values from form-file text by name, beside Qt's own setting of a
// property by name from a string (QObject::setProperty and QMetaProperty::writeOnGadget, which
// convert the string themselves):
// - a top-level integer property ("Width" = "120");
// - a set property of a gadget reached through an object property ("Font.Style" = "[fsBold,
//   fsItalic]"), where Qt's side finds and reads "Font" and writes "Style" from "fsBold|fsItalic".
// Each iteration sets one value; both sides alternate between two values so every write changes
// the property.
#include <benchmark/benchmark.h>

#include <QMetaProperty>
#include <QObject>
#include <QVariant>

#include "BenchSupport.h"
#include "vcl/Component.h"
#include "vcl/PropertyIndex.h"

class TBenchFont : public TPersistent {
    Q_GADGET
    Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle)

public:
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles style) { m_style = style; }

private:
    TFontStyles m_style;
};

class TBenchControl : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(TBenchFont* Font READ Font)

public:
    TBenchControl() : TComponent(nullptr) {}
    int Width() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    TBenchFont* Font() { return &m_font; }

private:
    int m_width = 0;
    TBenchFont m_font;
};

namespace {

constexpr double kGoalRatio = 3.0;

// The two texts a side alternates between; the property must end at the one set last.
void CheckEndsAt(benchmark::State& state, bool setLast) {
    if (!setLast) state.SkipWithError("the property did not take the value set last");
}

// Alternates between two texts.
struct TwoTexts {
    QString texts[2];
    int next = 0;
    const QString& Next() { return texts[next ^= 1]; }
};

void SetTopLevelOurs(benchmark::State& state) {
    RegisterPropertyRoot(&TBenchControl::staticMetaObject);
    TBenchControl control;
    const TPublishedObject published = PublishedOf(&control);
    const QString path = QStringLiteral("Width");
    TwoTexts values{{QStringLiteral("120"), QStringLiteral("121")}};
    for (auto _ : state) SetPropertyText(published, path, values.Next());
    CheckEndsAt(state, control.Width() == values.texts[values.next].toInt());
    bench::GoalRatio(state, kGoalRatio);
}
BENCHMARK(SetTopLevelOurs)->Name("SetPropertyTopLevel/ours");

void SetTopLevelAnchor(benchmark::State& state) {
    TBenchControl control;
    TwoTexts values{{QStringLiteral("120"), QStringLiteral("121")}};
    for (auto _ : state) control.setProperty("Width", QVariant(values.Next()));
    CheckEndsAt(state, control.Width() == values.texts[values.next].toInt());
    bench::Anchor(state, "Qt QObject::setProperty");
}
BENCHMARK(SetTopLevelAnchor)->Name("SetPropertyTopLevel/anchor");

void SetNestedOurs(benchmark::State& state) {
    RegisterPropertyRoot(&TBenchControl::staticMetaObject);
    TBenchControl control;
    const TPublishedObject published = PublishedOf(&control);
    const QString path = QStringLiteral("Font.Style");
    TwoTexts values{{QStringLiteral("[fsBold,fsItalic]"), QStringLiteral("[fsUnderline]")}};
    for (auto _ : state) SetPropertyText(published, path, values.Next());
    CheckEndsAt(state, control.Font()->Style().testFlag(TBenchFont::fsBold) == (values.next == 0));
    bench::GoalRatio(state, kGoalRatio);
}
BENCHMARK(SetNestedOurs)->Name("SetPropertyNested/ours");

void SetNestedAnchor(benchmark::State& state) {
    TBenchControl control;
    TwoTexts values{{QStringLiteral("fsBold|fsItalic"), QStringLiteral("fsUnderline")}};
    for (auto _ : state) {
        const QMetaObject* controlClass = control.metaObject();
        const QVariant font =
            controlClass->property(controlClass->indexOfProperty("Font")).read(&control);
        void* gadget = *static_cast<void* const*>(font.constData());
        const QMetaObject* fontClass = font.metaType().metaObject();
        fontClass->property(fontClass->indexOfProperty("Style"))
            .writeOnGadget(gadget, QVariant(values.Next()));
    }
    CheckEndsAt(state, control.Font()->Style().testFlag(TBenchFont::fsBold) == (values.next == 0));
    bench::Anchor(state, "Qt QMetaProperty::writeOnGadget");
}
BENCHMARK(SetNestedAnchor)->Name("SetPropertyNested/anchor");

}  // namespace

#include "PropertyBench.moc"
