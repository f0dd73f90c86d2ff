/*
 * Authors a DVD folder from an MPEG file through a COM-style helper, then has the shared burner
 * write that folder to an image or a disc. Build works in a temporary folder that takes the
 * target's place only when the helper answers S_OK and no stop was asked. It also records the
 * burner's folder in m_folder, and CreateImage and Burn refuse to run while that is empty. Burner
 * events that come on another thread are packed into messages for a hidden window and raised on
 * its thread; those that come on the main thread are raised at once. The helper's own callbacks go
 * straight to the handlers.
 */
#include "output/DVDBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/com/Bstr.h"
#include "base/com/Guid.h"
#include "core/AppLog.h"
#include "output/Burner.h"
#include "vcl/Dispatcher.h"
#include "win/filecontents.h"

namespace {

// Posted to the builder's hidden receiver: WParam the event, LParam its value (low 32 bits) and
// its second value (high 32 bits).
constexpr UINT WM_DVDBUILDEREVENT = 8240;

constexpr INT kChannels = 2;
constexpr INT kSampleRate = 48000;
constexpr char16_t kLanguage[] = u"EN";

// The sound settings the constructor gives the helper, each through a freshly fetched settings
// object.
struct TAudioStep {
    const char* operation;
    // A pointer to member lets setters of the same shape share one loop and one error check.
    HRESULT (IDVDAudioSettings::*set)(INT);
    INT value;
};

// The view borrows the string's buffer, so it must not outlive the string or a change to it.
std::u16string_view Utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// Record names are the folder's path plus a suffix, so a slash left at the end would put them
// inside the folder. "/a/dvd//" becomes "/a/dvd", while the size test keeps the root "/" whole.
QString WithoutTrailingSeparators(QString path) {
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// What the build's mark says to whoever finds it.
constexpr char kBuildMarkText[] =
    "This DVD folder was built by Quellary. Building a DVD into this folder again replaces it.\n";

// Logs why the DVD folder cannot be built; the build's result.
HRESULT FolderFailure(const char* what, const QString& folder, int error) {
    WriteLog(QStringLiteral("The DVD folder [%1] %2: %3")
                 .arg(folder, QLatin1String(what), QString::fromLocal8Bit(std::strerror(error))),
             llError);
    return E_FAIL;
}

std::int32_t Percent(const std::int64_t* total, const std::int64_t* done) {
    // A missing or zero total gives 0 instead of a division by zero.
    if (!total || !done || *total <= 0) return 0;
    // The result is not clamped: 1 of 3 gives 33, and a done above total gives more than 100.
    return static_cast<std::int32_t>(
        std::nearbyint(static_cast<double>(*done) / static_cast<double>(*total) * 100.0));
}

}  // namespace

EDVDBuilderError::EDVDBuilderError(const QString& operation, HRESULT code)
    : Exception(QStringLiteral("The DVD helper failed (") + operation + QStringLiteral(")")),
      m_code(code) {}

// Only failure codes throw. Success codes other than S_OK pass, so a caller that cares about them
// must compare the result itself.
void TDVDBuilder::Check(const char* operation, HRESULT hr) {
    if (FAILED(hr)) throw EDVDBuilderError(QString::fromLatin1(operation), hr);
}

TDVDBuilder::TDVDBuilder(TDVDHelperFactory factory) {
    Check("create",
          factory(&CLSID_DVDBuildHelper, nullptr, 0, &IID_IDVDBuildHelper, m_helper.PutVoid()));
    // A factory can report success and still hand over no object; this turns that into the same
    // exception.
    if (!m_helper) Check("create", E_POINTER);
    Check("callback", m_helper->SetCallback(this));
    Check("chapters", m_helper->SetChapterInterval(DVD_CHAPTERS_NONE));
    {
        ComPtr<IDVDAudioSettings> audio;
        Check("audio settings", m_helper->GetAudioSettings(audio.Put()));
        const Bstr language{std::u16string_view(kLanguage)};
        Check("audio language", audio->SetLanguage(language.Get()));
    }
    const TAudioStep steps[] = {
        {"audio format", &IDVDAudioSettings::SetFormat, DVD_AUDIO_AC3},
        {"audio channels", &IDVDAudioSettings::SetChannels, kChannels},
        {"audio sample rate", &IDVDAudioSettings::SetSampleRate, kSampleRate},
    };
    for (const TAudioStep& step : steps) {
        ComPtr<IDVDAudioSettings> audio;
        Check("audio settings", m_helper->GetAudioSettings(audio.Put()));
        Check(step.operation, (audio.Get()->*step.set)(step.value));
    }
    // The window must exist before the burner is hooked, because Deliver posts to it. Both come
    // after the last Check, so a constructor that throws leaves neither behind to undo.
    m_window = AllocateHWnd(TWndMethod(this, &TDVDBuilder::WndProc));
    m_burner = JQBurner();
    m_burner->SetOnProgress(TBurnProgressEvent(this, &TDVDBuilder::OnBurnerEvent));
}

// Once the burner has let go (a callback running on the burn thread has returned) nothing new
// is posted, and taking the receiver out drops what was posted before.
TDVDBuilder::~TDVDBuilder() {
    m_burner->ClearOnProgress(TBurnProgressEvent(this, &TDVDBuilder::OnBurnerEvent));
    // Expires the weak pointer held by a Raise still on the stack, which is how it learns that its
    // handler deleted the builder.
    m_alive.reset();
    DeallocateHWnd(m_window);
    // AddRef counts nothing, so the helper's pointer to this object does not keep it alive and has
    // to be taken back here.
    m_helper->SetCallback(nullptr);
    m_helper.Reset();
}

void TDVDBuilder::SetVideoStandard(std::int32_t value) {
    ComPtr<IDVDVideoSettings> video;
    Check("video settings", m_helper->GetVideoSettings(video.Put()));
    Check("video standard", video->SetTvStandard(value));
}

void TDVDBuilder::SetVideoMode(std::int32_t value) {
    ComPtr<IDVDVideoSettings> video;
    Check("video settings", m_helper->GetVideoSettings(video.Put()));
    Check("video mode", video->SetVideoMode(value));
}

HRESULT TDVDBuilder::Build(const QString& mpegFile) {
    // The answer 1 is not a failure code, so callers must compare with S_OK. It leaves before
    // m_folder is touched, so an earlier build's folder stays current.
    if (mpegFile.isEmpty() || !QFileInfo(mpegFile).isFile()) return 1;
    m_folder = m_burner->Folder;
    const QString target = WithoutTrailingSeparators(m_folder);
    // The records of an earlier build of this folder tell nothing about this one.
    for (const QString& record : RecordsOf(target)) QFile::remove(record);
    // Makes only the parent: for "/a/dvd" that is "/a".
    QDir().mkpath(QFileInfo(target).path());
    win::ReplacementFolder building;
    if (const int error = building.Open(LocalPath(target), DiscoraBuildMark))
        return FolderFailure("cannot be made", target, error);
    const QString temporary =
        QFile::decodeName(QByteArray::fromStdString(building.TemporaryPath()));
    const HRESULT result = Author(mpegFile, temporary);
    // The stop flag counts even when the helper finished with S_OK, and any other success code is
    // treated as not built.
    if (m_stopping.load() || result != S_OK) return Unbuilt(temporary, target, result);
    // The mark is written before the commit, so the folder already carries it when it appears
    // under its final name.
    MarkBuilt(temporary);
    if (const int error = building.Commit())
        return FolderFailure("cannot take the built folder's place", target, error);
    return S_OK;
}

// Uses the same stripped path and mark as Build, so the answer applies to the folder Build would
// open.
int TDVDBuilder::CanBuildInto(const QString& folder) {
    return win::ReplacementFolder::CheckTarget(LocalPath(WithoutTrailingSeparators(folder)),
                                               DiscoraBuildMark);
}

// Returns the built folders whose image was left unfinished. A target "/out/film" plus the image
// extension yields "/out/film" if no such image exists and the folder carries the build mark.
QStringList TDVDBuilder::RemoveDeadTemporariesIn(const QString& folder) {
    const QLatin1String image(kDVDImageExtension);
    QStringList withoutImage;
    for (const std::string& target : win::RemoveDeadTemporariesIn(LocalPath(folder))) {
        const QString file = QFile::decodeName(QByteArray::fromStdString(target));
        // exists() follows links and is false for a dangling one, so links are tested separately;
        // a name taken by a link is skipped.
        if (!file.endsWith(image) || QFileInfo::exists(file) || QFileInfo(file).isSymLink())
            continue;
        const QString built = file.chopped(image.size());
        const QFileInfo mark(built + u'/' + QLatin1String(DiscoraBuildMark));
        if (mark.isFile() && !mark.isSymLink()) withoutImage << built;
    }
    return withoutImage;
}

// A folder without its mark is whole all the same; it is only never built over again.
void TDVDBuilder::MarkBuilt(const QString& folder) {
    const QString mark = folder + u'/' + QLatin1String(DiscoraBuildMark);
    if (const int error = win::ReplaceFileContents(LocalPath(mark), kBuildMarkText))
        WriteLog(QStringLiteral("The DVD folder [%1] cannot be marked as built here: %2")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(error))),
                 llWarning);
}

HRESULT TDVDBuilder::Author(const QString& mpegFile, const QString& folder) {
    WriteLog(QStringLiteral("Build DVD Folder: [%1] -> [%2]").arg(mpegFile, folder), llInfo);
    const Bstr file(Utf16(mpegFile));
    ComPtr<IDVDTitle> title;
    Check("add title", m_helper->AddTitle(file.Get(), title.Put()));
    const Bstr built(Utf16(folder));
    // Returned without Check: a stopped or failed build is an outcome for Build to handle, while a
    // title that cannot be added throws.
    return m_helper->Build(built.Get());
}

// A stopped build leaves nothing; a failed one keeps what tells why for the user, under the
// folder's own name.
HRESULT TDVDBuilder::Unbuilt(const QString& temporary, const QString& target, HRESULT result) {
    // Read once, so that a stop arriving meanwhile cannot have some records removed, others
    // renamed, and a result that fits neither.
    const bool stopped = m_stopping.load();
    // Cutting the temporary path's length off a record leaves its suffix, which is then put after
    // the target's path. QFile::rename does not overwrite, so this relies on Build having removed
    // the target's old records first.
    for (const QString& record : RecordsOf(temporary)) {
        if (stopped)
            QFile::remove(record);
        else
            QFile::rename(record, target + record.mid(temporary.size()));
    }
    return stopped ? E_ABORT : result;
}

void TDVDBuilder::StopBuild() {
    // Only a request: it takes effect at the helper's next Progress call, or when Author returns.
    m_stopping.store(true);
}

QStringList TDVDBuilder::RecordsOf(const QString& folder) {
    QStringList records;
    // Without this, an empty folder would make the bare suffixes look like files in the current
    // directory.
    if (folder.isEmpty()) return records;
    for (const char* suffix : {DVD_BUILD_LOG_SUFFIX, DVD_BUILD_INSTRUCTIONS_SUFFIX})
        if (QFileInfo(folder + QLatin1String(suffix)).isFile())
            records << folder + QLatin1String(suffix);
    return records;
}

// Looks at the disk on each call. After a failed build it finds the records Unbuilt moved beside
// the target.
QStringList TDVDBuilder::BuildRecords() const {
    return RecordsOf(WithoutTrailingSeparators(m_folder));
}

bool TDVDBuilder::CreateImage() {
    // The folder is looked for again because it may have gone since the build.
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir()) return false;
    // Comes before the burner call, whose events may arrive before it returns.
    StartRun();
    return m_burner->CreateImage();
}

bool TDVDBuilder::Burn() {
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir()) return false;
    StartRun();
    return m_burner->Burn();
}

// A code not in the table gives an empty string, and Raise still calls the error handler with it.
QString TDVDBuilder::BurnErrorText(std::int32_t code) {
    struct Text {
        std::int32_t code;
        const char* text;
    };
    static constexpr Text texts[] = {
        {1, "Burn result failure"},
        {2, "Burn result not implemented"},
        {3, "Burn result -> invalid input parameter"},
        {4, "Burn result -> user cancel"},
        {256, "Starburn create object_fail"},
        {257, "Starburn eject tray fail"},
        {258, "Starburn blank disc fail"},
        {259, "Starburn retire disc info fail"},
        {260, "Starburn disc not erasable"},
        {261, "Starburn device not support trackatonce"},
        {262, "Starburn write trackatonce fail"},
        {263, "Starburn create dvdobject fail"},
        {264, "Starburn get discspace fail"},
        {265, "Starburn device notsupport closetray"},
        {266, "Starburn close tray fail"},
        {267, "Sstarburn device notsupport lock"},
        {268, "Starburn getdvdfssize fail"},
        {269, "Starburn notenough space on disc"},
        {270, "Starburn cannot create imagefile"},
        {271, "Starburn retire deviceinfo fail"},
        {272, "Starburn disc not blank"},
        {273, "Starburn disc not support"},
        {274, "Starburn device not ready"},
        {512, "Starburn bd create udf2 fail"},
        {513, "Starburn bd inportdir fail"},
        {514, "Starburn bd create volume fail"},
        {515, "Starburn bd cannot getfssize"},
    };
    for (const Text& text : texts)
        if (text.code == code) return QStringLiteral("BurnError: ") + QLatin1String(text.text);
    return QString();
}

// ---- the burner's events ----

void TDVDBuilder::OnBurnerEvent(std::int32_t event, std::uint32_t user, std::int64_t* total,
                                std::int64_t* done) {
    // Two slots are enough: the branches below exclude one another and add at most one event, and
    // an error adds one more.
    TPendingEvent events[2];
    int count = 0;
    if (event == DiscoraEventErase) {
        events[count++] = {beErasing};
    } else if (event == DiscoraEventStart && user == kBurnUserBurn) {
        events[count++] = {beBurnStart};
    } else if (event == DiscoraEventEnd && user == kBurnUserBurn) {
        events[count++] = {beBurnFinished};
    } else if (event == DiscoraEventProgress && user == kBurnUserImage) {
        // The image event also carries the low byte of the total: 700 gives 700 & 0xFF = 188.
        events[count++] = {beImageProgress, Percent(total, done),
                           total ? static_cast<std::int32_t>(*total & 0xFF) : 0};
    } else if (event == DiscoraEventProgress && user == kBurnUserBurn) {
        events[count++] = {beBurnProgress, Percent(total, done)};
    }
    // The result is read as the event comes: a failure of an earlier call has been cleared by
    // the call now running, and a run reports one failure at most. A failure that comes with the
    // burn's end is raised before it, so the end is heard as the end of a failed burn.
    const std::int32_t result = m_burner->LastResult.load();
    // The exchange stands last so that the flag is set only when there is a failure and a handler
    // to hear it. Being atomic, it lets just one of several threads report.
    if (result != 0 && OnBurnError && !m_errorReported.exchange(true)) {
        const bool ended = count == 1 && events[0].kind == beBurnFinished;
        events[count++] = {beBurnError, result};
        if (ended) std::swap(events[0], events[1]);
    }
    if (!IsMainThread()) {
        for (int i = 0; i < count; ++i) Deliver(events[i]);
        return;
    }
    for (int i = 0; i < count; ++i)
        if (!Raise(events[i])) return;  // a handler freed the builder
}

void TDVDBuilder::Deliver(const TPendingEvent& event) {
    // The value fills the low half and extra the high half, which needs a 64-bit LPARAM. Going
    // through uint32 stops a negative value's sign bits from overwriting extra: value -1 with
    // extra 0 packs as 0x00000000FFFFFFFF, and WndProc reads -1 again.
    const LPARAM values = static_cast<LPARAM>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(event.extra)) << 32) |
        static_cast<std::uint32_t>(event.value));
    PostMessage(m_window, WM_DVDBUILDEREVENT, static_cast<WPARAM>(event.kind), values);
}

void TDVDBuilder::WndProc(TMessage& message) {
    if (message.Msg != WM_DVDBUILDEREVENT) return;
    const auto values = static_cast<std::uint64_t>(message.LParam);
    // The handler may free the builder, so nothing here may touch a member after Raise.
    Raise({static_cast<TBuilderEvent>(message.WParam), static_cast<std::int32_t>(values),
           static_cast<std::int32_t>(values >> 32)});
}

// Returns false when the handler destroyed the builder; the caller must then leave without using
// any member. The weak pointer is a local copy, so it can still be asked after that.
bool TDVDBuilder::Raise(const TPendingEvent& event) {
    const std::weak_ptr<int> alive = m_alive;
    switch (event.kind) {
        case beErasing:
            if (OnErasing) OnErasing();
            break;
        case beBurnStart:
            if (OnBurnStart) OnBurnStart();
            break;
        case beBurnFinished:
            if (OnBurnFinished) OnBurnFinished();
            break;
        case beImageProgress:
            if (OnImageProgress) OnImageProgress(event.value, event.extra);
            break;
        case beBurnProgress:
            if (OnBurnProgress) OnBurnProgress(event.value);
            break;
        case beBurnError:
            if (OnBurnError) OnBurnError(BurnErrorText(event.value));
            break;
    }
    return !alive.expired();
}

// ---- IDVDBuildCallback ----

HRESULT TDVDBuilder::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_IUnknown) || IsSameGuid(iid, IID_IDVDBuildCallback)) {
        *out = static_cast<IDVDBuildCallback*>(this);
        // No reference is added, since the builder's lifetime is not counted.
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The constant stands for no count: the builder belongs to its C++ owner, and a Release by the
// helper never deletes it.
ULONG TDVDBuilder::AddRef() {
    return static_cast<ULONG>(-1);
}

ULONG TDVDBuilder::Release() {
    return static_cast<ULONG>(-1);
}

// A build asked to stop (by a handler of this progress, too) is stopped by the answer E_ABORT.
HRESULT TDVDBuilder::Progress(INT kind, INT done, INT total, INT extra) {
    // The handler runs inside the helper's call, before the flag is read, so its stop is answered
    // at once. Other kinds skip the handler but still get the abort.
    if (kind == DVD_CALLBACK_BUILD && OnBuildProgress) OnBuildProgress(done, total, extra);
    return m_stopping.load() ? E_ABORT : S_OK;
}

HRESULT TDVDBuilder::Finished(INT kind, INT value) {
    // The value is only passed on; it does not change what Build returns.
    if (kind == DVD_CALLBACK_BUILD && OnBuildFinished) OnBuildFinished(value);
    return S_OK;
}
