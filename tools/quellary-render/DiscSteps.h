// The disc part of a DVD output, as the conversion progress window drives it: the DVD builder
// turns the converted MPEG file into a DVD folder, the disc burner writes that folder into an
// ISO image and burns it onto the chosen drive. Every builder event is printed as
// "event NAME ARGS" and every question of the burner as "ask KEY -> ANSWER", answered as the
// command line says: Yes to the erase questions when erasing is allowed, else Cancel or No.
//
// The burner (JQBurner) is set up by the caller (drive, folder, label, image file, required
// size); this object makes itself the burner's owner window and prompt, and makes the builder,
// which becomes the burner's progress receiver. Main thread; the burn's events arrive through
// the Qt event loop.
#pragma once

#include <QString>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "output/Burner.h"
#include "output/DVDBuilder.h"

namespace quellaryrender {

class DiscSteps : public TObject {
public:
    // Raises EDVDBuilderError when the DVD helper cannot be made.
    DiscSteps(std::FILE* out, bool allowErase);
    ~DiscSteps() override;
    DiscSteps(const DiscSteps&) = delete;
    DiscSteps& operator=(const DiscSteps&) = delete;

    // The drive the burner burns on: a listed writable drive "X:", else false.
    static bool ChooseDrive(const QString& drive);
    // The burner's disc check before the conversion (CheckDisc(true)): empty when the disc may be
    // burned, else why not.
    static std::string CheckDisc();

    // Builds the burner's Folder from the MPEG file with the TV standard (0 NTSC, 1 PAL) and, when
    // that succeeded, deletes the MPEG file. Empty on success, else why it failed, naming the
    // files dvdauthor left beside the folder to tell why.
    std::string Build(const QString& mpegFile, int tvStandard);
    // Writes the burner's Folder into its ImageFile.
    std::string CreateImage();
    // Burns the burner's Folder and waits for the end of the burn; `interrupted` stops waiting
    // (the burn is cancelled when the burner goes).
    std::string Burn(const volatile std::sig_atomic_t& interrupted);

private:
    void Print(const QString& line);
    TBurnPromptAnswer Answer(const QString& key, TBurnPromptButtons buttons);
    void WndProc(TMessage& message);
    bool BuilderHasFolder() const { return !m_builder->DVDFolder().isEmpty(); }

    void BuildProgress(std::int32_t done, std::int32_t total, std::int32_t extra);
    void BuildFinished(std::int32_t value);
    void ImageProgress(std::int32_t percent, std::int32_t totalLowByte);
    void Erasing();
    void BurnStart();
    void BurnProgress(std::int32_t percent);
    void BurnFinished();
    void BurnError(const QString& text);

    std::FILE* m_out;
    bool m_allowErase;
    std::unique_ptr<TDVDBuilder> m_builder;
    HWND m_window = nullptr;
    bool m_burnFinished = false;
    bool m_burnFailed = false;
    QString m_burnError;
};

}  // namespace quellaryrender
