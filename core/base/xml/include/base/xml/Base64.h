// Base64 with the standard alphabet and "=" padding, as the libraries' XML files store binary
// data: CR LF after every 80 characters of output; CR and LF are skipped on input.
#pragma once

#include <cstddef>

#include "win/comlite.h"

// With `out` null: the characters to reserve for `count` bytes (enough for the text, its line
// breaks and a terminator). With `out`: writes the text and a terminating zero and returns the
// characters written without it. `out` must hold at least what the first form answered.
INT Base64Encode(INT count, const BYTE* bytes, WCHAR* out);

// Bytes that decoding `length` characters can give, plus the terminating zero byte.
std::size_t Base64DecodedCapacity(INT length);

// Decodes the first `length` characters of `text` (nothing past them is read) into `out` of
// `capacity` bytes and terminates the output with a zero byte. Four characters give three bytes,
// one when the third is "=", two when the fourth is; characters outside the alphabet count as 0;
// a last group of two or three characters gives one or two bytes. Output that does not fit the
// capacity (less one for the terminator) is dropped. Returns the bytes written, without the zero.
INT Base64Decode(BYTE* out, std::size_t capacity, const WCHAR* text, INT length);
