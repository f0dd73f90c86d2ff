// The output the renderer makes, chosen as the output page chooses it: a Local Files or device
// profile from the catalogues beside the program (with the current language's texts), or a DVD,
// then the HD or Standard choice, the DVD quality and disc, all held in one TOutputParams that
// fills the encoder record and answers the size estimates. Needs the Qt application object.
#pragma once

#include <QString>
#include <cstdio>
#include <string>

#include "output/OutputParams.h"
#include "output/ProfileCatalogue.h"

namespace quellaryrender {

// One chooser's catalogue (categories and profiles), read from the program folder.
class ProfileCatalogue : public IProfileOwner {
public:
    ProfileCatalogue(const QString& categoryFile, const QString& profileFile);

    TProfileCategoryList* CategoryList() override { return &m_categories; }
    TProfileItemList* ProfileList() override { return &m_profiles; }
    TProfileItemList* CustomList() override { return &m_custom; }
    QStringList FourCCFilter() override { return {}; }
    bool ShowCategory() override { return true; }
    TProfileCategory* ShownCategory() override { return nullptr; }
    void LayoutAgain() override {}

    const TProfileItemList& Profiles() const { return m_profiles; }

private:
    TProfileCategoryList m_categories{this};
    TProfileItemList m_profiles{this};
    TProfileItemList m_custom{this};
};

// The choices of the command line, as the page's controls hold them.
struct OutputOptions {
    std::string profile;  // a Local Files Format without its dot or profile id, or dvd-ntsc|dvd-pal
    std::string device;   // a device profile id
    std::string outputFile;  // names the Local Files profile by its extension when none is given
    int quality = vqHD;      // HD or Standard of the file or device choice
    int dvdQuality = 0;      // 0 high, 1 medium, 2 low
    int disc = 0;            // 0 D5, 1 D9
};

class OutputChoice {
public:
    // Loads both catalogues from `programFolder` (with its final '/').
    explicit OutputChoice(const QString& programFolder);

    // Chooses the output; empty on success, else what is wrong with the options.
    std::string Choose(const OutputOptions& options);

    // One line per profile: "file|device ID FORMAT CONTAINER/VIDEO/AUDIO "NAME"".
    void ListProfiles(std::FILE* out) const;
    // The page's numbers for a project of `seconds`: the estimate, the space needed, the size
    // label and, for DVD, the gauge and the capacity label.
    void PrintEstimate(std::FILE* out, double seconds);

    bool IsDVD() const { return m_params.OutputType == otDVD; }
    TOutputParams& Params() { return m_params; }

private:
    const TProfileItem* FindFileProfile(const std::string& name) const;

    ProfileCatalogue m_files;
    ProfileCatalogue m_devices;
    TOutputParams m_params;
};

// The display form of a four-character code: trimmed, "-" for none.
QString CodeText(std::uint32_t code);

}  // namespace quellaryrender
