// Picture files for memory tests: a PNG that decodes to a gigabyte from a megabyte, written
// without a picture library.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// A width x height 8-bit RGBA PNG of transparent black (every byte of its rows 0): its data is
// one block of deflate's fixed codes, a literal 0 and then copies of 258 bytes from 1 byte back,
// so that a gigabyte of pixels is written at once into a few megabytes.
std::string TransparentPng(std::uint32_t width, std::uint32_t height);

}  // namespace testsupport
