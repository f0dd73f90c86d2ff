/*
 * Encodes text as base64 by packing three bytes at a time into a 24-bit group and reading it back
 * as four 6-bit indexes.
 */
#include "jqcontrols/Base64.h"

std::string EncodeBase64(std::string_view text, bool omitPadding) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((text.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < text.size(); at += 3) {
        const std::size_t bytes = text.size() - at < 3 ? text.size() - at : 3;
        unsigned group = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            group = group << 8 | (i < bytes ? static_cast<unsigned char>(text[at + i]) : 0u);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            // A group of n bytes yields n + 1 characters: "M" gives "TQ", then "==" unless padding
            // is omitted.
            if (i <= bytes) {
                encoded += kAlphabet[(group >> (18 - 6 * i)) & 0x3f];
            } else if (!omitPadding) {
                encoded += '=';
            }
        }
    }
    return encoded;
}
