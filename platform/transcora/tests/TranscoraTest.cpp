// The encoder set-up: this machine's FFmpeg has every encoder, and a machine that lacks some is
// told which.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "EncoderCheck.h"
#include "testsupport/ScratchFolder.h"
#include "transcora/Transcora.h"

// Depends on the machine: it passes only where libavcodec offers all the encoders.
TEST(Transcora, TheInstalledFfmpegHasEveryEncoder) {
    EXPECT_EQ(FCInitPlugins(), 1);
}

TEST(Transcora, EachMissingEncoderIsTracedAndTheCheckFails) {
    testsupport::ScratchFolder scratch;
    // Set before the check so its trace lines land in the scratch file read below.
    setenv("QUELLARY_TRACE", (scratch / "trace.txt").c_str(), 1);
    std::vector<std::string> asked;
    // Plays a machine lacking two encoders and records each question.
    const bool complete = CheckEncoders([&](const char* encoder) {
        asked.emplace_back(encoder);
        return std::string(encoder) != "libx264" && std::string(encoder) != "wmav2";
    });
    EXPECT_FALSE(complete);
    // Twelve questions despite the refusal of libx264 show that a miss does not end the loop.
    EXPECT_EQ(asked.size(), 12u) << "every encoder of the codes, each once";

    std::ifstream trace(scratch / "trace.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);) lines.push_back(line);
    // One line per refused encoder, in the order asked.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("The encoder libx264 is not installed"), std::string::npos);
    EXPECT_NE(lines[1].find("The encoder wmav2 is not installed"), std::string::npos);

    EXPECT_TRUE(CheckEncoders([](const char*) { return true; }));
}
