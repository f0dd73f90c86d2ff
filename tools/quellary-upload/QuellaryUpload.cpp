// quellary-upload: uploads a video file to the video site through the upload library, the way
// the program's output does, or only signs in, or lists the site's categories.
//
//   quellary-upload FILE --site https://HOST:PORT --account A --password-file F --title T
//       --category TERM [--description D] [--keywords K] [--private] [--login-only]
//       [--developer-key-file F] [--timeout MS] [--retry-delay MS] [--retries N] [--wrapper]
//   quellary-upload --categories URL
//
// The site takes a video only with one of its assignable category terms (--categories lists
// them), so an upload without --category is refused before any request.
//
// The site's sign-in and upload-service addresses are made from --site with the paths the site
// serves. By default the tool drives one uploader of libSendora through its exports and prints
// every report (a bar on a terminal); --wrapper runs the program's upload client TSendoraerEx in
// an event loop instead and prints its events. The password and the developer key are read from
// the first line of their files and never shown. Trust in the site's certificate comes from
// OpenSSL's default store, which SSL_CERT_FILE may name.
//
// The run ends with "video: URL" (exit 0), "signed in" (exit 0, --login-only), "failed: stage S"
// (exit 1; when the site refused the run, followed by ": the site answered STATUS (REASON)",
// the first line of its answer) or, after Ctrl-C, "cancelled: stage S" (exit 130). Bad usage
// exits with 2.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ProgressView.h"
#include "ToolSupport.h"
#include "UploadOptions.h"
#include "core/OperBase.h"
#include "upload/SendoraerEx.h"
#include "upload/YouTubeCategories.h"

namespace {

using namespace quellaryupload;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

// The upload library's retry policy when it is not changed: SetRetry takes all three at once.
constexpr int kLibraryTimeout = 10000;
constexpr int kLibraryRetryDelay = 5000;
constexpr int kLibraryRetries = 5;

// Ctrl-C as a readable descriptor. SIGINT is blocked in the main thread before any other thread
// exists, so every thread (the library's workers, Qt's) inherits the block and the signal waits
// for the main thread to read it here; nothing runs in a signal handler.
class InterruptSignal {
public:
    InterruptSignal() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
        m_fd = signalfd(-1, &m_set, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~InterruptSignal() {
        if (m_fd >= 0) close(m_fd);
    }
    InterruptSignal(const InterruptSignal&) = delete;
    InterruptSignal& operator=(const InterruptSignal&) = delete;

    int Fd() const { return m_fd; }
    // True when Ctrl-C was pressed since the last call.
    bool Take() {
        signalfd_siginfo info{};
        bool taken = false;
        while (m_fd >= 0 && read(m_fd, &info, sizeof info) == sizeof info) taken = true;
        return taken;
    }
    // Once a cancel is under way, another Ctrl-C ends the program at once.
    void LetTheNextOneEnd() { pthread_sigmask(SIG_UNBLOCK, &m_set, nullptr); }

private:
    sigset_t m_set{};
    int m_fd = -1;
};

// What the library's worker hands to the main thread: its reports and its log lines, in order.
// The worker only queues and wakes the main thread through a pipe.
using RunItem = std::variant<UploadReport, std::string>;

class RunQueue {
public:
    RunQueue() {
        if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) m_pipe[0] = m_pipe[1] = -1;
    }
    ~RunQueue() {
        for (int fd : m_pipe)
            if (fd >= 0) close(fd);
    }
    RunQueue(const RunQueue&) = delete;
    RunQueue& operator=(const RunQueue&) = delete;

    bool Valid() const { return m_pipe[0] >= 0; }
    int Fd() const { return m_pipe[0]; }
    void Push(RunItem item) {
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(item));
        }
        // A full pipe is already readable: the byte is not needed then.
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = write(m_pipe[1], &wake, 1);
    }
    std::deque<RunItem> Take() {
        char bytes[256];
        while (read(m_pipe[0], bytes, sizeof bytes) > 0) {
        }
        std::lock_guard lock(m_mutex);
        return std::exchange(m_items, {});
    }

private:
    int m_pipe[2] = {-1, -1};
    std::mutex m_mutex;
    std::deque<RunItem> m_items;
};

// The queue the library's log lines go to; the log function is process-wide and has no user
// value. Without a queue, lines go straight to standard error.
std::atomic<RunQueue*> g_logQueue{nullptr};

void LibraryLogLine(const WCHAR* line) {
    if (!line) return;
    std::string text = QString::fromUtf16(line).toStdString();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (RunQueue* queue = g_logQueue.load()) {
        queue->Push("log: " + text);
    } else {
        std::fprintf(stderr, "log: %s\n", text.c_str());
    }
}

BOOL QueueReport(void* user, UploadReport* report) {
    if (!user || !report) return FALSE;
    static_cast<RunQueue*>(user)->Push(*report);
    return TRUE;
}

std::u16string Utf16(const std::string& text) {
    return QString::fromStdString(text).toStdU16String();
}

// What a run is given besides its options.
struct RunSettings {
    std::string password;
    std::string developerKey;
    ServiceUrls urls;
};

// The site's refusal that ended a run, as the end of the failure line: ": the site answered
// STATUS (REASON)"; empty when the site refused nothing.
std::string SiteRefusal(Sendoraer& uploader) {
    const char* reason = nullptr;
    const std::int32_t status = uploader.GetSiteRefusal(&reason);
    if (status == 0) return {};
    std::string said = ": the site answered " + std::to_string(status);
    if (reason && *reason) said.append(" (").append(reason).append(")");
    return said;
}

// The last word of a run: the report it ended with, and why the site refused it.
int Outcome(ProgressView& view, const UploadReport& last, bool loginOnly, const std::string& url,
            const std::string& refusal) {
    const std::string stage = std::to_string(last.nStage);
    if (last.nState == STATE_CANCELED) {
        view.Line(stdout, "cancelled: stage " + stage);
        return kExitCancelled;
    }
    if (last.nState == STATE_DONE && loginOnly && last.nStage == STAGE_LOGIN) {
        view.Line(stdout, "signed in");
        return 0;
    }
    if (last.nState == STATE_DONE && !loginOnly && last.nStage == STAGE_ENDREQUEST) {
        view.Line(stdout, "video: " + url);
        return 0;
    }
    view.Line(stdout, "failed: stage " + stage + refusal);
    return kExitFailed;
}

// True for the report after which the worker reports nothing more (unless a cancel follows).
bool EndsTheRun(const UploadReport& report, bool loginOnly) {
    if (report.nState == STATE_FAILED || report.nState == STATE_CANCELED) return true;
    return report.nState == STATE_DONE &&
           report.nStage == (loginOnly ? STAGE_LOGIN : STAGE_ENDREQUEST);
}

// One uploader of the library, destroyed when it goes; a run still going is cancelled first.
class Uploader {
public:
    explicit Uploader(const TSendoraExports& exports) : m_exports(exports) {
        if (m_exports.CreateUploader(&m_object) < 0) m_object = nullptr;
    }
    ~Uploader() {
        if (!m_object) return;
        m_object->Cancel();
        m_object->WaitForFinish();
        m_exports.DestroyUploader(m_object);
    }
    Uploader(const Uploader&) = delete;
    Uploader& operator=(const Uploader&) = delete;
    Sendoraer* operator->() const { return m_object; }
    Sendoraer& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    TSendoraExports m_exports;
    Sendoraer* m_object = nullptr;
};

// The run through the library's exports: the main thread waits for the worker's reports and for
// Ctrl-C, shows each report and cancels from here.
int RunWithExports(const UploadOptions& options, const RunSettings& settings,
                   InterruptSignal& interrupt, ProgressView& view) {
    RunQueue queue;
    if (!queue.Valid()) {
        std::perror("quellary-upload: pipe");
        return kExitFailed;
    }
    const TSendoraExports exports = SendoraLibrary();
    exports.SetLogFunction(LibraryLogLine);
    Uploader uploader(exports);
    if (!uploader) {
        std::fputs("quellary-upload: the upload library made no uploader\n", stderr);
        return kExitFailed;
    }
    uploader->SetCallBack(&queue, QueueReport);
    uploader->SetDeveloperKey(u"", Utf16(settings.developerKey).c_str());
    if (!uploader->SetServiceUrls(Utf16(settings.urls.login).c_str(),
                                  Utf16(settings.urls.upload).c_str())) {
        std::fputs(
            "quellary-upload: the upload library refuses the site's address: https only, "
            "or http to this computer\n",
            stderr);
        return kExitUsage;
    }
    uploader->SetAccount(Utf16(options.account).c_str(), Utf16(settings.password).c_str());
    if (options.timeout || options.retryDelay || options.retries) {
        uploader->SetRetry(options.timeout.value_or(kLibraryTimeout),
                           options.retryDelay.value_or(kLibraryRetryDelay),
                           options.retries.value_or(kLibraryRetries));
    }
    if (!options.loginOnly) {
        uploader->SetFileName(Utf16(options.file).c_str());
        uploader->SetTitle(Utf16(options.title).c_str());
        uploader->SetDescription(Utf16(options.description).c_str());
        uploader->SetKeywords(Utf16(options.keywords).c_str());
        uploader->SetCategory(Utf16(options.category).c_str());
        uploader->SetPrivate(options.isPrivate ? 1 : 0);
    }

    g_logQueue = &queue;
    options.loginOnly ? uploader->StartLogin() : uploader->StartUpload();
    UploadReport last{};
    const auto show = [&](std::deque<RunItem> items) {
        bool ended = false;
        for (RunItem& item : items) {
            if (const auto* report = std::get_if<UploadReport>(&item)) {
                view.Report(*report);
                last = *report;
                ended = ended || EndsTheRun(*report, options.loginOnly);
            } else {
                view.Line(stderr, std::get<std::string>(item));
            }
        }
        return ended;
    };
    bool cancelled = false;
    for (bool ended = false; !ended;) {
        pollfd waits[2] = {{queue.Fd(), POLLIN, 0}, {interrupt.Fd(), POLLIN, 0}};
        const int nWaits = interrupt.Fd() >= 0 ? 2 : 1;
        if (poll(waits, nWaits, -1) < 0 && errno != EINTR) {
            std::perror("quellary-upload: poll");
            cancelled = true;
            uploader->Cancel();
        }
        if (!cancelled && interrupt.Take()) {
            cancelled = true;
            uploader->Cancel();
            interrupt.LetTheNextOneEnd();
        }
        ended = show(queue.Take());
    }
    // A cancel that came after the last report ends in one more report.
    uploader->WaitForFinish();
    show(queue.Take());
    g_logQueue = nullptr;
    const char* url = uploader->GetVideoUrl();
    return Outcome(view, last, options.loginOnly, url ? url : "", SiteRefusal(*uploader));
}

// Binds the upload client's events: each is shown, and the first that ends the run stops the
// event loop.
class WrapperEvents : public TObject {
public:
    enum class Result { Done, Failed, Cancelled };

    WrapperEvents(TSendoraerEx& wrapper, ProgressView& view, bool loginOnly)
        : m_view(view), m_loginOnly(loginOnly) {
        wrapper.OnLogin = TNotifyEvent(this, &WrapperEvents::Login);
        wrapper.OnProgress = TUploadProgressEvent(this, &WrapperEvents::Progress);
        wrapper.OnFinished = TNotifyEvent(this, &WrapperEvents::Finished);
        wrapper.OnFailed = TNotifyEvent(this, &WrapperEvents::Failed);
    }

    void End(Result result) {
        if (!m_result) m_result = result;
        QCoreApplication::quit();
    }
    std::optional<Result> Ended() const { return m_result; }

private:
    void Login(TObject*) {
        m_view.Event("login");
        if (m_loginOnly) End(Result::Done);
    }
    void Progress(std::int32_t percent) { m_view.Event("progress", percent); }
    void Finished(TObject*) {
        m_view.Event("finished");
        End(Result::Done);
    }
    void Failed(TObject*) {
        m_view.Event("failed");
        End(Result::Failed);
    }

    ProgressView& m_view;
    bool m_loginOnly;
    std::optional<Result> m_result;
};

// Calls `interrupted` on the main thread when Ctrl-C is pressed while the event loop runs.
std::unique_ptr<QSocketNotifier> WatchInterrupt(InterruptSignal& interrupt,
                                                std::function<void()> interrupted) {
    if (interrupt.Fd() < 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(interrupt.Fd(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&interrupt, interrupted] {
        if (interrupt.Take()) interrupted();
    });
    return notifier;
}

// The run through the program's upload client, which posts the library's reports to its hidden
// window: the event loop delivers them. The client tells no stage, so the outcome names none.
int RunWithWrapper(int argc, char** argv, const UploadOptions& options, const RunSettings& settings,
                   InterruptSignal& interrupt, ProgressView& view) {
    QCoreApplication application(argc, argv);
    const TUploadService service{QString::fromStdString(settings.developerKey),
                                 QString::fromStdString(settings.urls.login),
                                 QString::fromStdString(settings.urls.upload)};
    TSendoraerEx wrapper(service, SendoraLibrary());
    WrapperEvents events(wrapper, view, options.loginOnly);
    const auto notifier = WatchInterrupt(interrupt, [&] {
        // Returns once the worker has ended; a cancelled run raises no event.
        wrapper.Cancel();
        interrupt.LetTheNextOneEnd();
        events.End(WrapperEvents::Result::Cancelled);
    });
    wrapper.SetAccount(QString::fromStdString(options.account),
                       QString::fromStdString(settings.password));
    if (options.loginOnly) {
        wrapper.StartLogin();
    } else {
        wrapper.SetFileName(QString::fromStdString(options.file));
        wrapper.SetCategory(QString::fromStdString(options.category));
        wrapper.SetTitle(QString::fromStdString(options.title));
        wrapper.SetDescription(QString::fromStdString(options.description));
        wrapper.SetKeywords(QString::fromStdString(options.keywords));
        wrapper.SetPrivate(options.isPrivate ? -1 : 0);
        wrapper.StartUpload();
    }
    application.exec();
    wrapper.WaitForFinish();
    switch (events.Ended().value_or(WrapperEvents::Result::Failed)) {
        case WrapperEvents::Result::Done:
            view.Line(stdout, options.loginOnly ? std::string("signed in")
                                                : "video: " + wrapper.GetVideoUrl().toStdString());
            return 0;
        case WrapperEvents::Result::Cancelled:
            view.Line(stdout, "cancelled");
            return kExitCancelled;
        case WrapperEvents::Result::Failed:
            break;
    }
    view.Line(stdout, "failed");
    return kExitFailed;
}

// The category feed as the output page loads it: downloaded to a file, then parsed; one line per
// category a user may choose, "term<TAB>label".
class FeedLoaded : public TObject {
public:
    void Loaded(TObject*) { QCoreApplication::quit(); }
};

int ListCategories(int argc, char** argv, const std::string& address, InterruptSignal& interrupt) {
    QCoreApplication application(argc, argv);
    toolsupport::ScratchFolder scratch("quellary-upload");
    if (scratch.Path().empty()) {
        std::fputs("quellary-upload: cannot make a temporary folder\n", stderr);
        return kExitFailed;
    }
    TYouTubeCategories feed;
    FeedLoaded loaded;
    feed.OnLoaded = TNotifyEvent(&loaded, &FeedLoaded::Loaded);
    bool cancelled = false;
    const auto notifier = WatchInterrupt(interrupt, [&] {
        cancelled = true;
        QCoreApplication::quit();
    });
    feed.Load(QString::fromStdString(address),
              QString::fromStdString((scratch.Path() / "categories.cat").string()));
    application.exec();
    if (cancelled) {
        std::puts("cancelled");
        return kExitCancelled;
    }
    if (feed.Count() == 0) {
        std::puts("failed: no categories");
        return kExitFailed;
    }
    for (std::int32_t i = 0; i < feed.Count(); ++i) {
        std::printf("%s\t%s\n", feed.GetTerm(i).toStdString().c_str(),
                    feed.GetLabel(i).toStdString().c_str());
    }
    return 0;
}

int Usage(const std::string& error) {
    std::fprintf(stderr, "quellary-upload: %s\n%s", error.c_str(), kUsage);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // First, before any thread exists.
    InterruptSignal interrupt;
    UploadOptions options;
    std::string error;
    if (!ParseUploadOptions(argc, argv, options, error)) return Usage(error);
    if (!options.categoriesUrl.empty())
        return ListCategories(argc, argv, options.categoriesUrl, interrupt);

    RunSettings settings;
    settings.urls = *SiteServiceUrls(options.site);
    if (!ReadSecretFile(options.passwordFile, settings.password, error)) {
        std::fprintf(stderr, "quellary-upload: password file: %s\n", error.c_str());
        return kExitUsage;
    }
    settings.developerKey = DefaultDeveloperKey.toStdString();
    if (!options.developerKeyFile.empty() &&
        !ReadSecretFile(options.developerKeyFile, settings.developerKey, error)) {
        std::fprintf(stderr, "quellary-upload: developer key file: %s\n", error.c_str());
        return kExitUsage;
    }
    ProgressView view(stdout, isatty(STDOUT_FILENO) == 1);
    return options.wrapper ? RunWithWrapper(argc, argv, options, settings, interrupt, view)
                           : RunWithExports(options, settings, interrupt, view);
}
