// Base64 of 8-bit text (the standard alphabet, no line breaks), used for proxy credentials.
#pragma once

#include <string>
#include <string_view>

// Each byte of `text` is one 8-bit character. A last group of one byte ends in "==", of two in
// "="; `omitPadding` drops them.
std::string EncodeBase64(std::string_view text, bool omitPadding = false);
