/*
 * Checks the text of a trace line and the shortening of a compiler's function signature to class
 * and operation. The fixture points QUELLARY_TRACE at a scratch file before each test, and the
 * tests read the line back from there.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/com/Trace.h"
#include "testsupport/ScratchFolder.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;

namespace {

constexpr std::size_t kStampLength = 24;

// Routes the journal's traces into a scratch file for one test; each test runs in its own process.
class TraceFile : public ::testing::Test {
protected:
    void SetUp() override { setenv("QUELLARY_TRACE", (m_scratch / "trace.txt").c_str(), 1); }
    std::string Traced() const {
        const std::string text = ReadFileBytes(m_scratch / "trace.txt");
        // Cuts the varying start of the line. Shorter text is returned whole, so a failed check
        // shows what was really written.
        return text.size() >= kStampLength ? text.substr(kStampLength) : text;
    }

private:
    ScratchFolder m_scratch;
};

struct CTraceProbe {
    static void Op() { TRACE_LINE(u"count %d of %s", 3, u"five"); }
};

}  // namespace

TEST_F(TraceFile, LineCarriesFileNameLineOperationAndMessage) {
    TraceLine("/src/lib/X", 30, "void C::Op()", u"done");
    EXPECT_EQ(Traced(), "X(30)_C::Op()_done\r\n");
}

TEST_F(TraceFile, MacroNamesThisSourceFileWithoutExtensionAndTheClassOperation) {
    CTraceProbe::Op();
    const std::string line = Traced();
    // The line number is left out of the comparison so that edits to this file do not break the
    // test.
    EXPECT_EQ(line.rfind("TraceTest(", 0), 0u) << line;
    EXPECT_NE(line.find(")_CTraceProbe::Op()_count 3 of five\r\n"), std::string::npos) << line;
}

TEST_F(TraceFile, LongMessageIsCutTo2047Units) {
    const std::u16string message(3000, u'm');
    TraceLine("F.cpp", 1, "void A::B()", u"%s", message.c_str());
    const std::string line = Traced();
    const std::string prefix = "F(1)_A::B()_";
    ASSERT_EQ(line.rfind(prefix, 0), 0u);
    // The prefix has 12 characters, so the line is 12 + 2047 + 2 = 2061 bytes, the last two being
    // the line end.
    EXPECT_EQ(line.size(), prefix.size() + 2047 + 2);
    EXPECT_EQ(line.substr(line.size() - 3), "m\r\n");
}

TEST(QualifiedOperationName, KeepsClassAndOperation) {
    struct Case {
        const char* pretty;
        const char* name;
    };
    // The return type, outer namespaces, arguments and anything after them are dropped. Spaces and
    // commas inside template arguments, as in std::map<int, int>, must not be mistaken for the
    // start of the name.
    const Case cases[] = {
        {"virtual HRESULT CKQTemplateMgrObj::Initialize(const char16_t*)",
         "CKQTemplateMgrObj::Initialize"},
        {"ULONG scombase::CUnknown::NonDelegatingRelease()", "CUnknown::NonDelegatingRelease"},
        {"HRESULT CreateMotionResMgrInstance(void**)", "CreateMotionResMgrInstance"},
        {"CMotionObj::CMotionObj()", "CMotionObj::CMotionObj"},
        {"std::map<int, int> CList<T>::Items(int) [with T = int]", "CList<T>::Items"},
        {"static void CTraceProbe::Op()::<lambda()>", "CTraceProbe::Op"},
    };
    for (const Case& c : cases) EXPECT_EQ(QualifiedOperationName(c.pretty), c.name);
}
