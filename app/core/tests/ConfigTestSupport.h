// Fixtures of the settings tests: a scratch folder whose settings file AppConfig points at, with
// XDG_CONFIG_HOME moved into it so registry values land there too.
#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/SysConfigs.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Strings.h"

namespace configtest {

// The list's texts joined with "|".
inline std::string Joined(const TStrings& list) {
    std::string text;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        if (i > 0) text += '|';
        text += list.Get(i).toStdString();
    }
    return text;
}

inline QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() {
        qputenv("XDG_CONFIG_HOME", (folder.Path() / "config").string().c_str());
        AppConfig.Init(Ini(), QStringLiteral("System"));
    }
    ~SettingsTest() override {
        AppConfig.Init(QString(), QString());
        qunsetenv("XDG_CONFIG_HOME");
    }

    QString Ini() const { return PathText(IniPath()); }
    std::filesystem::path IniPath() const { return folder / "Quellary.ini"; }
    std::string IniBytes() const { return testsupport::ReadFileBytes(IniPath()); }
    void WriteIni(const std::string& bytes) const { testsupport::WriteFileBytes(IniPath(), bytes); }

    testsupport::ScratchFolder folder;
};

}  // namespace configtest
