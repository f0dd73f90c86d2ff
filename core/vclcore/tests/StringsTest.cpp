/*
 * Checks the string list and the text splitting built on it by filling small lists and reading
 * them back. The list is tried as plain text, as name=value lines, as a sorted set and as a holder
 * of object pointers, with its change event. Splitting appends to a list that already has an
 * entry, and assigning nil must raise an error that names the target's class.
 */
#include "vcl/Strings.h"

#include <gtest/gtest.h>

#include "vcl/Exceptions.h"
#include "vcltest/QtPrinters.h"

namespace {

TEST(TStringList, SplitsTextOnEveryLineBreakAndJoinsWithCrLf) {
    TStringList list;
    // CR LF counts as one break, and the two LFs after d give an empty fifth line, which makes
    // six. Text() ends each line with CR LF, the last one too, though the input had no break
    // there.
    list.SetText(QStringLiteral("a\r\nb\rc\nd\n\ne"));
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Get(4), QString());
    EXPECT_EQ(list.Text(), QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"));
}

TEST(TStringList, ReadsAndWritesNameValueLinesWithoutAsciiCase) {
    TStringList list;
    list.Add(QStringLiteral("Width=640"));
    // Only the first = divides name and value, so the value here is a=b.
    list.Add(QStringLiteral("Path=a=b"));
    EXPECT_EQ(list.Values(QStringLiteral("WIDTH")), QStringLiteral("640"));
    EXPECT_EQ(list.Values(QStringLiteral("path")), QStringLiteral("a=b"));
    EXPECT_EQ(list.Names(1), QStringLiteral("Path"));
    // The whole line is written anew, so the name takes the caller's spelling.
    list.SetValue(QStringLiteral("width"), QStringLiteral("800"));
    EXPECT_EQ(list.Get(0), QStringLiteral("width=800"));
    // An empty value deletes the line, which is why the count drops to 1.
    list.SetValue(QStringLiteral("Path"), QString());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Values(QStringLiteral("missing")), QString());
}

TEST(TStringList, SortedListPlacesTextsAndHandlesDuplicates) {
    TStringList list;
    list.SetSorted(true);
    // The second apple equals Apple without case and is silently left out, so the order is Apple,
    // fig, pear. After dupError the same situation raises.
    for (const char* text : {"pear", "Apple", "fig", "apple"}) list.Add(QString::fromUtf8(text));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(0), QStringLiteral("Apple"));
    EXPECT_EQ(list.IndexOf(QStringLiteral("FIG")), 1);
    // In a sorted list the text decides the place, so a caller may not choose an index.
    EXPECT_THROW(list.Insert(0, QStringLiteral("x")), EListError);
    list.SetDuplicates(dupError);
    EXPECT_THROW(list.Add(QStringLiteral("PEAR")), EListError);
    EXPECT_EQ(list.Count(), 3);
}

TEST(TStringList, KeepsObjectsBesideTextsAndAssignsThem) {
    TStringList source;
    TObject marker;
    source.AddObject(QStringLiteral("one"), &marker);
    TStringList copy;
    copy.Add(QStringLiteral("old"));
    copy.Assign(&source);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.GetObject(0), &marker);
    EXPECT_EQ(copy.IndexOfObject(&marker), 0);
    EXPECT_THROW(copy.Get(1), EListError);
}

TEST(TStringList, TellsOnChange) {
    struct Listener {
        int changes = 0;
        void Changed(TObject*) { ++changes; }
    } listener;
    TStringList list;
    list.OnChange = TNotifyEvent(&listener, &Listener::Changed);
    list.Add(QStringLiteral("a"));
    list.Delete(0);
    list.Clear();
    // Add and Delete count one each; Clear on the list that is already empty tells nothing.
    EXPECT_EQ(listener.changes, 2);
}

TEST(ExtractStrings, SplitsAtSeparatorsAndLineBreaksSkippingLeadingBlanksAndEmptyEntries) {
    struct Case {
        const char* text;
        QStringList entries;
    };
    // Blanks are skipped only before an entry, so "a " keeps its trailing one. Quotes hide
    // separators and stay in the entry; an unclosed quote runs to the end of the text.
    const Case cases[] = {
        {" 640x480,, 1280x720", {"640x480", "1280x720"}},
        {"a ,b", {"a ", "b"}},
        {"one\r\ntwo\nthree,four", {"one", "two", "three", "four"}},
        {R"(x,"a,b" c,y)", {"x", R"("a,b" c)", "y"}},
        {R"("open, never closed)", {R"("open, never closed)"}},
        {" , ,\n", {}},
        {"", {}},
    };
    for (const Case& item : cases) {
        TStringList list;
        list.Add(QStringLiteral("kept"));
        const std::int32_t added = ExtractStrings(u",", u" ", QString::fromUtf8(item.text), &list);
        EXPECT_EQ(added, item.entries.size()) << item.text;
        QStringList entries;
        for (std::int32_t index = 1; index < list.Count(); ++index) entries.append(list.Get(index));
        EXPECT_EQ(entries, item.entries) << item.text;
        EXPECT_EQ(list.Get(0), QStringLiteral("kept"));
    }
}

TEST(TPersistent, RaisesWhenNoCopyIsKnown) {
    TStringList list;
    TStringList* none = nullptr;
    try {
        list.Assign(none);
        ADD_FAILURE();
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "Cannot assign a nil to a TStringList");
    }
}

}  // namespace
