/*
 * Turns a list of MPEG files into a DVD folder by running dvdauthor as a child process. AddTitle
 * checks and collects paths; Build takes them out of the helper and passes a copy to Author, which
 * writes the instructions and calls RunDvdauthor, where the child's lines become Progress calls.
 * One lock, m_lock, covers the settings, titles and callback; the other, m_runLock, covers
 * m_building and m_run and decides whether the last Release or the build deletes the helper. The
 * listener is called with neither lock held, so it may call back into the helper.
 */
#include "DVDBuildHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "DvdauthorProgress.h"
#include "DvdauthorRun.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/com/Guid.h"
#include "base/com/Trace.h"
#include "win/codepage.h"
#include "win/guard.h"

namespace {

// An added title: the file it stands for.
class CDVDTitle final : public scombase::CUnknown, public IDVDTitle {
public:
    explicit CDVDTitle(std::u16string path) : CUnknown(nullptr), m_path(std::move(path)) {}

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        if (IsSameGuid(iid, IID_IDVDTitle)) return HandOutInterface(this, out);
        return CUnknown::NonDelegatingQueryInterface(iid, out);
    }

    HRESULT GetFile(BSTR* path) override {
        // The caller owns the string it gets, a fresh copy on each call.
        if (!path) return E_POINTER;
        *path = Bstr(m_path).Detach();
        return *path ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::u16string m_path;
};

// The result for a failed file operation: missing, not to be read, or anything else.
HRESULT FileResult(int error) {
    switch (error) {
        case ENOENT:
        // ENOTDIR means that a parent in the path is a plain file, so the title cannot exist there
        // and counts as missing.
        case ENOTDIR:
            return DVD_E_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return DVD_E_ACCESS_DENIED;
        default:
            return E_FAIL;
    }
}

// A path dvdauthor may be given: not empty, well-formed, without control characters (which the
// instructions cannot carry) and not ending in "|" (dvdauthor would run it as a shell command).
bool IsSafePath(std::u16string_view path) {
    if (path.empty() || path.back() == u'|') return false;
    // ReadCodePoint moves i on, so the loop has no step of its own. A "|" is refused only at the
    // end: "a|b" passes, "a|" does not.
    for (std::size_t i = 0; i < path.size();) {
        const char32_t c = win::ReadCodePoint(path, i);
        if (c == win::kNoCodePoint || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return true;
}

// The absolute, normalised UTF-8 form of a checked path, without a trailing separator.
std::filesystem::path AbsolutePath(std::u16string_view path) {
    // Resolved against the current directory now, so a stored title still names the same file if
    // that directory changes before the build.
    std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::path(win::Utf16ToUtf8(path))).lexically_normal();
    // "/out/dvd/" has an empty last part, so its parent "/out/dvd" is taken; otherwise a suffix
    // added to the path would name a file inside the folder instead of beside it. The root stays
    // as it is.
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path())
        absolute = absolute.parent_path();
    return absolute;
}

// S_OK when `path` is a regular file this process can open for reading; its size in `bytes`.
HRESULT CheckTitleFile(const std::string& path, std::int64_t& bytes) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return FileResult(errno);
    if (!S_ISREG(status.st_mode)) return E_INVALIDARG;
    // Opening the file tests the real right to read it, which the mode bits alone do not show.
    // O_NONBLOCK keeps the call from hanging should the path have become a pipe since the stat.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return FileResult(errno);
    ::close(descriptor);
    bytes = status.st_size;
    return S_OK;
}

// A new file only the user may read, replacing one of the same name (a link is replaced, never
// followed); the descriptor, or -1 with errno set.
int CreatePrivateFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    // O_EXCL makes the call fail if something has taken the name again since the unlink, rather
    // than write into it.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Writes `text` as a new private file; 0 or the error number.
int WritePrivateFile(const std::string& path, const std::string& text) {
    const int descriptor = CreatePrivateFile(path);
    if (descriptor < 0) return errno;
    std::size_t written = 0;
    int error = 0;
    // A write may take only part of the text: of 10 bytes, 4 may go first and the other 6 on the
    // next turn. An interrupted call is repeated from the same place.
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            // A count of zero sets no errno, so EIO stands in for it and the loop cannot spin.
            error = count < 0 ? errno : EIO;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    // Closing can bring up a delayed write error, so it counts too, but an earlier error is kept.
    if (::close(descriptor) != 0 && error == 0) error = errno;
    return error;
}

// The steady clock does not jump when the system time is changed, so gaps between progress lines
// stay true.
std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CDVDBuildHelper::CDVDBuildHelper() : CUnknown(nullptr) {}

HRESULT CDVDBuildHelper::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (IsSameGuid(iid, IID_IDVDBuildHelper))
        return HandOutInterface(static_cast<IDVDBuildHelper*>(this), out);
    // The settings parts are members that forward their reference counting to the helper, so
    // holding one keeps the whole helper alive.
    if (IsSameGuid(iid, IID_IDVDVideoSettings)) return HandOutInterface(&m_video, out);
    if (IsSameGuid(iid, IID_IDVDAudioSettings)) return HandOutInterface(&m_audio, out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

ULONG CDVDBuildHelper::NonDelegatingAddRef() {
    return ++m_references;
}

ULONG CDVDBuildHelper::NonDelegatingRelease() {
    const ULONG count = --m_references;
    if (count != 0) return count;
    {
        // The lock's block must end before the delete below, as the mutex is a member of the
        // object being freed.
        std::lock_guard guard(m_runLock);
        if (m_building) {
            // The build frees the helper once dvdauthor is reaped.
            m_released = true;
            // m_run is null while the build is outside RunDvdauthor; a release that comes before
            // it is noticed there through m_released.
            if (m_run) m_run->Kill();
            return 0;
        }
    }
    delete this;
    return 0;
}

HRESULT CDVDBuildHelper::GetVideoSettings(IDVDVideoSettings** settings) {
    return HandOutInterface(&m_video, reinterpret_cast<void**>(settings));
}

HRESULT CDVDBuildHelper::GetAudioSettings(IDVDAudioSettings** settings) {
    return HandOutInterface(&m_audio, reinterpret_cast<void**>(settings));
}

HRESULT CDVDBuildHelper::SetChapterInterval(INT interval) {
    // Nothing is stored: the one accepted value is what the build does anyway.
    return interval == DVD_CHAPTERS_NONE ? S_OK : E_NOTIMPL;
}

HRESULT CDVDBuildHelper::AddTitle(BSTR mpegFile, IDVDTitle** title) {
    return win::GuardedCall([&]() -> HRESULT {
        // Cleared first, so every failure below leaves the caller with null.
        if (title) *title = nullptr;
        if (!mpegFile) return E_POINTER;
        // The length comes from the BSTR, not from a terminator, so an embedded null character is
        // seen and refused by IsSafePath.
        const std::u16string_view path(mpegFile, SysStringLen(mpegFile));
        if (!IsSafePath(path)) return E_INVALIDARG;
        const std::string file = AbsolutePath(path).string();
        std::int64_t bytes = 0;
        const HRESULT hr = CheckTitleFile(file, bytes);
        if (FAILED(hr)) {
            TRACE_LINE(u"Cannot take the title %s, result %08X", win::Utf8ToUtf16(file).c_str(),
                       hr);
            return hr;
        }
        if (title) {
            // Held here during the query, so a title that refuses the interface is still freed.
            ComPtr<IUnknown> made(
                (new CDVDTitle(win::Utf8ToUtf16(file)))->GetNonDelegatingUnknown());
            const HRESULT answered =
                made->QueryInterface(IID_IDVDTitle, reinterpret_cast<void**>(title));
            if (FAILED(answered)) return answered;
        }
        // Stored last, so a call that fails adds no title. The same file added twice gives two
        // titles.
        std::lock_guard guard(m_lock);
        m_authoring.titles.push_back(file);
        return S_OK;
    });
}

HRESULT CDVDBuildHelper::SetCallback(IDVDBuildCallback* callback) {
    std::lock_guard guard(m_lock);
    // No reference is taken: the listener must stay alive until it is replaced and any report
    // under way has returned.
    m_callback = callback;
    return S_OK;
}

// Asked anew for each report, so a callback set during a build gets the reports that follow.
IDVDBuildCallback* CDVDBuildHelper::Listener() {
    if (m_released) return nullptr;
    std::lock_guard guard(m_lock);
    return m_callback;
}

HRESULT CDVDBuildHelper::Build(BSTR folder) {
    {
        std::lock_guard guard(m_runLock);
        // A second build during the first, even from its callback, fails here without a Finished
        // call.
        if (m_building) return E_FAIL;
        m_building = true;
    }
    const HRESULT hr = win::GuardedCall([&] {
        DvdAuthoring authoring;
        {
            std::lock_guard guard(m_lock);
            // The build works on a copy, so settings changed meanwhile count for the next one. The
            // titles are used up even if the build fails, while the settings stay.
            authoring = m_authoring;
            m_authoring.titles.clear();
        }
        return Author(folder, authoring);
    });
    // Fetched before m_building is cleared: from then on a last Release on another thread may
    // delete the helper, so only locals are used below.
    IDVDBuildCallback* const listener = Listener();
    bool released;
    {
        std::lock_guard guard(m_runLock);
        m_building = false;
        released = m_released;
    }
    if (released) {
        // The last Release left the deletion to this call; the lock is already let go, and no
        // member may be touched afterwards.
        delete this;
        return E_ABORT;
    }
    // As m_building is false by now, the listener may start another build or release the helper
    // from within this call.
    if (listener) listener->Finished(DVD_CALLBACK_BUILD, hr);
    return hr;
}

HRESULT CDVDBuildHelper::Author(BSTR folder, const DvdAuthoring& authoring) {
    if (!folder) return E_POINTER;
    const std::u16string_view text(folder, SysStringLen(folder));
    if (!IsSafePath(text)) return E_INVALIDARG;
    const std::filesystem::path target = AbsolutePath(text);
    // The root has no name to which the suffixes of the instructions and the log could be added.
    if (!target.has_filename()) return E_INVALIDARG;
    if (authoring.titles.empty()) {
        TRACE_LINE(u"No titles to build %s", target.u16string().c_str());
        return E_FAIL;
    }
    std::int64_t titleBytes = 0;
    // Checked again, since a file may have gone since AddTitle. The sizes add up to the scale for
    // progress: titles of 700 and 300 bytes give 1000.
    for (const std::string& title : authoring.titles) {
        std::int64_t bytes = 0;
        const HRESULT hr = CheckTitleFile(title, bytes);
        if (FAILED(hr)) {
            TRACE_LINE(u"Cannot read the title %s, result %08X", win::Utf8ToUtf16(title).c_str(),
                       hr);
            return hr;
        }
        titleBytes += bytes;
    }
    const std::string instructions = target.string() + DVD_BUILD_INSTRUCTIONS_SUFFIX;
    const std::string log = target.string() + DVD_BUILD_LOG_SUFFIX;
    if (const int error = WritePrivateFile(instructions, DvdauthorXml(authoring))) {
        TRACE_LINE(u"Cannot write %s: %s", win::Utf8ToUtf16(instructions).c_str(),
                   win::Utf8ToUtf16(std::strerror(error)).c_str());
        return FileResult(error);
    }
    const HRESULT hr = RunDvdauthor(target.string(), instructions, log, titleBytes);
    // A built DVD leaves only itself in the output folder; a failure keeps what tells why.
    if (hr == S_OK) {
        ::unlink(instructions.c_str());
        ::unlink(log.c_str());
    }
    return hr;
}

HRESULT CDVDBuildHelper::RunDvdauthor(const std::string& folder, const std::string& instructions,
                                      const std::string& log, std::int64_t titleBytes) {
    DvdauthorRun run;
    {
        std::lock_guard guard(m_runLock);
        // Catches a release that came while the instructions were being written, when there was no
        // run to kill.
        if (m_released) return E_ABORT;
        m_run = &run;
    }
    // Declared after run and so destroyed before it: on every way out m_run is cleared while run
    // still exists, and Release cannot kill through a dangling pointer.
    struct Unregister {
        CDVDBuildHelper& helper;
        ~Unregister() {
            std::lock_guard guard(helper.m_runLock);
            helper.m_run = nullptr;
        }
    } unregister{*this};

    const int logFile = CreatePrivateFile(log);
    // Not fatal: the build goes on without a log, with -1 as the descriptor.
    if (logFile < 0)
        TRACE_LINE(u"Cannot record dvdauthor's output in %s", win::Utf8ToUtf16(log).c_str());
    int started;
    {
        // Started under the lock, so a Release in between cannot miss the child.
        std::lock_guard guard(m_runLock);
        // ECANCELED marks a helper released before the start; it becomes E_ABORT below instead of
        // a file error.
        started = m_released ? ECANCELED : run.Start(folder, instructions);
    }
    if (started != 0) {
        if (logFile >= 0) ::close(logFile);
        if (started == ECANCELED) return E_ABORT;
        TRACE_LINE(u"Cannot start dvdauthor: %s", win::Utf8ToUtf16(std::strerror(started)).c_str());
        return FileResult(started);
    }
    DvdauthorProgress progress(titleBytes);
    bool stopped = false;
    run.ReadLines(logFile, [&](std::string_view line) {
        const auto report = progress.Read(line, SteadyMilliseconds());
        // After an abort the remaining lines are still read but no longer reported.
        IDVDBuildCallback* listener = report && !stopped ? Listener() : nullptr;
        // Only E_ABORT stops the build; other answers from the listener are ignored.
        if (listener && listener->Progress(DVD_CALLBACK_BUILD, report->done, report->total,
                                           report->pass) == E_ABORT) {
            stopped = true;
            run.Kill();
        }
    });
    const int status = run.Wait();
    if (logFile >= 0) ::close(logFile);
    // Comes before the exit status, so an abort is answered as such even if dvdauthor managed to
    // finish.
    if (m_released || stopped) return E_ABORT;
    // A negative status is ruled out before the wait macros take it apart.
    const bool exited = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // An exit code of 0 is not enough: the disc's main information file must be there as well.
    if (exited && std::filesystem::is_regular_file(std::filesystem::path(folder) / "VIDEO_TS" /
                                                   "VIDEO_TS.IFO"))
        return S_OK;
    TRACE_LINE(u"dvdauthor failed for %s (wait status %d); its output is in %s",
               win::Utf8ToUtf16(folder).c_str(), status, win::Utf8ToUtf16(log).c_str());
    return E_FAIL;
}

HRESULT CDVDBuildHelper::VideoSettings::SetTvStandard(INT standard) {
    if (standard != DVD_TV_NTSC && standard != DVD_TV_PAL) return E_INVALIDARG;
    std::lock_guard guard(m_owner.m_lock);
    m_owner.m_authoring.tvStandard = standard;
    return S_OK;
}

HRESULT CDVDBuildHelper::VideoSettings::SetVideoMode(INT mode) {
    // Only checked, not stored, as there is a single accepted mode; SetFormat does the same.
    return mode == DVD_VIDEO_WIDE_NO_PANSCAN ? S_OK : E_INVALIDARG;
}

HRESULT CDVDBuildHelper::AudioSettings::SetFormat(INT format) {
    return format == DVD_AUDIO_AC3 ? S_OK : E_INVALIDARG;
}

HRESULT CDVDBuildHelper::AudioSettings::SetChannels(INT channels) {
    if (channels < 1 || channels > 8) return E_INVALIDARG;
    // The parts share the helper's m_lock, so Build copies the settings either before or after
    // this change.
    std::lock_guard guard(m_owner.m_lock);
    m_owner.m_authoring.channels = channels;
    return S_OK;
}

HRESULT CDVDBuildHelper::AudioSettings::SetSampleRate(INT rate) {
    if (rate != 48000 && rate != 96000) return E_INVALIDARG;
    std::lock_guard guard(m_owner.m_lock);
    m_owner.m_authoring.sampleRate = rate;
    return S_OK;
}

HRESULT CDVDBuildHelper::AudioSettings::SetLanguage(BSTR language) {
    if (!language) return E_POINTER;
    const std::u16string_view text(language, SysStringLen(language));
    if (text.size() != 2) return E_INVALIDARG;
    std::string code;
    for (const char16_t c : text) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return E_INVALIDARG;
        // Setting bit 0x20 turns an ASCII capital into its small letter: "E" (0x45) becomes "e"
        // (0x65), so "EN" is stored as "en".
        code.push_back(static_cast<char>(c | 0x20));
    }
    // Reached only with both letters accepted, so a refused code leaves the previous language in
    // place.
    std::lock_guard guard(m_owner.m_lock);
    m_owner.m_authoring.language = code;
    return S_OK;
}
