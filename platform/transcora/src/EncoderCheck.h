// The encoder check behind FCInitPlugins, with the question "is this encoder installed" passed
// in, so the tests can play a machine that lacks some.
#pragma once

#include <functional>

// Traces each encoder of the converter's codes that `installed` denies; true when none is
// missing.
bool CheckEncoders(const std::function<bool(const char* encoder)>& installed);

// FFmpeg's answer: whether libavcodec has an encoder of that name.
bool IsEncoderInstalled(const char* encoder);
