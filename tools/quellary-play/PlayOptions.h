// quellary-play's command line, read and checked whole before anything plays: every option, every
// number and every file the run will read or write. A refused command line gives one line naming
// the file or option and the cause.
//
//   quellary-play [--audio null|auto] [--size WxH] [--seek S] [--frames N | --seconds S]
//                 [--shot OUT.png] [--log FILE] FILE|PROJECT.vxp
//   quellary-play ... --theme DIR --photos FILE...           (a theme filled with the photos)
//   quellary-play --transition ID A B [--size WxH] [--duration S] [--fps F] [--seek S]
//                 [--shot OUT.png] [--log FILE]
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ProjectSource.h"

namespace quellaryplay {

enum class PlayMode { File, Project, Theme, Transition };

// --audio: the environment's choice (QUELLARY_AUDIO) unless given.
enum class AudioChoice { Environment, Null, Auto };

struct PlayOptions {
    PlayMode mode = PlayMode::File;
    std::filesystem::path input;  // the media file or the project file
    quellaryrender::ThemeProject theme;
    AudioChoice audio = AudioChoice::Environment;
    int width = 0;  // the view's size; 0 until set, then the mode's default
    int height = 0;
    std::optional<double> seek;
    int frames = 0;        // 0: not limited by a frame count
    double seconds = 0.0;  // 0: not limited by a time
    std::filesystem::path shot;
    std::filesystem::path log;
    // --transition ID A B
    int transitionId = 0;
    std::filesystem::path pictureA;
    std::filesystem::path pictureB;
    double duration = 2.0;
    int fps = 20;
};

// Default view sizes: the player's, and the transition preview's window.
inline constexpr int kPlayWidth = 640;
inline constexpr int kPlayHeight = 360;
inline constexpr int kTransitionWidth = 400;
inline constexpr int kTransitionHeight = 300;

// The options of `words` (the arguments after the program's name), or none with `error` set to
// the one line that says why (without the program's name).
std::optional<PlayOptions> ParsePlayOptions(const std::vector<std::string>& words,
                                            std::string& error);

}  // namespace quellaryplay
