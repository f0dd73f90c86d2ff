#include "output/ExportJob.h"

#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/AppLog.h"
#include "core/Global.h"
#include "core/OperBase.h"
#include "enginor/EngineInterfaces.h"
#include "factorion/DVDInterfaces.h"
#include "kqcontrols/LanguageMgr.h"
#include "upload/SendoraerEx.h"
#include "win/filecontents.h"

namespace {

// How often a burn tried again looks whether the failed burn's thread has ended.
constexpr int kBurnerIdlePoll = 20;

// How little room left on a disk counts as none: a write that failed for want of room leaves
// about this much, or what the failed step removed again.
constexpr std::int64_t kNearlyFullBytes = 1 << 20;

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// `folder` when its disk has less room than a step that needed `needed` bytes there: a step that
// ran out of room has mostly removed what it wrote by the time it reports, so the disk is judged
// by what the step needed. Empty when the disk had room (the step failed for another reason).
QString FullDiskFolder(const QString& folder, std::int64_t needed) {
    const std::int64_t free = GetDriveFreeSpace(QFileInfo(folder).absoluteFilePath());
    return free >= 0 && free < std::max(needed, kNearlyFullBytes) ? folder : QString();
}

// The folder of `file` when the result of writing it says its disk is full.
QString FullDiskOf(const QString& file, HRESULT result) {
    return result == E_DISK_FULL ? QFileInfo(file).absolutePath() : QString();
}

}  // namespace

std::int64_t FolderBytes(const QString& folder) {
    std::int64_t bytes = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator
             walk(QFile::encodeName(folder).toStdString(), error),
         end;
         !error && walk != end; walk.increment(error))
        if (walk->is_regular_file(error)) bytes += std::int64_t(walk->file_size(error));
    return bytes;
}

QStringList RemoveWhatKilledRunsLeft(const TExportSettings& settings) {
    if (!settings.OutputFile.isEmpty())
        win::RemoveDeadTemporaries(
            QFile::encodeName(QDir::cleanPath(settings.OutputFile)).toStdString());
    QStringList unfinished;
    if (settings.OutputType != otDVD) return unfinished;
    QStringList folders;
    for (const QString& output : {settings.DiscFolder, settings.ImageFile})
        if (!output.isEmpty()) folders << QFileInfo(QDir::cleanPath(output)).absolutePath();
    folders.removeDuplicates();
    for (const QString& folder : folders)
        unfinished << TDVDBuilder::RemoveDeadTemporariesIn(folder);
    return unfinished;
}

TExportJob::TExportJob(const TExportSettings& settings, TDVDHelperFactory helper)
    : m_settings(settings), m_converter(std::make_unique<TMediaConverter>()) {
    Connected = [] { return IsInternetConnected(); };
    MakeUploader = [](const TYouTube& site) { return std::make_unique<TSendoraerEx>(site); };
    m_converter->OnProgress = TConvertProgressEvent(this, &TExportJob::ConvertProgressed);
    m_converter->OnFinished = TNotifyEvent(this, &TExportJob::ConvertFinished);
    m_converter->OnFailed = TConvertFailedEvent(this, &TExportJob::ConvertFailed);
    if (m_settings.OutputType != otDVD) return;
    m_builder = std::make_unique<TDVDBuilder>(helper);
    m_builder->SetVideoStandard(m_settings.TVStandard == 1 ? DVD_TV_PAL : DVD_TV_NTSC);
    m_builder->SetVideoMode(DVD_VIDEO_WIDE_NO_PANSCAN);
    m_builder->OnBuildProgress = TDVDBuildProgressEvent(this, &TExportJob::BuildProgressed);
    m_builder->OnBuildFinished = TDVDBuildFinishedEvent(this, &TExportJob::BuildEnded);
    m_builder->OnImageProgress = TDVDImageProgressEvent(this, &TExportJob::ImageProgressed);
    m_builder->OnErasing = TDVDStepEvent(this, &TExportJob::EraseStarted);
    m_builder->OnBurnStart = TDVDStepEvent(this, &TExportJob::BurnBegan);
    m_builder->OnBurnProgress = TDVDBurnProgressEvent(this, &TExportJob::BurnProgressed);
    m_builder->OnBurnFinished = TDVDStepEvent(this, &TExportJob::BurnEnded);
    m_builder->OnBurnError = TDVDBurnErrorEvent(this, &TExportJob::BurnFailedText);
    m_window = AllocateHWnd(TWndMethod(this, &TExportJob::WndProc));
    m_burner = JQBurner();
    m_burner->OwnerWindow = m_window;
    m_previousPrompt = m_burner->Prompt;
    m_burner->Prompt = [this](const QString& key, TBurnPromptButtons buttons,
                              TBurnPromptIcon icon) { return Ask(key, buttons, icon); };
}

TExportJob::~TExportJob() {
    m_running = false;
    // The converter stops and the flush ends before the partial file goes; the builder unhooks
    // itself from the burner, whose burn may outlive the job.
    m_converter.reset();
    WaitForFlush();
    m_partial.reset();
    m_builder.reset();
    m_uploader.reset();
    if (m_burner) {
        if (m_burner->OwnerWindow == m_window) m_burner->OwnerWindow = nullptr;
        m_burner->Prompt = m_previousPrompt;
    }
    if (m_window) DeallocateHWnd(m_window);
}

double TExportJob::Prepare(ITimeline* timeline, QSize renderSize) {
    timeline->SetOutputFormat(1, renderSize.width(), renderSize.height());
    m_video.Reset();
    m_audio.Reset();
    if (renderSize.width() != 0) timeline->GetVideoStream(m_video.Put());
    timeline->GetAudioStream(m_audio.Put());
    m_hasVideo = m_video && m_settings.EncParams.Width != 0 && m_settings.EncParams.VideoCodec != 0;
    return GetMaxStreamDuration(m_video.Get(), m_audio.Get());
}

void TExportJob::SetPreviewSize(int width, int height) {
    m_previews = m_converter->SetPreviewSize(width, height);
    m_converter->OnPreview = TConvertPreviewEvent(this, &TExportJob::ConvertPreview);
}

void TExportJob::SetUpBurner() {
    // Once: an erase approved in the disc check holds for the burn.
    if (!m_burner || m_burnerSetUp) return;
    m_burnerSetUp = true;
    m_burner->EraseApproved = false;
    m_burner->Folder = m_settings.DiscFolder;
    m_burner->VolumeLabel = m_settings.VolumeLabel;
    m_burner->ImageFile = m_settings.ImageFile;
    m_burner->RequiredSize = m_settings.RequiredSize;
}

bool TExportJob::CheckDisc() {
    SetUpBurner();
    return m_burner && m_burner->CheckDisc(true);
}

QString TExportJob::VideoUrl() const {
    return m_uploader ? m_uploader->GetVideoUrl() : QString();
}

// ---- the steps and the end ----

IExportListener& TExportJob::Listener() {
    return m_listener ? *m_listener : m_silent;
}

void TExportJob::Begin(TExportStep step) {
    m_step = step;
    Listener().StepStarted(step);
}

bool TExportJob::Done(TExportStep step) {
    if (!m_running) return false;
    if (!Listener().StepDone(step)) {
        Fail(TExportFailure::Cancelled);
        return false;
    }
    return m_running;
}

void TExportJob::Succeed() {
    if (!m_running) return;
    m_running = false;
    Listener().Finished();
    Ended();
}

void TExportJob::Fail(TExportEnd end) {
    if (!m_running) return;
    m_running = false;
    Listener().Failed(end);
    Ended();
}

void TExportJob::Fail(TExportFailure failure, const QString& text, HRESULT code,
                      const QString& fullDisk) {
    Fail(TExportEnd{failure, code, text, {}, fullDisk});
}

void TExportJob::Ended() {
    if (m_waiting) m_waiting->quit();
}

bool TExportJob::Wait(int ms) {
    if (!m_running) return false;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    m_waiting = &loop;
    loop.exec();
    m_waiting = nullptr;
    return m_running;
}

bool TExportJob::Pause() {
    if (!m_running) return false;
    if (m_step == TExportStep::Converting) return m_converter->Pause();
    if (m_step == TExportStep::Uploading) return m_uploader->Pause();
    return false;
}

bool TExportJob::Resume() {
    if (!m_running) return false;
    if (m_step == TExportStep::Converting) return m_converter->Resume();
    if (m_step == TExportStep::Uploading) return m_uploader->Resume();
    return false;
}

void TExportJob::Cancel() {
    if (!m_running) return;
    // Not running any more first: the events the stops raise are not the job's end.
    m_running = false;
    if (m_step == TExportStep::Converting) {
        m_converter->Stop();
        WaitForFlush();
        m_partial.reset();
    } else if (m_step == TExportStep::Uploading) {
        m_uploader->Cancel();
        RemoveUploadFile();
    } else if (m_step == TExportStep::DVDFiles) {
        // The build or the image write stops when this returns to it, removing what it made.
        m_builder->StopBuild();
    } else if (m_step == TExportStep::ImageFile) {
        m_burner->StopImage();
    }
    Listener().Failed(TExportEnd{TExportFailure::Cancelled, S_OK, {}, {}, {}});
    Ended();
}

// ---- converting ----

bool TExportJob::Start() {
    m_running = true;
    SetUpBurner();
    if (m_settings.OutputType == otYouTube && m_settings.Site) {
        m_uploader = MakeUploader(*m_settings.Site);
        m_uploader->OnProgress = TUploadProgressEvent(this, &TExportJob::UploadProgressed);
        m_uploader->OnFinished = TNotifyEvent(this, &TExportJob::UploadFinished);
        m_uploader->OnFailed = TNotifyEvent(this, &TExportJob::UploadFailed);
    }
    Begin(TExportStep::Converting);
    // Opening the replacement also removes what a killed run to the same output left.
    m_partial = std::make_unique<win::ReplacementFile>();
    if (const int error = m_partial->Open(QFile::encodeName(m_settings.OutputFile).toStdString());
        error != 0) {
        m_partial.reset();
        Fail(TExportFailure::Open, SystemReason(error), S_OK,
             FullDiskOf(m_settings.OutputFile, win::WriteResult(error)));
        return false;
    }
    const QString partial = PartialPath();
    const TEncParams& params = m_settings.EncParams;
    QString refused;
    if (!m_converter->SetEncParams(params))
        refused = QStringLiteral("the converter refuses the encoder parameters");
    else if (!m_converter->SetOutputFile(partial))
        refused = QStringLiteral("the converter refuses the output file");
    if (!refused.isEmpty()) {
        m_partial.reset();
        Fail(TExportFailure::Convert, refused, E_INVALIDARG);
        return false;
    }
    m_converter->SetVideoStream(params.Width != 0 ? m_video.Get() : nullptr);
    m_converter->SetAudioStream(m_audio.Get());
    m_converter->RangeStart = m_settings.RangeStart;
    m_converter->Duration = m_settings.Duration;
    if (m_converter->Start()) return true;
    // A failing start is reported through OnFailed (a posted message) once the converter counts
    // the run as finished; otherwise nothing would ever end the job.
    if (!m_converter->Finished()) ConvertFailed(m_converter.get(), E_FAIL, QString());
    return false;
}

QString TExportJob::PartialPath() const {
    return m_partial ? QFile::decodeName(QByteArray::fromStdString(m_partial->TemporaryPath()))
                     : QString();
}

void TExportJob::ConvertProgressed(TObject*, int progress) {
    if (m_running && m_step == TExportStep::Converting) Listener().ConvertProgress(progress);
}

void TExportJob::ConvertPreview(TObject*, PixImage* image) {
    if (m_running && m_step == TExportStep::Converting && m_previews) Listener().Preview(image);
}

void TExportJob::ConvertFinished(TObject*) {
    if (!m_running || m_step != TExportStep::Converting || m_flushing.joinable()) return;
    if (!m_partial) {
        Fail(TExportFailure::Replace, SystemReason(EBADF));
        return;
    }
    // A flush waits for the disk, long on a busy one: a thread of its own does it.
    m_flushing = std::thread([this, descriptor = m_partial->Descriptor()] {
        m_flushError = descriptor >= 0 && fsync(descriptor) != 0 ? errno : 0;
        QMetaObject::invokeMethod(
            &m_flushContext, [this] { ConvertFlushed(); }, Qt::QueuedConnection);
    });
}

void TExportJob::WaitForFlush() {
    if (m_flushing.joinable()) m_flushing.join();
}

void TExportJob::ConvertFlushed() {
    WaitForFlush();
    if (!m_running || m_step != TExportStep::Converting || !m_partial) return;
    // A DVD's MPEG file is only what its folder is built from: it keeps its temporary name.
    const bool forDVD = m_settings.OutputType == otDVD;
    int error = m_flushError;
    if (error == 0 && !forDVD) error = m_partial->Commit(win::Durability::Unflushed);
    if (error != 0 || !forDVD) m_partial.reset();
    if (error != 0) {
        Fail(TExportFailure::Replace, SystemReason(error), S_OK,
             FullDiskOf(m_settings.OutputFile, win::WriteResult(error)));
        return;
    }
    if (!Done(TExportStep::Converting)) return;
    switch (m_settings.OutputType) {
        case otYouTube:
            StartUpload();
            break;
        case otDVD:
            BuildDVD();
            break;
        default:
            Succeed();
            break;
    }
}

void TExportJob::ConvertFailed(TObject*, HRESULT hr, const QString& text) {
    if (!m_running || m_step != TExportStep::Converting) return;
    WaitForFlush();
    m_partial.reset();
    Fail(TExportFailure::Convert, text, hr, FullDiskOf(m_settings.OutputFile, hr));
}

// ---- the upload ----

void TExportJob::RemoveUploadFile() {
    const QString& file = m_settings.OutputFile;
    if (!file.isEmpty() && QFileInfo(file).isFile()) QFile::remove(file);
}

void TExportJob::StartUpload() {
    if (!m_uploader || !Connected()) {
        RemoveUploadFile();
        Fail(TExportFailure::NoConnection);
        return;
    }
    Begin(TExportStep::Uploading);
    const TYouTube& site = *m_settings.Site;
    m_uploader->SetAccount(site.Account, site.Password);
    m_uploader->SetFileName(m_settings.OutputFile);
    m_uploader->SetCategory(site.CategoryTerm);
    m_uploader->SetTitle(site.Title.isEmpty() ? GetLangText(QStringLiteral("INF_VideoName"))
                                              : site.Title);
    m_uploader->SetDescription(site.Description);
    m_uploader->SetKeywords(site.Tags);
    m_uploader->SetPrivate(site.PersonalMovie ? -1 : 0);
    m_uploader->StartUpload();
}

void TExportJob::UploadProgressed(std::int32_t percent) {
    if (m_running && m_step == TExportStep::Uploading) Listener().UploadProgress(percent);
}

void TExportJob::UploadFinished(TObject*) {
    if (!m_running || m_step != TExportStep::Uploading) return;
    RemoveUploadFile();
    if (Done(TExportStep::Uploading)) Succeed();
}

void TExportJob::UploadFailed(TObject*) {
    if (!m_running || m_step != TExportStep::Uploading) return;
    RemoveUploadFile();
    Fail(TExportFailure::Upload);
}

// ---- the DVD steps ----

bool TExportJob::GoOn() {
    if (!Listener().GoOn()) Cancel();
    return m_running;
}

void TExportJob::BuildDVD() {
    const QString mpeg = PartialPath();
    // A converter that finished without writing a byte left nothing to author.
    if (const QFileInfo file(mpeg); !file.isFile() || file.size() == 0) {
        m_partial.reset();
        Fail(TExportFailure::NoMpeg);
        return;
    }
    Begin(TExportStep::DVDFiles);
    QString thrown;
    const HRESULT result = GoOn() ? BuildFolder(mpeg, thrown) : E_ABORT;
    if (!m_running) {
        // Stopped: the converted file goes with what the build made.
        m_partial.reset();
        return;
    }
    // A build that never reported its end failed before it started.
    const HRESULT reported = m_buildReported ? m_buildResult : (FAILED(result) ? result : E_FAIL);
    if (FAILED(reported) || result != S_OK) {
        // The DVD folder's files take about as much room as the converted file. It stays under
        // the output's name so the DVD can be authored again without converting, unless the
        // disk is full: then it and dvdauthor's records go, and the records are not named.
        const QString fullDisk = FullDiskFolder(m_settings.DiscFolder, QFileInfo(mpeg).size());
        if (fullDisk.isEmpty())
            KeepConvertedFile();
        else
            RemoveWhatTheBuildLeft();
        Fail(TExportEnd{TExportFailure::Build, FAILED(reported) ? reported : result, thrown,
                        m_builder->BuildRecords(), fullDisk});
        return;
    }
    m_built = true;
    // The converted file goes, and with it one an earlier failed build kept under its name.
    m_partial.reset();
    QFile::remove(m_settings.OutputFile);
    if (Done(TExportStep::DVDFiles)) StartDisc();
}

HRESULT TExportJob::BuildFolder(const QString& mpeg, QString& thrown) {
    m_buildReported = false;
    try {
        return m_builder->Build(mpeg);
    } catch (const EDVDBuilderError& error) {
        thrown = error.Message();
        return error.Code();
    } catch (const Exception& error) {
        thrown = error.Message();
        return E_FAIL;
    }
}

// A DVD folder that did not fit its disk leaves nothing of the run there: the converted file
// (under its temporary name: a file of the output's name that was there stays) and dvdauthor's
// records would only take the room the next try needs, and the failure names the full disk.
void TExportJob::RemoveWhatTheBuildLeft() {
    m_partial.reset();
    for (const QString& record : m_builder->BuildRecords()) QFile::remove(record);
}

// The converted file of a DVD whose folder was not built takes the output's name, so the DVD can
// be authored again without converting.
void TExportJob::KeepConvertedFile() {
    if (const int error = m_partial->Commit(win::Durability::Unflushed); error != 0)
        WriteLog(QStringLiteral("The converted file cannot take the place of [%1]: %2")
                     .arg(m_settings.OutputFile, SystemReason(error)),
                 llError);
    m_partial.reset();
}

void TExportJob::StartDisc() {
    SetUpBurner();
    m_running = true;
    if (m_settings.CreateImage) WriteImage();
    if (!m_running) return;
    if (m_settings.Burn)
        StartBurn();
    else
        Succeed();
}

void TExportJob::WriteImage() {
    Begin(TExportStep::ImageFile);
    if (!GoOn()) return;
    const bool written = m_built ? m_builder->CreateImage() : m_burner->CreateImage();
    if (!written) {
        // The image takes about as much room as the folder it is made of.
        Fail(TExportFailure::Image, {}, m_burner->LastResult.load(),
             FullDiskFolder(QFileInfo(m_settings.ImageFile).absolutePath(),
                            FolderBytes(m_settings.DiscFolder)));
        return;
    }
    Done(TExportStep::ImageFile);
}

void TExportJob::StartBurn() {
    Begin(TExportStep::Burning);
    if (!GoOn()) return;
    m_burnError.clear();
    m_burnErrorReported = false;
    m_burnFailureAsked = false;
    // A refused disc check also posts the disc refused message, which then finds the job ended.
    if (!(m_built ? m_builder->Burn() : m_burner->Burn())) Fail(TExportFailure::DiscRefused);
}

// The failed burn's thread may still be winding down (unlocking the tray) when the burn is tried
// again: the new burn starts once it has ended.
void TExportJob::BurnAgainWhenIdle() {
    if (!m_running || m_step != TExportStep::Burning) return;
    if (m_burner->Burning())
        QTimer::singleShot(kBurnerIdlePoll, &m_idleTimerContext, [this] { BurnAgainWhenIdle(); });
    else
        StartBurn();
}

void TExportJob::BuildProgressed(std::int32_t done, std::int32_t total, std::int32_t extra) {
    Listener().BuildProgress(done, total, extra);
    if (m_running && m_step == TExportStep::DVDFiles) GoOn();
}

void TExportJob::BuildEnded(std::int32_t value) {
    m_buildReported = true;
    m_buildResult = value;
    Listener().BuildFinished(value);
}

void TExportJob::ImageProgressed(std::int32_t percent, std::int32_t totalLowByte) {
    Listener().ImageProgress(percent, totalLowByte);
    if (m_running && m_step == TExportStep::ImageFile) GoOn();
}

void TExportJob::EraseStarted() {
    Listener().Erasing();
}

void TExportJob::BurnBegan() {
    Listener().BurnStarted();
}

void TExportJob::BurnProgressed(std::int32_t percent) {
    Listener().BurnProgress(percent);
}

// The disc library may report the end of a burn after the drive reported an error: that burn
// failed all the same.
void TExportJob::BurnEnded() {
    Listener().BurnFinished();
    if (!m_running || m_step != TExportStep::Burning) return;
    if (m_burnErrorReported)
        BurnFailed();
    else if (Done(TExportStep::Burning))
        Succeed();
}

// The burn thread still runs when the error is reported: the job keeps the text for the burn
// failed message, which asks what to do.
void TExportJob::BurnFailedText(const QString& text) {
    m_burnError = text;
    m_burnErrorReported = true;
    Listener().BurnError(text);
}

// Asks once per burn whether to burn again, with the burn's error.
void TExportJob::BurnFailed() {
    if (m_burnFailureAsked) return;
    m_burnFailureAsked = true;
    if (Listener().BurnAgain(m_burnError))
        BurnAgainWhenIdle();
    else
        Fail(TExportFailure::Burn, m_burnError);
}

TBurnPromptAnswer TExportJob::Ask(const QString& key, TBurnPromptButtons buttons,
                                  TBurnPromptIcon icon) {
    if (const std::optional<TBurnPromptAnswer> answer = Listener().DiscQuestion(key, buttons, icon))
        return *answer;
    if (m_previousPrompt) return m_previousPrompt(key, buttons, icon);
    return buttons == TBurnPromptButtons::YesNo ? TBurnPromptAnswer::No : TBurnPromptAnswer::Cancel;
}

void TExportJob::WndProc(TMessage& message) {
    if (!m_running || m_step != TExportStep::Burning) return;
    if (message.Msg == WM_BURNFAILED) {
        BurnFailed();
    } else if (message.Msg == WM_DISCREFUSED) {
        Fail(TExportFailure::Burn, m_burnError);
    }
}
