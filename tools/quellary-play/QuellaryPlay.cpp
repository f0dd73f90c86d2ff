// quellary-play: plays a media file, a project or a theme filled with photos in the program's
// preview player frame, or a transition in Morphis's preview, headless (QT_QPA_PLATFORM=offscreen)
// or on an X server such as Xvfb, from the program folder; logs what the player did, writes the
// picture it ends on and prints one summary line (PlayOptions.h for the command line,
// PlayRecord.h for the log and the summary).
//
// The command line is checked whole before anything runs. Bad input of any kind, there or later
// (a file that is no media, a project that does not open, a frame that cannot be saved), ends the
// run with one line naming the file and the cause on standard error and exit status 1.
//
// --seek alone shows that frame without playing; with --frames or --seconds play starts there.
// --audio null plays against the wall clock (QUELLARY_AUDIO=null), auto tries the sound device;
// without it the environment's QUELLARY_AUDIO holds.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

#include "PlayOptions.h"
#include "PlayRecord.h"
#include "PlaySession.h"
#include "kqcontrols/WindowedProgram.h"

namespace {

constexpr int kFailed = 1;
constexpr TWindowedProgram kProgram{
    "quellary-play",
    "usage: quellary-play [--audio null|auto] [--size WxH] [--seek S] [--frames N | --seconds S]\n"
    "                     [--shot OUT.png] [--log FILE] FILE|PROJECT.vxp\n"
    "       quellary-play ... --theme DIR --photos FILE...\n"
    "       quellary-play --transition ID A B [--size WxH] [--duration S] [--fps F] [--seek S]\n"
    "                     [--shot OUT.png] [--log FILE]",
    true};

// Qt's own notes (an offscreen window that cannot be raised, say) would break the one-line
// failures too; only a fatal one is said, as the end of the run.
void QtNote(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) return;
    std::fprintf(stderr, "quellary-play: %s\n", message.toUtf8().constData());
    std::abort();
}

int Fail(const std::string& line) {
    std::fprintf(stderr, "quellary-play: %s\n", line.c_str());
    return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answered = AnswerBeforeWindows(kProgram, argc, argv)) return *answered;
    std::string error;
    const std::optional<quellaryplay::PlayOptions> options =
        quellaryplay::ParsePlayOptions({argv + 1, argv + argc}, error);
    if (!options) return Fail(error);
    // FFmpeg's own notes would break the one-line failures.
    av_log_set_level(AV_LOG_QUIET);
    qInstallMessageHandler(&QtNote);
    QApplication application(argc, argv);
    quellaryplay::PlayRecord record;
    const bool played = options->mode == quellaryplay::PlayMode::Transition
                            ? quellaryplay::RunTransition(*options, record, error)
                            : quellaryplay::RunPlay(*options, record, error);
    if (!played) return Fail(error);
    if (!options->log.empty() && !record.WriteLog(options->log))
        return Fail(options->log.string() + ": cannot be written");
    std::printf("%s\n", quellaryplay::FormatSummary(record.Summary()).c_str());
    return 0;
}
