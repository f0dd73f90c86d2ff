#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CoreToolRun.h"

namespace {

// Runs quellary-core's settings commands on a settings file and a home of their own.
class ConfigCommandsTest : public CoreToolRun {
protected:
    ConfigCommandsTest() { UseIni(folder / "Quellary.ini"); }

    void UseIni(const std::filesystem::path& path) {
        ini = path;
        setenv("QUELLARY_INI", path.c_str(), 1);
    }

    std::filesystem::path ini;
};

TEST_F(ConfigCommandsTest, IniCommandsWriteAndReadTheProgramsSettings) {
    ASSERT_EQ(Run({"ini", "set", "System", "DefLanguage", "DEU"}), 0) << errors;
    EXPECT_NE(testsupport::ReadFileBytes(ini).find("[System]\nDefLanguage=DEU\n"),
              std::string::npos);
    ASSERT_EQ(Run({"ini", "set", "Numbers", "Hex", "0x1F"}), 0) << errors;
    // Names lose their surrounding blanks on both sides, in the file and in every read.
    ASSERT_EQ(Run({"ini", "set", " Spaced ", " k ", "x"}), 0) << errors;
    EXPECT_NE(testsupport::ReadFileBytes(ini).find("[Spaced]\nk=x\n"), std::string::npos);
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;
    };
    const Case cases[] = {
        {{"ini", "get", "system", "deflanguage", "ENG"}, "DEU\n"},
        {{"ini", "get", "System", "Missing", "fallback"}, "fallback\n"},
        {{"ini", "int", "Numbers", "Hex", "0"}, "31\n"},
        {{"ini", "int", "Numbers", "Missing", "0x10"}, "16\n"},
        {{"ini", "bool", "Numbers", "Hex", "0"}, "1\n"},
        {{"ini", "bool", "Numbers", "Missing", "0"}, "0\n"},
        {{"ini", "get", " Spaced ", " k ", "fallback"}, "x\n"},
        {{"ini", "get", "Spaced", " k", "fallback"}, "x\n"},
        {{"ini", "get", "spaced", "K", "fallback"}, "x\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(c.arguments), 0) << errors;
        EXPECT_EQ(printed, c.expected) << c.arguments[1] << ' ' << c.arguments[3];
    }
}

// Keys that the option records own: the run's save of its records at exit does not put back
// what it read at its start, so the next run reads the value set.
TEST_F(ConfigCommandsTest, SetKeysOfOptionRecordsStickAcrossRuns) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"System", "UpdatePeriod", "14"}, {"System", "AutoUpdate", "0"},
        {"Output", "OutputType", "2"},    {"DVD", "CreateISO", "1"},
        {"Format", "VideoName", "Lake"},  {"YouTobe", "Tags", "summer"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run({"ini", "set", c.section, c.key, c.value}), 0) << errors;
        ASSERT_EQ(Run({"ini", "get", c.section, c.key, "99"}), 0) << errors;
        EXPECT_EQ(printed, std::string(c.value) + "\n") << c.section << ' ' << c.key;
    }
}

TEST_F(ConfigCommandsTest, RefusedWriteFailsWithTheMessage) {
    UseIni(folder / std::string(250, 'q'));
    testsupport::WriteFileBytes(ini, "[System]\nDefLanguage=ENG\n");
    EXPECT_EQ(Run({"ini", "set", "System", "DefLanguage", "DEU"}), 1);
    EXPECT_NE(errors.find("Unable to write to " + ini.string()), std::string::npos) << errors;
    EXPECT_EQ(testsupport::ReadFileBytes(ini), "[System]\nDefLanguage=ENG\n");
    EXPECT_NE(Run({"ini", "set", "System", "DefLanguage"}), 0);
}

// A section or key the file cannot keep so that a read finds the value again is refused, named
// with what is wrong, and no line of it is written.
TEST_F(ConfigCommandsTest, NamesTheFileCannotKeepAreRefused) {
    testsupport::WriteFileBytes(ini, "[A]\nk=old\n");
    const std::string refused = "quellary-core: Unable to write to " + ini.string() + ": ";
    const struct {
        const char* section;
        const char* key;
        std::string said;
    } cases[] = {
        {"A", "", "the key is empty"},
        {"A", "  ", "the key is empty"},
        {"", "k", "the section is empty"},
        {"A", "k=1", "the key \"k=1\" cannot hold \"=\""},
        {"A", "[k", "the key \"[k\" cannot begin with \"[\""},
        {"A", ";k", "the key \";k\" cannot begin with \";\""},
        {"A", "#k", "the key \"#k\" cannot begin with \"#\""},
        {"A]B", "k", "the section \"A]B\" cannot hold \"]\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({"ini", "set", c.section, c.key, "v"}), 1) << c.section << ' ' << c.key;
        EXPECT_EQ(errors, refused + c.said + "\n");
        const std::string text = testsupport::ReadFileBytes(ini);
        EXPECT_EQ(text.rfind("[A]\nk=old\n\n", 0), 0u) << text;
        EXPECT_EQ(text.find("=v\n"), std::string::npos) << text;
    }
}

// A settings file on a full disk: the message names the full disk and its folder.
TEST_F(ConfigCommandsTest, AWriteOnAFullDiskNamesTheDisk) {
    if (!testsupport::CanMakeFullDisk()) GTEST_SKIP() << "this system makes no full disk";
    const std::filesystem::path full = folder / "full";
    std::filesystem::create_directory(full);
    UseIni(full / "Quellary.ini");
    const testsupport::Command run = testsupport::OnFullDisk(
        full, {QUELLARY_CORE, {"ini", "set", "System", "DefLanguage", "DEU"}});
    EXPECT_EQ(testsupport::WaitForProgram(testsupport::StartProgram(
                  run.program, run.arguments, folder / "out", folder / "err")),
              1);
    errors = testsupport::ReadFileBytes(folder / "err");
    EXPECT_NE(errors.find("Unable to write to " + ini.string() + ": the disk holding " +
                          full.string() + " is full"),
              std::string::npos)
        << errors;
}

TEST_F(ConfigCommandsTest, CipherCommandsUseTheSettingsKey) {
    ASSERT_EQ(Run({"cipher", "encrypt", "secret"}), 0) << errors;
    EXPECT_EQ(printed, "808a93ca899f8f98969f9adb9883988f8dd5db8b98899489\n");
    ASSERT_EQ(Run({"cipher", "decrypt", "808a93ca899f8f98969f9adb9883988f8dd5db8b98899489"}), 0);
    EXPECT_EQ(printed, "secret\n");
    // What the cipher never made is refused with its cause, whatever the key.
    for (const char* refused : {"zz", "808a", "808a93ca899f8f98969f9adb9883988f8dd5db8b98899488"}) {
        EXPECT_EQ(Run({"cipher", "decrypt", refused}), 1) << refused;
        EXPECT_EQ(printed, "");
        EXPECT_NE(errors.find(std::string("quellary-core: ") + refused +
                              ": not a cipher text of the settings key\n"),
                  std::string::npos)
            << errors;
    }
    ASSERT_EQ(Run({"ini", "set", "System", "SettingsCipherKey", "another key"}), 0) << errors;
    ASSERT_EQ(Run({"cipher", "encrypt", "secret"}), 0);
    const std::string other = printed;
    EXPECT_NE(other, "808a93ca899f8f98969f9adb9883988f8dd5db8b98899489\n");
    ASSERT_EQ(Run({"cipher", "decrypt", other.substr(0, other.size() - 1)}), 0);
    EXPECT_EQ(printed, "secret\n");
}

}  // namespace
