/*
 * Checks how log lines are framed, cut and traced, how an application name is taken from a path,
 * which service addresses are accepted, and how the private flag is stored. The log tests share
 * state that outlives a single test: the function given to SetLogFunction, the recorder behind
 * Log(), and the process environment. The test that counts recorded lines therefore installs
 * RecordLogLine and clears the recorder before each write.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "SendoraTestSupport.h"
#include "UploaderImpl.h"
#include "UploaderUtilities.h"
#include "testsupport/ScratchFolder.h"

using namespace sendora_test;

TEST(UploaderUtilities, LogLineNamesFileLineAndFunction) {
    const LogSite site{SourceFileName("/lib/sendora/src/UploaderImpl.cpp"), 42,
                       "UploaderImpl::Process"};
    EXPECT_EQ(FormatLogLine(site, u"Login failed."),
              u"UploaderImpl.cpp(42) : UploaderImpl::Process() - Login failed.\r\n");
}

TEST(UploaderUtilities, LongMessageIsCutButTheLineKeepsItsFrame) {
    Log().Clear();
    ASSERT_TRUE(SetLogFunction(RecordLogLine));
    const LogSite site{"HttpHandler.cpp", 7, "HttpHandler::StartHttpRequest"};
    const std::u16string prefix = u"HttpHandler.cpp(7) : HttpHandler::StartHttpRequest() - ";
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    // The message alone is limited to 2047 characters; prefix and line end are added in full. A
    // length of 2047 passes whole, 2048 loses one character, and 10 shows that short text is left
    // as it is.
    for (const Case c : {Case{2047, 2047}, Case{2048, 2047}, Case{5000, 2047}, Case{10, 10}}) {
        Log().Clear();
        const std::u16string message(c.length, u'x');
        WriteLog(site, u"%s", message.c_str());
        const auto lines = Log().LogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], prefix + std::u16string(c.kept, u'x') + u"\r\n") << c.length;
    }
}

TEST(UploaderUtilities, LogLinesReachTheTraceLogOnlyWhenAsked) {
    testsupport::ScratchFolder folder;
    const auto trace = folder / "trace.log";
    const LogSite site{"UploaderImpl.cpp", 9, "UploaderImpl::Process"};
    unsetenv("QUELLARY_TRACE");
    WriteLog(site, u"Open internet failed.");
    // The variable is set after a WriteLog call has already run without it, so this passes only if
    // the setting is looked up again for the second call.
    setenv("QUELLARY_TRACE", trace.c_str(), 1);
    WriteLog(site, u"Login failed.");
    unsetenv("QUELLARY_TRACE");
    const std::string written = testsupport::ReadFileBytes(trace);
    EXPECT_NE(written.find("LOG: UploaderImpl.cpp(9) : UploaderImpl::Process() - Login failed."),
              std::string::npos);
    EXPECT_EQ(written.find("Open internet failed."), std::string::npos);
}

TEST(UploaderUtilities, AppNameIsTheFileNameWithoutItsLastExtension) {
    struct Case {
        const char* path;
        const char16_t* name;
    };
    const Case cases[] = {
        {"/opt/Apps/Editor.exe", u"Editor"},
        {"/opt/Apps/my.tool.exe", u"my.tool"},
        {"/opt/Apps/Quellary", u"Quellary"},
        {"/opt/v1.2/Quellary", u"Quellary"},
        {"Editor", u"Editor"},
    };
    // Only a dot in the last path component counts: /opt/v1.2/Quellary stays Quellary, and
    // my.tool.exe loses just .exe.
    for (const Case& c : cases) EXPECT_EQ(AppNameFromPath(c.path), c.name) << c.path;
    EXPECT_EQ(GetThisAppName(), u"SendoraTest");
}

TEST(UploaderUtilities, OnlyHttpsOrLoopbackHttpServesTheSite) {
    struct Case {
        const char16_t* url;
        bool allowed;
    };
    const Case cases[] = {
        {u"https://uploads.site.test/feeds/api", true},
        {u"HTTPS://uploads.site.test/", true},
        {u"https://uploads.site.test", false},
        {u"http://127.0.0.2:8080/login", true},
        {u"http://127.site.test/login", false},
        {u"http://127.0.0.1:8080/login", true},
        {u"http://[::1]/login", true},
        {u"http://localhost:3000/", true},
        {u"http://site.test/login", false},
        {u"http://localhost.site.test/", false},
        {u"http://user@localhost@site.test/", false},
        {u"https:///path", false},
        {u"", false},
        {u"file:///etc/passwd", false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(IsServiceUrlAllowed(cases[i].url), cases[i].allowed) << "case " << i;
}

TEST(UploaderImplSettings, AnyNonzeroPrivateFlagMakesTheVideoPrivate) {
    UploaderImpl uploader;
    for (const auto& [flag, isPrivate] : {std::pair{-1, true}, {1, true}, {0, false}}) {
        uploader.SetPrivate(flag);
        EXPECT_EQ(uploader.EntryInfo().bPrivate, isPrivate) << flag;
    }
}
