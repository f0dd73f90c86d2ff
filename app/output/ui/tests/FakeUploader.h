// An uploader for the output page's tests: it records its calls ("account NAME", "file NAME",
// "title TEXT", "StartLogin", "Pause" ...) and the test sends its reports. TSendoraerEx makes it
// through FakeUploaderExports() while a test has it installed as the current one.
#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

#include "upload/SendoraerEx.h"

namespace fakeuploader {

// Calls that matter to a test are appended to calls in the order they arrive, so a test can check
// both content and sequence; the other setters drop their arguments. StartLogin and StartUpload
// only record: no progress follows until the test calls Report.
struct FakeUploader : Sendoraer {
    void* user = nullptr;
    SendoraCallBack callBack = nullptr;
    QStringList calls;
    std::string videoUrl;

    // Runs the callback synchronously, before returning. SetCallBack must have been called first,
    // since callBack is not checked for null. The report lives on this stack frame, so a receiver
    // that needs it later must copy it.
    void Report(std::int32_t stage, std::int32_t state, std::uint32_t sent = 0,
                std::uint32_t total = 0) {
        UploadReport report{stage, state, sent, total};
        callBack(user, &report);
    }
    void Call(const QString& line) { calls << line; }
    static QString Text(LPCWSTR text) { return QString::fromUtf16(text); }

    void SetCallBack(void* pUser, SendoraCallBack fn) override { user = pUser, callBack = fn; }
    void SetDeveloperKey(LPCWSTR, LPCWSTR) override {}
    void SetAppName(LPCWSTR) override {}
    void SetRetry(std::int32_t, std::int32_t, std::int32_t) override {}
    void SetAccount(LPCWSTR name, LPCWSTR) override { Call("account " + Text(name)); }
    // Keeps only the last path component, so "C:/tmp/a.mp4" is recorded as "file a.mp4" whatever
    // the directory.
    void SetFileName(LPCWSTR path) override { Call("file " + QFileInfo(Text(path)).fileName()); }
    void SetTitle(LPCWSTR text) override { Call("title " + Text(text)); }
    void SetDescription(LPCWSTR text) override { Call("description " + Text(text)); }
    void SetKeywords(LPCWSTR text) override { Call("keywords " + Text(text)); }
    void SetCategory(LPCWSTR text) override { Call("category " + Text(text)); }
    void SetPrivate(std::int32_t flag) override { Call(QStringLiteral("private %1").arg(flag)); }
    // The pointer is into videoUrl and goes stale once that string is changed or destroyed.
    const char* GetVideoUrl() override { return videoUrl.c_str(); }
    void StartLogin() override { Call("StartLogin"); }
    void StartUpload() override { Call("StartUpload"); }
    BOOL Pause() override { return Call("Pause"), TRUE; }
    BOOL Resume() override { return Call("Resume"), TRUE; }
    BOOL Cancel() override { return Call("Cancel"), TRUE; }
    void WaitForFinish() override {}
    BOOL SetServiceUrls(LPCWSTR, LPCWSTR) override { return TRUE; }
    std::int32_t GetSiteRefusal(const char** reason) override {
        if (reason) *reason = "";
        return 0;
    }
};

// The uploader TSendoraerEx gets from FakeUploaderExports (null: none installed).
inline FakeUploader*& Current() {
    // Returned by reference, so a test installs its fake by assigning to Current() and removes it
    // by assigning null.
    static FakeUploader* current = nullptr;
    return current;
}

// The create entry reads Current() on each call, so the table can be fetched before a fake is
// installed. The release entry deletes nothing: the fake stays the test's own, and its calls can
// still be read afterwards.
inline const TSendoraExports& FakeUploaderExports() {
    static const TSendoraExports exports = {
        [](Sendoraer** object) -> HRESULT {
            *object = Current();
            // Success is returned even when the object handed out is null.
            return S_OK;
        },
        [](Sendoraer*) -> HRESULT { return S_OK; },
        [](SendoraLogFunction) -> HRESULT { return S_OK; },
    };
    return exports;
}

}  // namespace fakeuploader
