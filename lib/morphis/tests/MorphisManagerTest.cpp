// The manager's registry, queries, plain cut and log lines. Each test lays out its own program
// folder (a copy of libMorphis.so and the libraries beside it, and a Transitions folder holding the
// modules it wants) and loads that copy, so every test sees a fresh library with exactly those
// modules.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "MorphisCopy.h"
#include "morphis/Morphis.h"

namespace {

// The buffer holds length + 4 units: '#' marks and a final terminator beyond the part the export
// is told of. A call that writes nothing reads back as length + 3 marks, 11 for length 8, while an
// empty name reads back as empty.
std::u16string NameByIndex(const MorphisCopy& morphis, std::int32_t index, std::int32_t length) {
    std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 4, u'#');
    buffer.back() = u'\0';
    EXPORT(morphis, GetTransitionNameByIndex)(index, buffer.data(), length);
    return std::u16string(buffer.data());
}

// One picture: width x height pixels at a stride, in a buffer with the rows laid out for the
// stride's sign.
struct TestPicture {
    std::vector<std::uint32_t> buffer;
    TransitionImage image{};

    // The stride is in bytes and must be a multiple of 4: -1600 with 3 rows gives 400 * 3 = 1200
    // pixels. The image points into this object's buffer, so pass pictures by reference; a copy
    // would still point into its source.
    TestPicture(std::int32_t width, std::int32_t height, std::int32_t stride, std::uint32_t value)
        : buffer(std::size_t(std::abs(stride)) / 4 * height, value) {
        auto* first = reinterpret_cast<std::uint8_t*>(buffer.data());
        // With a negative stride row 0 is the last row in memory; for -1600 and 3 rows it begins
        // 3200 bytes in.
        if (stride < 0) first += std::size_t(-stride) * (height - 1);
        image = {first, width, height, stride, 0, 0};
    }
    std::uint32_t& At(std::int32_t x, std::int32_t y) {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(image.pixels) +
                                                std::ptrdiff_t(y) * image.stride)[x];
    }
};

// With an empty Transitions folder the table still holds the plain cut, and the types exist
// without their modules. The empty log at the end shows that modules absent at start are passed
// over silently.
TEST(MorphisManager, WithoutLoadableModulesHoldsOnlyTheCutAndTheThreeTypes) {
    MorphisCopy morphis;
    ASSERT_EQ(EXPORT(morphis, InitMorphis)(&KeepLogLine), 1);
    EXPECT_EQ(EXPORT(morphis, GetTransitionCount)(), 1);
    EXPECT_EQ(EXPORT(morphis, GetTransitionID)(0), -1);
    EXPECT_EQ(NameByIndex(morphis, 0, 64), u"None");
    std::int32_t p1 = 5, p2 = 5;
    EXPORT(morphis, GetTransitionParameterByIndex)(0, &p1, &p2);
    EXPECT_EQ(p1, 0);
    EXPECT_EQ(p2, 0);
    TransitionInfo* info = nullptr;
    EXPORT(morphis, GetTransitionInfo)(0, &info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->effect, nullptr);

    ASSERT_EQ(EXPORT(morphis, GetTransitionTypeCount)(), 3);
    const char16_t* types[] = {u"Alpha", u"Slide", u"D3D"};
    for (std::int32_t type = 0; type < 3; ++type) {
        char16_t name[16];
        EXPORT(morphis, GetTransitionTypeName)(type, name, 16);
        EXPECT_EQ(std::u16string(name), types[type]);
        EXPECT_EQ(EXPORT(morphis, GetTransitionTypeBaseID)(type), type * 300);
    }
    // An index past the last type answers 0, which is also the base of type 0, so the answer alone
    // does not tell them apart.
    EXPECT_EQ(EXPORT(morphis, GetTransitionTypeBaseID)(3), 0);
    EXPECT_TRUE(g_logLines.empty());
}

// With a manager in place the answer to a bad argument depends on the export: -1 for an ID, null
// for a record, an empty string for a name, zeros for parameters.
TEST(MorphisManager, QueriesAnswerNeutralValuesOutsideTheirRange) {
    MorphisCopy morphis;
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    const std::int32_t count = EXPORT(morphis, GetTransitionCount)();
    EXPECT_EQ(EXPORT(morphis, GetTransitionID)(count), -1);
    EXPECT_EQ(EXPORT(morphis, GetTransitionID)(-1), -1);
    // This is the ID divided by 300 as an unsigned value: -1 becomes 4294967295, and 4294967295 /
    // 300 is 14316557. It is no valid type index, so callers must compare the result with the type
    // count. ID 650 gives 2.
    EXPECT_EQ(EXPORT(morphis, GetTransitionTypeIndexByID)(-1), 14316557);
    EXPECT_EQ(EXPORT(morphis, GetTransitionTypeIndexByID)(650), 2);
    // The non-null start value is not dereferenced; it shows that the export itself stores the
    // null.
    TransitionInfo* info = reinterpret_cast<TransitionInfo*>(1);
    EXPORT(morphis, GetTransitionInfo)(count, &info);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(NameByIndex(morphis, count, 8), u"");
    std::int32_t p1 = 5, p2 = 5;
    EXPORT(morphis, GetTransitionParameterByID)(12345, &p1, &p2);
    EXPECT_EQ(p1, 0);
    EXPECT_EQ(p2, 0);
    char16_t type[8] = u"junk";
    EXPORT(morphis, GetTransitionTypeName)(7, type, 8);
    EXPECT_EQ(type[0], u'\0');
    EXPORT(morphis, RemoveTransitionByIndex)(count);
    EXPORT(morphis, RemoveTransitionById)(12345);
    EXPECT_EQ(EXPORT(morphis, GetTransitionCount)(), count);
    EXPECT_EQ(EXPORT(morphis, SaveTransitionConfig)(), 0);
    EXPECT_TRUE(g_logLines.empty());
}

// Without a manager the answers differ from those for a bad index: GetTransitionID gives 0 instead
// of -1, and the name and parameter exports leave the caller's memory alone. GetTransitionInfo and
// GetTransitionTypeName still write their null and empty string.
TEST(MorphisManager, BeforeInitEveryCallAnswersItsNeutralValue) {
    MorphisCopy morphis;
    EXPECT_EQ(EXPORT(morphis, GetTransitionCount)(), 0);
    EXPECT_EQ(EXPORT(morphis, GetTransitionID)(0), 0);
    EXPECT_EQ(EXPORT(morphis, GetTransitionID)(1), 0);
    EXPECT_EQ(EXPORT(morphis, GetTransitionTypeCount)(), 0);
    EXPECT_EQ(EXPORT(morphis, GetTransitionTypeBaseID)(0), 0);
    EXPECT_EQ(EXPORT(morphis, GetTransitionTypeIndexByID)(650), -1);
    TransitionInfo* info = reinterpret_cast<TransitionInfo*>(1);
    EXPORT(morphis, GetTransitionInfo)(0, &info);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(NameByIndex(morphis, 0, 8), u"###########");  // untouched
    std::int32_t p1 = 5, p2 = 5;
    EXPORT(morphis, GetTransitionParameterByIndex)(0, &p1, &p2);
    EXPECT_EQ(p1, 5);
    char16_t type[8] = u"junk";
    EXPORT(morphis, GetTransitionTypeName)(0, type, 8);
    EXPECT_EQ(type[0], u'\0');
    EXPECT_EQ(EXPORT(morphis, RestoreTransitionConfig)(), 0);
    // Freeing without a manager succeeds too; the MorphisCopy destructor relies on that when it
    // calls this export again.
    EXPECT_EQ(EXPORT(morphis, DeInitMorphis)(), 1);
}

TEST(MorphisManager, FramesBeforeInitAreRefusedWithALogLine) {
    MorphisCopy morphis;
    // The log callback is only given by InitMorphis: initialise, free, then ask for a frame.
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    // The log callback outlives the manager: the line expected below is written after this call.
    EXPORT(morphis, DeInitMorphis)();
    TestPicture a(4, 4, 16, 1), b(4, 4, 16, 2), out(4, 4, 16, 3);
    const TransitionFrames frames{a.image, b.image, out.image};
    const TransitionParam cut{-1, 0, 0};
    EXPECT_EQ(EXPORT(morphis, CalcTransitionEffect)(&frames, &cut, 0, 10), 0);
    EXPECT_EQ(g_logLines, std::vector<std::u16string>{u"Please Initialize Manager first..."});
    EXPECT_EQ(out.At(0, 0), 3u);
}

// The expectations match comparing the position with total / 2 in whole numbers: 19 is below 20
// and shows A, 20 shows B. For a total of 1 the half is 0, so position 0 already shows B, as does
// a total of 0.
TEST(MorphisManager, PlainCutShowsAUntilHalfwayThenB) {
    MorphisCopy morphis;
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    struct Case {
        std::uint32_t position, total, expected;
    };
    const Case cases[] = {{19, 40, 0xA}, {20, 40, 0xB}, {0, 1, 0xB}, {5, 1, 0xB}, {0, 0, 0xB}};
    for (const Case& c : cases) {
        TestPicture a(400, 3, 1600, 0xA), b(400, 3, 1600, 0xB), out(400, 3, 1600, 0);
        const TransitionFrames frames{a.image, b.image, out.image};
        const TransitionParam cut{-1, 0, 0};
        EXPECT_EQ(EXPORT(morphis, CalcTransitionEffect)(&frames, &cut, c.position, c.total), 1);
        EXPECT_EQ(out.buffer, std::vector<std::uint32_t>(out.buffer.size(), c.expected))
            << c.position << " of " << c.total;
    }
}

TEST(MorphisManager, PlainCutFollowsNegativeStridesAndRefusesMismatchedOnes) {
    MorphisCopy morphis;
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    // B takes A's size and stride, so the output is the one picture that can mismatch. Position 0
    // of 10 lies before the half, which makes A the expected content.
    const auto cut = [&](TestPicture& a, TestPicture& out) {
        TestPicture b(a.image.width, a.image.height, a.image.stride, 0);
        const TransitionFrames frames{a.image, b.image, out.image};
        const TransitionParam param{-1, 0, 0};
        return EXPORT(morphis, CalcTransitionEffect)(&frames, &param, 0, 10);
    };
    TestPicture a(400, 3, -1600, 0);
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 400; ++x) {
            // Each pixel gets its own number, since x stays below 1000: row 2, column 5 holds
            // 2005. Swapped rows or shifted columns would show.
            a.At(x, y) = std::uint32_t(y * 1000 + x);
        }
    }
    TestPicture bottomUp(400, 3, -1600, 0);
    EXPECT_EQ(cut(a, bottomUp), 1);
    EXPECT_EQ(bottomUp.buffer, a.buffer);

    // Width, height and row length agree and just the direction of the rows differs; the call is
    // refused with no pixel changed.
    TestPicture topDown(400, 3, 1600, 0xEE);
    EXPECT_EQ(cut(a, topDown), 0);
    EXPECT_EQ(topDown.buffer, std::vector<std::uint32_t>(topDown.buffer.size(), 0xEE));
    // Here the stride matches, so the width, one pixel short, causes the refusal.
    TestPicture narrower(399, 3, -1600, 0xEE);
    EXPECT_EQ(cut(a, narrower), 0);
}

// One null per call: B's pixels, the frames, the parameter. B's null is refused although the cut
// at position 0 would show A, so the check does not depend on which picture is needed.
TEST(MorphisManager, NullArgumentsAreLoggedAndRefused) {
    MorphisCopy morphis;
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    TestPicture a(2, 2, 8, 1), b(2, 2, 8, 2), out(2, 2, 8, 3);
    const TransitionParam cut{-1, 0, 0};
    TransitionFrames frames{a.image, b.image, out.image};
    frames.b.pixels = nullptr;
    EXPECT_EQ(EXPORT(morphis, CalcTransitionEffect)(&frames, &cut, 0, 10), 0);
    EXPECT_EQ(EXPORT(morphis, CalcTransitionEffect)(nullptr, &cut, 0, 10), 0);
    frames.b.pixels = b.image.pixels;
    EXPECT_EQ(EXPORT(morphis, CalcTransitionEffect)(&frames, nullptr, 0, 10), 0);
    EXPECT_EQ(g_logLines, std::vector<std::u16string>(3, u"Error parameter...."));
}

TEST(MorphisManager, NamesAreCutToTheBufferLength) {
    MorphisCopy morphis(Modules{{"Blendor.so", "FakeGood.so"}});
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    // "Fake \U0001F39E transition" cut to length - 1 units and a terminator; a cut through the
    // surrogate pair (units 5 and 6) leaves the whole pair out.
    const struct {
        std::int32_t length;
        const char16_t* name;
    } cases[] = {{5, u"Fake"}, {7, u"Fake "}, {8, u"Fake \U0001F39E"}};
    // Index 1 is the module's first transition, behind the cut. Length 7 leaves room for 6 units,
    // the last of which would be half of the pair, so 5 remain; length 8 has room for the whole
    // pair.
    for (const auto& c : cases) EXPECT_EQ(NameByIndex(morphis, 1, c.length), c.name) << c.length;
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPORT(morphis, GetTransitionNameByID)(1, buffer, 5);
    // The explicit count of 5 brings the terminator into the comparison; the mark after it shows
    // that nothing was written beyond the given length.
    EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"Fake\0", 5));
    EXPECT_EQ(buffer[5], u'#');
    char16_t type[3];
    EXPORT(morphis, GetTransitionTypeName)(0, type, 3);
    EXPECT_EQ(std::u16string(type), u"Al");
}

// Glidor.so is copied in first, yet Blendor.so's records lead: the order does not follow the order
// in which the files were added. The count of 7 is the cut and three records from each module.
TEST(MorphisManager, ModulesRegisterInListOrderAfterTheCut) {
    MorphisCopy morphis(Modules{{"Glidor.so", "FakeGood.so"}, {"Blendor.so", "FakeGood.so"}});
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    ASSERT_EQ(EXPORT(morphis, GetTransitionCount)(), 7);
    const std::int32_t expected[] = {-1, 0, 1, 2, 300, 301, 302};
    for (std::int32_t index = 0; index < 7; ++index) {
        EXPECT_EQ(EXPORT(morphis, GetTransitionID)(index), expected[index]);
    }
    std::int32_t p1 = 0, p2 = 0;
    // The fake gives record i the ID base + i and the parameters i and -i, so 302 is the record
    // with i = 2.
    EXPORT(morphis, GetTransitionParameterByID)(302, &p1, &p2);
    EXPECT_EQ(p1, 2);
    EXPECT_EQ(p2, -2);
    // Each module wrote a line through the log function it was given.
    EXPECT_EQ(g_logLines, (std::vector<std::u16string>{u"fake Alpha module registered from 0",
                                                       u"fake Slide module registered from 300"}));
}

// The fake leaves the effect pointer in its records null, so the function has to come from its
// lookup. The 7 is the effect's own result handed through by the export, and pixel (2, 1) is the
// last one it fills.
TEST(MorphisManager, EffectsWithoutAFunctionComeFromTheModuleLookup) {
    MorphisCopy morphis(Modules{{"Cubix.so", "FakeGood.so"}});
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    TestPicture a(3, 2, 12, 1), b(3, 2, 12, 2), out(3, 2, 12, 0);
    const TransitionFrames frames{a.image, b.image, out.image};
    const TransitionParam param{601, 0, 0};
    EXPECT_EQ(EXPORT(morphis, CalcTransitionEffect)(&frames, &param, 3, 10), 7);
    EXPECT_EQ(out.At(2, 1), 0x5A5A5A5Au);
    // An ID of the module's range that the lookup does not know: no effect, no log line.
    const TransitionParam unknown{650, 0, 0};
    g_logLines.clear();
    EXPECT_EQ(EXPORT(morphis, CalcTransitionEffect)(&frames, &unknown, 3, 10), 0);
    EXPECT_TRUE(g_logLines.empty());
}

// Each fake stands in as Glidor.so, whose type covers IDs 300 to 599. The last two cases use IDs
// outside the three types: 1000 / 300 is 3, one past the last index, and -2 is logged as an
// unsigned number.
TEST(MorphisManager, EffectLookupFailuresLogTheirCause) {
    struct Case {
        const char* fakeAsGlidor;
        std::int32_t id;
        const char16_t* line;
    };
    const Case cases[] = {
        {"FakeRefuse.so", 310, u"Failed to Load module(Glidor.so)"},
        {"FakeNoEntry.so", 310, u"Failed to Load module(Glidor.so)"},
        {"FakeNoLookup.so", 350, u"Error Transition Module...."},
        {"FakeGood.so", 1000, u"Error ID(1000)..."},
        {"FakeGood.so", -2, u"Error ID(4294967294)..."},
    };
    for (const Case& c : cases) {
        MorphisCopy morphis(Modules{{"Glidor.so", c.fakeAsGlidor}});
        EXPORT(morphis, InitMorphis)(&KeepLogLine);
        // Drop what was logged during InitMorphis, so that the line compared below comes from the
        // frame call.
        g_logLines.clear();
        TestPicture a(2, 2, 8, 1), b(2, 2, 8, 2), out(2, 2, 8, 0);
        const TransitionFrames frames{a.image, b.image, out.image};
        const TransitionParam param{c.id, 0, 0};
        EXPECT_EQ(EXPORT(morphis, CalcTransitionEffect)(&frames, &param, 1, 2), 0);
        EXPECT_EQ(g_logLines, std::vector<std::u16string>{c.line}) << c.fakeAsGlidor;
    }
}

// Mergit.so holds the same fake that registers elsewhere, but under a name the library does not
// take up. The type count stays 3 because the types do not depend on their modules.
TEST(MorphisManager, RefusedAndUnacceptedModulesContributeNothing) {
    MorphisCopy morphis(Modules{{"Blendor.so", "FakeRefuse.so"},
                                {"Glidor.so", "FakeNoEntry.so"},
                                {"Mergit.so", "FakeGood.so"}});
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    EXPECT_EQ(EXPORT(morphis, GetTransitionCount)(), 1);
    EXPECT_EQ(EXPORT(morphis, GetTransitionTypeCount)(), 3);
}

// ID 300 belongs to Glidor.so's type, so asking for its effect loads the module that arrived after
// InitMorphis. The 7 from the fake's effect proves the load.
TEST(MorphisManager, AModuleMissingAtStartIsLoadedWhenItsEffectIsAskedFor) {
    MorphisCopy morphis;
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    morphis.AddModule("Glidor.so", "FakeGood.so");
    TestPicture a(2, 2, 8, 1), b(2, 2, 8, 2), out(2, 2, 8, 0);
    const TransitionFrames frames{a.image, b.image, out.image};
    const TransitionParam param{300, 0, 0};
    EXPECT_EQ(EXPORT(morphis, CalcTransitionEffect)(&frames, &param, 1, 2), 7);
    // Its transitions join the table when it is rebuilt.
    EXPECT_EQ(EXPORT(morphis, GetTransitionCount)(), 1);
    EXPORT(morphis, RestoreTransitionConfig)();
    EXPECT_EQ(EXPORT(morphis, GetTransitionCount)(), 4);
}

// 0775 lets the group write and 0777 lets everyone write; the other tests use 0755, where the same
// module loads.
TEST(MorphisManager, ModulesInAFolderOthersCanWriteAreNotLoaded) {
    for (const mode_t folderMode : {0775, 0777}) {
        MorphisCopy morphis(Modules{{"Blendor.so", "FakeGood.so"}}, folderMode);
        EXPORT(morphis, InitMorphis)(&KeepLogLine);
        EXPECT_EQ(EXPORT(morphis, GetTransitionCount)(), 1) << std::oct << folderMode;
        // Nor when one of its effects is asked for.
        TestPicture a(2, 2, 8, 1), b(2, 2, 8, 2), out(2, 2, 8, 0);
        const TransitionFrames frames{a.image, b.image, out.image};
        const TransitionParam param{0, 0, 0};
        EXPECT_EQ(EXPORT(morphis, CalcTransitionEffect)(&frames, &param, 1, 2), 0);
        // The log was not cleared after InitMorphis, and the fake logs a line when it registers.
        // This single line therefore shows that the module did not register at start, and that the
        // frame call reported its own failed attempt.
        EXPECT_EQ(g_logLines, std::vector<std::u16string>{u"Failed to Load module(Blendor.so)"})
            << std::oct << folderMode;
    }
}

// Restoring keeps the record at index 0, whatever it is, and appends the module's records without
// dropping duplicates. With the cut removed, ID 0 is in front and so appears twice.
TEST(MorphisManager, RemovingTheCutThenRestoringKeepsTheNewFirstRecord) {
    MorphisCopy morphis(Modules{{"Blendor.so", "FakeGood.so"}});
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    ASSERT_EQ(EXPORT(morphis, GetTransitionCount)(), 4);
    EXPORT(morphis, RemoveTransitionByIndex)(0);
    ASSERT_EQ(EXPORT(morphis, GetTransitionCount)(), 3);
    EXPECT_EQ(EXPORT(morphis, GetTransitionID)(0), 0);
    EXPECT_EQ(EXPORT(morphis, RestoreTransitionConfig)(), 0);
    // Record 0 (ID 0) stays; the module's three follow it.
    const std::int32_t expected[] = {0, 0, 1, 2};
    ASSERT_EQ(EXPORT(morphis, GetTransitionCount)(), 4);
    for (std::int32_t index = 0; index < 4; ++index) {
        EXPECT_EQ(EXPORT(morphis, GetTransitionID)(index), expected[index]);
    }
}

// The table starts as -1, 0, 1, 2, 600, 601, 602. Removing ID 601, then index 1 (ID 0), then ID 1
// leaves -1, 2, 600 and 602.
TEST(MorphisManager, RestoreAfterRemovalsBringsBackEveryModuleTransition) {
    MorphisCopy morphis(Modules{{"Blendor.so", "FakeGood.so"}, {"Cubix.so", "FakeGood.so"}});
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    TransitionInfo* kept = nullptr;
    EXPORT(morphis, GetTransitionInfo)(6, &kept);
    ASSERT_NE(kept, nullptr);
    EXPORT(morphis, RemoveTransitionById)(601);
    EXPORT(morphis, RemoveTransitionByIndex)(1);
    EXPORT(morphis, RemoveTransitionById)(1);
    ASSERT_EQ(EXPORT(morphis, GetTransitionCount)(), 4);
    // A record handed out stays where it was while others are removed.
    EXPECT_EQ(kept->id, 602);
    EXPORT(morphis, RestoreTransitionConfig)();
    const std::int32_t expected[] = {-1, 0, 1, 2, 600, 601, 602};
    ASSERT_EQ(EXPORT(morphis, GetTransitionCount)(), 7);
    for (std::int32_t index = 0; index < 7; ++index) {
        EXPECT_EQ(EXPORT(morphis, GetTransitionID)(index), expected[index]);
    }
}

// An empty table still has a manager, so GetTransitionID answers -1 and not 0. The restore finds
// no first record to keep, so the module's three return without the cut.
TEST(MorphisManager, RemovingEverythingLeavesAnEmptyTableThatRestoreRefills) {
    MorphisCopy morphis(Modules{{"Blendor.so", "FakeGood.so"}});
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    while (EXPORT(morphis, GetTransitionCount)() > 0) EXPORT(morphis, RemoveTransitionByIndex)(0);
    EXPECT_EQ(EXPORT(morphis, GetTransitionID)(0), -1);
    EXPORT(morphis, RestoreTransitionConfig)();
    ASSERT_EQ(EXPORT(morphis, GetTransitionCount)(), 3);
    EXPECT_EQ(EXPORT(morphis, GetTransitionID)(0), 0);
}

// The cut takes one place, so 9999 of the fake's 12000 records fit. Index 9999 holds the one with
// i = 9998, whose ID is 9998 % 300 = 98.
TEST(MorphisManager, TheTableHoldsAtMostTenThousandRecords) {
    MorphisCopy morphis(Modules{{"Blendor.so", "FakeFlood.so"}});
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    EXPECT_EQ(EXPORT(morphis, GetTransitionCount)(), 10000);
    EXPECT_EQ(EXPORT(morphis, GetTransitionID)(9999), 9998 % 300);
}

// The query offers room for 100 units, so the shortening seen here comes from the stored name and
// not from the caller's buffer.
TEST(MorphisManager, UnterminatedModuleNamesAreCut) {
    MorphisCopy morphis(Modules{{"Blendor.so", "FakeLongName.so"}});
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    // The cut to 63 units would split the surrogate pair at units 62 and 63: the pair goes.
    EXPECT_EQ(NameByIndex(morphis, 1, 100), std::u16string(62, u'x'));
}

// There is no DeInitMorphis between the two inits. Removing index 2 leaves 3 records in the first
// table, so the count of 4 shows a newly built one.
TEST(MorphisManager, ASecondInitBuildsAFreshTableAndKeepsTheOldRecordsReadable) {
    MorphisCopy morphis(Modules{{"Blendor.so", "FakeGood.so"}});
    EXPORT(morphis, InitMorphis)(&KeepLogLine);
    TransitionInfo* first = nullptr;
    EXPORT(morphis, GetTransitionInfo)(1, &first);
    EXPORT(morphis, RemoveTransitionByIndex)(2);
    ASSERT_EQ(EXPORT(morphis, InitMorphis)(&KeepLogLine), 1);
    EXPECT_EQ(EXPORT(morphis, GetTransitionCount)(), 4);
    EXPECT_EQ(first->id, 0);  // the replaced manager still holds it (sanitizers would object)
    EXPECT_EQ(EXPORT(morphis, DeInitMorphis)(), 1);
    EXPECT_EQ(EXPORT(morphis, GetTransitionCount)(), 0);
}

}  // namespace
