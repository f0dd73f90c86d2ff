/*
 * Checks the global atom table through its public calls: adding a name, reading it back as a
 * QString or into a caller's buffer, and deleting it. Each test deletes the atoms it adds, since
 * the table outlives a single test.
 */
#include <gtest/gtest.h>

#include <QString>
#include <array>

#include "vcl/Atoms.h"

namespace {

// The pointer borrows the QString's own buffer, so it is valid only while that string lives
// unchanged; a temporary lasts to the end of the full expression.
const char16_t* Text(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

TEST(Atoms, AWholeLongPathComesBackAndDeletingCountsReferences) {
    const QString path = QStringLiteral("/home/user/") + QString(600, QLatin1Char('a')) +
                         QStringLiteral("/Project.vxp");
    const ATOM atom = GlobalAddAtomW(Text(path));
    // String atoms start at 0xC000; lower values are integer atoms.
    ASSERT_GE(atom, 0xC000);
    EXPECT_EQ(GlobalGetAtomName(atom), path);
    EXPECT_EQ(GlobalAddAtomW(Text(path)), atom);  // a second reference to the same name
    // A name differing only in case is another file here.
    const ATOM other = GlobalAddAtomW(Text(path.toUpper()));
    EXPECT_NE(other, atom);
    EXPECT_EQ(GlobalGetAtomName(other), path.toUpper());

    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalGetAtomName(atom), path);  // one reference left
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_TRUE(GlobalGetAtomName(atom).isEmpty());
    EXPECT_EQ(GlobalDeleteAtom(atom), atom);  // unknown now
    EXPECT_EQ(GlobalDeleteAtom(other), 0);
    EXPECT_EQ(GlobalAddAtomW(u""), 0);
    EXPECT_EQ(GlobalAddAtomW(nullptr), 0);
}

TEST(Atoms, TheBufferFormCutsToTheBufferAndTerminates) {
    const ATOM atom = GlobalAddAtomW(u"/tmp/abcdef.vxp");
    std::array<char16_t, 6> small{};
    small.fill(u'#');
    // Six units hold five characters and the terminator, and the result counts only the
    // characters. The fill with # makes a missing terminator show.
    EXPECT_EQ(GlobalGetAtomNameW(atom, small.data(), int(small.size())), 5u);
    EXPECT_EQ(std::u16string(small.data()), u"/tmp/");
    std::array<char16_t, 64> large{};
    EXPECT_EQ(GlobalGetAtomNameW(atom, large.data(), int(large.size())), 15u);
    EXPECT_EQ(std::u16string(large.data()), u"/tmp/abcdef.vxp");
    EXPECT_EQ(GlobalGetAtomNameW(atom, large.data(), 0), 0u);
    EXPECT_EQ(GlobalGetAtomNameW(0x1234, large.data(), int(large.size())), 0u);
    GlobalDeleteAtom(atom);
}

}  // namespace
