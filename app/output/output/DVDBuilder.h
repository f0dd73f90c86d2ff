// The DVD builder: TDVDBuilder turns the one MPEG file a DVD output converts into a DVD folder
// through the object factory's DVD helper (IDVDBuildHelper), then hands the folder to the disc
// burner (JQBurner) for an ISO image and for the burn. It turns the helper's callbacks and the
// burner's events into eight events of its own for the conversion progress window, and a burner
// result code into a text beginning with "BurnError: ".
//
// The folder is built under a temporary name beside it ("<folder>.~<pid>.XXXXXX", with dvdauthor's
// records beside that) and takes its name only when built, so a run killed half way leaves only
// temporaries, which the next build of the same folder removes (win::ReplacementFolder); the
// records of a failed build stay under the folder's own name. A build asked to stop ends at its
// next progress report and leaves nothing. A built folder carries the build's mark
// (DiscoraBuildMark, which images and burns leave out): building the same folder again replaces
// it whole, while a folder that holds anything else is never built over.
//
// The export job makes one builder per DVD output (which makes it the burner's progress
// receiver), sets the video standard and mode, assigns the events, builds, writes the image and
// burns, and frees the builder when it goes; the burner outlives it.
//
// Threads: the helper calls back on the thread that builds, and the burner on the thread of its
// call: the image write runs on the main thread, whose events are raised at once; the erase and
// the burn run on the burn thread, whose events are posted to the builder's hidden receiver and
// raised there. A run (one CreateImage or one Burn) reports at most one burn error. Freeing the
// builder unhooks it from the burner under the burner's lock and drops the events not yet
// delivered, so a burn that outlives it reaches nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/com/ComPtr.h"
#include "factorion/DVDInterfaces.h"
#include "factorion/FactorionLoader.h"
#include "vcl/Exceptions.h"
#include "vcl/Handles.h"
#include "vcl/Method.h"
#include "vcl/Object.h"

class TJQBurner;

// What the output page puts after a DVD's name for its image file, beside the DVD folder.
inline constexpr char kDVDImageExtension[] = ".iso";

// A DVD helper call that failed; Code is its result.
class EDVDBuilderError : public Exception {
public:
    EDVDBuilderError(const QString& operation, HRESULT code);
    HRESULT Code() const { return m_code; }

private:
    HRESULT m_code;
};

using TDVDBuildProgressEvent =
    TMethodEvent<void(std::int32_t done, std::int32_t total, std::int32_t extra)>;
using TDVDBuildFinishedEvent = TMethodEvent<void(std::int32_t value)>;
using TDVDImageProgressEvent = TMethodEvent<void(std::int32_t percent, std::int32_t totalLowByte)>;
using TDVDBurnProgressEvent = TMethodEvent<void(std::int32_t percent)>;
using TDVDStepEvent = TMethodEvent<void()>;
using TDVDBurnErrorEvent = TMethodEvent<void(const QString& text)>;

// The object factory the helper is made with (JQCreateInstance's shape).
using TDVDHelperFactory = decltype(&JQCreateInstance);

class TDVDBuilder : public TObject, public IDVDBuildCallback {
public:
    // Makes the helper, gives it this builder as its callback, one chapter per title and the
    // sound's settings (language "EN", AC-3, two channels, 48000 Hz), then becomes the burner's
    // progress receiver. A failing helper call raises EDVDBuilderError.
    explicit TDVDBuilder(TDVDHelperFactory factory = &CreateFactorionObject);
    // Unhooks from the burner, drops the events not yet delivered and releases the helper.
    ~TDVDBuilder() override;

    // The TV standard (DVD_TV_NTSC, DVD_TV_PAL) and the video mode; a failure raises
    // EDVDBuilderError.
    void SetVideoStandard(std::int32_t value);
    void SetVideoMode(std::int32_t value);
    // 1 when the MPEG file does not exist. Otherwise the DVD folder becomes the burner's Folder
    // (its parents made when missing), the file is added as a title (a failure raises
    // EDVDBuilderError) and the helper builds a temporary folder beside it, which takes the
    // folder's place (missing, empty, or built here before) when built. The answer is the
    // helper's build result, E_FAIL when the temporary cannot be made or put in place, E_ABORT
    // after StopBuild.
    HRESULT Build(const QString& mpegFile);
    // Whether Build may make `folder`: 0 when it is missing, empty or a DVD folder built here
    // before; ENOTEMPTY for a folder holding anything else, ENOTDIR for what is no folder, or the
    // error number of what could not be looked at.
    static int CanBuildInto(const QString& folder);
    // Removes the temporaries in `folder` whose writers no longer run, whatever outputs they
    // made (win::RemoveDeadTemporariesIn). The answer: the DVD folders built here whose image
    // ("NAME.iso" beside the folder "NAME") a killed run was writing, which are left without it.
    static QStringList RemoveDeadTemporariesIn(const QString& folder);
    // Stops the Build running (from a handler of its progress, or another thread) at the
    // helper's next progress report, or before its folder takes its place: what it made goes.
    void StopBuild();
    // The burner's image write or burn of the DVD folder; false without touching the burner
    // when the folder does not exist.
    bool CreateImage();
    bool Burn();
    const QString& DVDFolder() const { return m_folder; }
    // What tells why the last Build failed: dvdauthor's output and its instructions beside the
    // DVD folder, those that exist (a build that succeeded leaves none).
    QStringList BuildRecords() const;

    // The text of a burner result code; empty for a code without one.
    static QString BurnErrorText(std::int32_t code);
    // The burner's progress receiver (any thread).
    void OnBurnerEvent(std::int32_t event, std::uint32_t user, std::int64_t* total,
                       std::int64_t* done);

    TDVDBuildProgressEvent OnBuildProgress;
    TDVDBuildFinishedEvent OnBuildFinished;
    TDVDImageProgressEvent OnImageProgress;
    TDVDStepEvent OnErasing;
    TDVDStepEvent OnBurnStart;
    TDVDBurnProgressEvent OnBurnProgress;
    TDVDStepEvent OnBurnFinished;
    TDVDBurnErrorEvent OnBurnError;

    // IDVDBuildCallback: not reference-counted (AddRef and Release answer -1).
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Progress(INT kind, INT done, INT total, INT extra) override;
    HRESULT Finished(INT kind, INT value) override;

private:
    enum TBuilderEvent : std::int32_t {
        beErasing,
        beBurnStart,
        beBurnFinished,
        beImageProgress,
        beBurnProgress,
        beBurnError,
    };
    struct TPendingEvent {
        TBuilderEvent kind;
        std::int32_t value = 0;
        std::int32_t extra = 0;
    };

    static void Check(const char* operation, HRESULT hr);
    // dvdauthor's records beside `folder` (no trailing separator), those that exist.
    static QStringList RecordsOf(const QString& folder);
    // The title added and the helper's build of `folder`; its result.
    HRESULT Author(const QString& mpegFile, const QString& folder);
    // Leaves the build's mark in the built `folder`.
    static void MarkBuilt(const QString& folder);
    // The end of a build stopped or failed in `temporary`: its result.
    HRESULT Unbuilt(const QString& temporary, const QString& target, HRESULT result);
    // Raises the event; true when the builder still exists afterwards.
    bool Raise(const TPendingEvent& event);
    void Deliver(const TPendingEvent& event);
    void WndProc(TMessage& message);
    void StartRun() { m_errorReported.store(false); }

    ComPtr<IDVDBuildHelper> m_helper;
    QString m_folder;
    TJQBurner* m_burner = nullptr;
    HWND m_window = nullptr;
    std::atomic<bool> m_errorReported{false};
    std::atomic<bool> m_stopping{false};
    // Expires when the builder goes, so a handler that frees it stops the events after it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
