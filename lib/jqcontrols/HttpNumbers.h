// Decimal numbers in protocol text, read strictly in the C locale.
#pragma once

#include <charconv>
#include <string_view>

// The whole of `text` as a decimal integer (an optional "+" or "-" first), else `fallback`.
inline int DecimalOr(std::string_view text, int fallback) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value
                                                                                     : fallback;
}
