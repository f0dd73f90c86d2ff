/*
 * Turns the command line's choices into a filled TOutputParams, using two catalogues loaded in the
 * constructor, one for files and one for devices. Choose settles on a device, a DVD or a file
 * profile and then fills the encoder record; PrintEstimate reads its numbers from the same
 * parameters, so it belongs after a successful Choose. ListProfiles needs the catalogues alone.
 * Profiles can be named by id or by format, and the helpers here decide which of the two a text
 * is.
 */
#include "OutputChoice.h"

#include <charconv>

namespace quellaryrender {
namespace {

// A profile's Format without its leading dot, as the command line names it.
QString FormatName(const TProfileItem& item) {
    // For example ".mkv" becomes "mkv"; a Format without a dot is returned as it is.
    return item.Format.startsWith(QLatin1Char('.')) ? item.Format.mid(1) : item.Format;
}

// A whole decimal number, or -1.
std::int32_t IdOf(const std::string& text) {
    std::int32_t id = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text has to be used up: "12" gives 12, while "3gp" parses as 3 but stops at the
    // "g" and gives -1, so it can still be looked up as a format name. Zero, negative and
    // overflowing numbers give -1 too.
    return error == std::errc() && end == text.data() + text.size() && id > 0 ? id : -1;
}

std::string ExtensionOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "out.d/movie" has no extension,
    // "out.d/movie.mkv" has "mkv". A path ending in a dot also gives an empty text.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

void ListCatalogue(std::FILE* out, const char* kind, const TProfileItemList& profiles) {
    for (auto walk = profiles.GetEnumerator(); walk.MoveNext();) {
        const TProfileItem& item = *walk.Current();
        // The texts go in through a single arg call, which replaces them in one pass, so a "%1"
        // inside a profile's name is not taken for a placeholder.
        const QString line =
            QStringLiteral("%1 %2 %3 %4/%5/%6 \"%7\"")
                .arg(QLatin1String(kind))
                .arg(item.EffectiveId())
                .arg(FormatName(item), CodeText(item.FourCC), CodeText(item.VideoEncoder),
                     CodeText(item.AudioEncoder), item.name);
        std::fprintf(out, "%s\n", line.toUtf8().constData());
    }
}

}  // namespace

QString CodeText(std::uint32_t code) {
    // Zero is caught before the conversion, as it would not give printable characters; trimming
    // drops the padding of codes shorter than four letters.
    return code == 0 ? QStringLiteral("-") : FourCCToStr(code).trimmed();
}

ProfileCatalogue::ProfileCatalogue(const QString& categoryFile, const QString& profileFile) {
    m_categories.LoadFromFile(categoryFile, true);
    m_profiles.LoadFromFile(profileFile, true);
}

OutputChoice::OutputChoice(const QString& programFolder)
    : m_files(programFolder + QStringLiteral("profile.dat"),
              programFolder + QStringLiteral("format.dat")),
      m_devices(programFolder + QStringLiteral("Deviceprofile.dat"),
                programFolder + QStringLiteral("Deviceformat.dat")) {
    m_params.InitEncParams();
}

const TProfileItem* OutputChoice::FindFileProfile(const std::string& name) const {
    const TProfileItemList& profiles = m_files.Profiles();
    // A text that is a positive number is looked up as an id only; if no profile has that id the
    // answer is null, with no second try as a format name.
    if (const std::int32_t id = IdOf(name); id > 0) return profiles.FindById(id);
    const QString wanted = QString::fromStdString(name);
    // Several profiles may share a format; the first one in catalogue order wins.
    for (auto walk = profiles.GetEnumerator(); walk.MoveNext();)
        if (FormatName(*walk.Current()).compare(wanted, Qt::CaseInsensitive) == 0)
            return walk.Current();
    return nullptr;
}

// The options are tried in a fixed order: a device beats a profile, and a profile beats the output
// file's extension. A refusal returns before FillEncParams, with the quality and disc fields
// already set, so the parameters are usable only after an empty answer.
std::string OutputChoice::Choose(const OutputOptions& options) {
    m_params.FileQuality = m_params.DeviceQuality = options.quality;
    m_params.DVDQuality = options.dvdQuality;
    m_params.DVDType = options.disc;
    if (!options.device.empty()) {
        const std::int32_t id = IdOf(options.device);
        m_params.DeviceProfile = id > 0 ? m_devices.Profiles().FindById(id) : nullptr;
        if (!m_params.DeviceProfile)
            return "no device profile " + options.device + " (see --list-profiles)";
        m_params.OutputType = otDevice;
    } else if (options.profile == "dvd-ntsc" || options.profile == "dvd-pal") {
        m_params.OutputType = otDVD;
        m_params.TVStandard = options.profile == "dvd-pal" ? 1 : 0;
    } else if (!options.profile.empty()) {
        m_params.FileProfile = FindFileProfile(options.profile);
        if (!m_params.FileProfile)
            return "no profile " + options.profile + " (see --list-profiles)";
        m_params.OutputType = otFile;
    } else if (options.outputFile.empty()) {
        return "no output to tell the profile by: give --profile NAME|ID|dvd-ntsc|dvd-pal or "
               "--device ID";
    } else {
        const std::string extension = ExtensionOf(options.outputFile);
        // An empty extension is not looked up, because it would match a profile whose Format is
        // empty.
        m_params.FileProfile = extension.empty() ? nullptr : FindFileProfile(extension);
        if (!m_params.FileProfile)
            return "no profile for " + options.outputFile + " (use --profile)";
        m_params.OutputType = otFile;
    }
    m_params.ActiveTab = m_params.OutputType;
    // Has to come last, since it fills the encoder record from the fields set above.
    m_params.FillEncParams();
    return {};
}

void OutputChoice::ListProfiles(std::FILE* out) const {
    ListCatalogue(out, "file", m_files.Profiles());
    ListCatalogue(out, "device", m_devices.Profiles());
}

void OutputChoice::PrintEstimate(std::FILE* out, double seconds) {
    std::fprintf(out, "estimate %lld\nneed %lld\nlabel %s\n",
                 static_cast<long long>(m_params.EstimateSize(seconds)),
                 static_cast<long long>(m_params.NeededSpace(seconds)),
                 m_params.SizeText(seconds).toUtf8().constData());
    // The gauge and the capacity are printed for a DVD only, so a reader of this output cannot
    // count on five lines.
    if (!IsDVD()) return;
    std::fprintf(out, "gauge %lld\ncapacity %s\n",
                 static_cast<long long>(m_params.GaugeMegabytes(seconds)),
                 m_params.CapacityText(seconds).toUtf8().constData());
}

}  // namespace quellaryrender
