// Running quellary-core (QUELLARY_CORE) as a user would, in a home of its own: HOME and the XDG
// config, data, state and runtime (0700) folders inside a scratch folder, with the settings file
// "Quellary.ini" beside them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

class CoreToolRun : public ::testing::Test {
protected:
    CoreToolRun() {
        for (const char* name : {"config", "data", "state", "runtime"})
            std::filesystem::create_directories(folder / name);
        std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        setenv("QUELLARY_INI", (folder / "Quellary.ini").c_str(), 1);
    }

    // The exit code; what the run printed goes to `printed`, its errors to `errors`.
    int Run(const std::vector<std::string>& arguments) {
        const pid_t child =
            testsupport::StartProgram(QUELLARY_CORE, arguments, folder / "out", folder / "err");
        const int code = testsupport::WaitForProgram(child);
        printed = testsupport::ReadFileBytes(folder / "out");
        errors = testsupport::ReadFileBytes(folder / "err");
        return code;
    }

    testsupport::ScratchFolder folder;
    std::string printed;
    std::string errors;
};
