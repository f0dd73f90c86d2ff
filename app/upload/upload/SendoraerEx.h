// TSendoraerEx: the program's client of the upload library (libSendora). It owns one uploader
// of the library, hands it the site's addresses and the developer key when it is made, passes the
// account, the file and the video's texts through, starts a sign-in or an upload, and turns the
// library's reports, which arrive on the library's worker thread, into events on the main thread.
//
// Threads: the progress callback runs on the worker; it only computes the percent and posts
// WM_UPLOADPROGRESS to the wrapper's hidden receiver, whose procedure raises the events. The log
// callback writes the library's lines to the program's log from the worker.
//
// Freeing the wrapper cancels the run and waits for the worker before the uploader is destroyed;
// reports posted but not yet delivered are dropped with the receiver.
#pragma once

#include <QString>
#include <cstdint>

#include "sendora/Sendoraer.h"
#include "vcl/Handles.h"
#include "vcl/Object.h"

class TYouTube;

// Posted by the progress callback to the wrapper's receiver: WParam the report's state in the
// high word and its stage in the low word, LParam the percent 0..100.
inline constexpr UINT WM_UPLOADPROGRESS = 8025;

// The upload library's three exports. The program uses the library's own (SendoraLibrary());
// tests may give others.
struct TSendoraExports {
    HRESULT (*CreateUploader)(Sendoraer** object) = nullptr;
    HRESULT (*DestroyUploader)(Sendoraer* object) = nullptr;
    HRESULT (*SetLogFunction)(SendoraLogFunction log) = nullptr;
};
TSendoraExports SendoraLibrary();

// What the uploader is given when it is made (the [YouTobe] settings).
struct TUploadService {
    QString DeveloperKey;  // a secret: never logged
    QString LoginUrl;
    QString UploadUrl;
};

// The sent part of the file in percent: 0 for a report without a total, else sent / total
// rounded (halves to even) and capped at 100.
std::int32_t UploadPercent(std::uint32_t sent, std::uint32_t total);
// The WParam of WM_UPLOADPROGRESS: the low words of state and stage.
WPARAM PackUploadReport(std::int32_t state, std::int32_t stage);

using TUploadProgressEvent = TMethodEvent<void(std::int32_t percent)>;

class TSendoraerEx : public TObject {
public:
    // An uploader of the library, given the site's settings.
    explicit TSendoraerEx(const TYouTube& site);
    // An uploader made through `exports`. When none can be made, the operations do nothing
    // (the answers are false, the address empty).
    TSendoraerEx(const TUploadService& service, const TSendoraExports& exports);
    // Cancels the run and waits for the worker, then destroys the uploader and the receiver.
    ~TSendoraerEx() override;
    TSendoraerEx(const TSendoraerEx&) = delete;
    TSendoraerEx& operator=(const TSendoraerEx&) = delete;

    // Passed unchanged to the uploader's operations of the same names.
    void SetAccount(const QString& account, const QString& password);
    void SetFileName(const QString& path);
    void SetTitle(const QString& text);
    void SetDescription(const QString& text);
    void SetKeywords(const QString& text);
    void SetCategory(const QString& term);
    // -1 for a private video, 0 for a public one.
    void SetPrivate(std::int32_t flag);

    // A run that only signs in, or one that signs in and uploads.
    void StartLogin();
    void StartUpload();
    bool Pause();
    bool Resume();
    // Cancels the run and returns once the worker has ended; answers the library's Cancel.
    bool Cancel();
    void WaitForFinish();
    // The uploaded video's page (the library's UTF-8 text); empty before an upload finished.
    QString GetVideoUrl() const;

    // The hidden receiver the reports are posted to.
    HWND Handle() const { return m_window; }

    TUploadProgressEvent OnProgress;  // the sending progress, 0..100
    TNotifyEvent OnFinished;          // the upload has ended and the site has the video
    TNotifyEvent OnFailed;            // the run failed (sign-in or upload)
    TNotifyEvent OnLogin;             // the sign-in succeeded
    TNotifyEvent OnCanceled;          // the run ended by cancellation (no other event comes)

private:
    static BOOL UploadProgressCallback(void* user, UploadReport* report);
    static void UploadLogCallback(const WCHAR* text);
    void WndProc(TMessage& message);

    TSendoraExports m_exports;
    Sendoraer* m_uploader = nullptr;
    HWND m_window = nullptr;
};
