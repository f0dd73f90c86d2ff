/*
 * Exercises the library through its exported functions: creating and destroying an uploader
 * object, choosing the log function, and the checks made on arguments. An object is handed out
 * through a pointer and given back to YTDestroyUploader; the fixture does both around its tests.
 * The log function is shared by the whole process, while service addresses are held by one object.
 * A sign-in runs on a worker thread, so a test calls WaitForFinish before it looks at the log.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "SendoraTestSupport.h"
#include "sendora/Sendoraer.h"

using namespace sendora_test;

namespace {

class Uploader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(YTCreateUploader(&m_object), S_OK); }
    void TearDown() override { EXPECT_EQ(YTDestroyUploader(m_object), S_OK); }
    Sendoraer* m_object = nullptr;
};

// Stays 0 as long as CountOtherLine has been replaced before the first line is logged.
int g_otherLines = 0;
void CountOtherLine(const WCHAR*) {
    ++g_otherLines;
}

}  // namespace

TEST(SendoraExports, NullArgumentsAnswerEPointer) {
    EXPECT_EQ(YTCreateUploader(nullptr), E_POINTER);
    EXPECT_EQ(YTDestroyUploader(nullptr), E_POINTER);
    EXPECT_EQ(YTSetLogFunction(nullptr), E_POINTER);
}

TEST(SendoraExports, NullLogFunctionKeepsThePreviousOne) {
    ASSERT_EQ(YTSetLogFunction(CountOtherLine), S_OK);
    ASSERT_EQ(YTSetLogFunction(RecordLogLine), S_OK);  // the last one wins
    // The null is refused without clearing the setting, so the sign-in below still logs through
    // RecordLogLine.
    ASSERT_EQ(YTSetLogFunction(nullptr), E_POINTER);
    Sendoraer* object = nullptr;
    ASSERT_EQ(YTCreateUploader(&object), S_OK);
    object->StartLogin();
    object->WaitForFinish();
    EXPECT_TRUE(Log().Logged(u"UploaderImpl::Process", u"Login failed."));
    EXPECT_EQ(g_otherLines, 0);
    EXPECT_EQ(YTDestroyUploader(object), S_OK);
}

TEST(SendoraExports, TwoObjectsKeepTheirOwnSettings) {
    Log().Clear();
    YTSetLogFunction(RecordLogLine);
    Sendoraer* first = nullptr;
    Sendoraer* second = nullptr;
    ASSERT_EQ(YTCreateUploader(&first), S_OK);
    ASSERT_EQ(YTCreateUploader(&second), S_OK);
    ASSERT_NE(first, second);
    // Nothing listens on port 1: the first object's sign-in fails at the connect.
    ASSERT_TRUE(first->SetServiceUrls(u"http://127.0.0.1:1/login", u"http://127.0.0.1:1/up"));

    // The second object runs first, with no addresses set, and must fail before sending. Both
    // objects log to one recorder, so the check that "Send http request failed." is absent has to
    // come before the first object runs and logs it.
    second->StartLogin();
    second->WaitForFinish();
    EXPECT_TRUE(Log().Logged(u"CYouTubeHelper::Login", u"Start http request failed."));
    EXPECT_FALSE(Log().Logged(u"CYouTubeHelper::Login", u"Send http request failed."));
    first->StartLogin();
    first->WaitForFinish();
    EXPECT_TRUE(Log().Logged(u"CYouTubeHelper::Login", u"Send http request failed."));

    EXPECT_EQ(YTDestroyUploader(first), S_OK);
    EXPECT_EQ(YTDestroyUploader(second), S_OK);
}

TEST_F(Uploader, VideoUrlStartsEmpty) {
    const char* url = m_object->GetVideoUrl();
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, "");
}

TEST_F(Uploader, SmallestRetryValuesAreAccepted) {
    m_object->SetRetry(1, 1, 1);
    m_object->StartLogin();
    m_object->WaitForFinish();
}

TEST_F(Uploader, RunControlOnAnIdleObjectSucceeds) {
    // These calls answer a BOOL, so success is checked as nonzero and not as S_OK, which is 0.
    EXPECT_NE(m_object->Pause(), 0);
    EXPECT_NE(m_object->Resume(), 0);
    EXPECT_NE(m_object->Cancel(), 0);
    m_object->WaitForFinish();  // no worker: returns at once
}

TEST_F(Uploader, ServiceUrlsNeedHttpsOrLoopback) {
    struct Case {
        const char16_t* login;
        const char16_t* upload;
        BOOL accepted;
    };
    // Both addresses must pass for the call to return TRUE. Plain http is taken for a loopback
    // host, in IPv4, IPv6 or name form and whatever the letter case. The host 127.0.0.1.site.test
    // only begins like a loopback address and is refused, and so is an empty string on either
    // side.
    const Case cases[] = {
        {u"https://accounts.site.test/login", u"https://uploads.site.test/feeds", TRUE},
        {u"http://127.0.0.1:8080/login", u"http://[::1]:9000/upload", TRUE},
        {u"http://LOCALHOST/login", u"https://uploads.site.test/", TRUE},
        {u"http://site.test/login", u"https://uploads.site.test/", FALSE},
        {u"https://site.test/login", u"http://127.0.0.1.site.test/", FALSE},
        {u"", u"https://site.test/", FALSE},
        {u"https://site.test/", u"", FALSE},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(m_object->SetServiceUrls(cases[i].login, cases[i].upload), cases[i].accepted)
            << "case " << i;
}

using UploaderDeathTest = Uploader;

TEST_F(UploaderDeathTest, BrokenContractsEndTheProcess) {
    // In this style the child process starts the test program anew and runs this test up to the
    // checked statement, instead of forking from a process that may have threads. The failing call
    // ends the child alone, so TearDown still has a live object to destroy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(m_object->SetRetry(10000, 0, 5), "Assert failure: nDelay > 0");
    EXPECT_DEATH(m_object->SetTitle(nullptr), "Assert failure: pszTitle != NULL");
    EXPECT_DEATH(m_object->SetAccount(u"user", nullptr), "Assert failure: pszPassword != NULL");
}
