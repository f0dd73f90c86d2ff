// Text conversion through iconv, with the substitution rules the libraries rely on: undecodable
// bytes become U+FFFD, unencodable characters become '?' and set the loss flag.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "win/codepage.h"

namespace win {
namespace {

constexpr const char* kUtf16 = "UTF-16LE";  // char16_t in memory on this little-endian platform
constexpr char16_t kReplacementCharacter = 0xFFFD;

// Opening a conversion loads and sets up its tables, which costs far more than converting a
// file's text. Descriptors are kept open once used and handed to one converter at a time; a
// thread that finds none free for the pair of encodings opens another. At most kMostKept stay
// open; a descriptor given back beyond that is closed.
class DescriptorPool {
public:
    iconv_t Take(std::string_view to, std::string_view from) {
        {
            std::lock_guard hold(m_lock);
            for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
                if (kept->to != to || kept->from != from) continue;
                const iconv_t cd = kept->cd;
                m_kept.erase(kept);
                iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
                return cd;
            }
        }
        return iconv_open(std::string(to).c_str(), std::string(from).c_str());
    }

    void Give(std::string_view to, std::string_view from, iconv_t cd) {
        {
            std::lock_guard hold(m_lock);
            if (m_kept.size() < kMostKept) {
                m_kept.push_back({std::string(to), std::string(from), cd});
                return;
            }
        }
        iconv_close(cd);
    }

private:
    static constexpr std::size_t kMostKept = 16;

    struct Kept {
        std::string to;
        std::string from;
        iconv_t cd;
    };

    std::mutex m_lock;
    std::vector<Kept> m_kept;
};

// Never destroyed: converters may run while other objects are destroyed at exit.
DescriptorPool& Descriptors() {
    static DescriptorPool& pool = *new DescriptorPool;
    return pool;
}

class Converter {
public:
    Converter(std::string_view to, std::string_view from)
        : m_to(to), m_from(from), m_cd(Descriptors().Take(to, from)) {}
    ~Converter() {
        if (IsOpen()) Descriptors().Give(m_to, m_from, m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `input` and appends to `output`. On an input unit that cannot be converted,
    // `onBadInput` is given the remaining input and answers how many bytes to skip, after
    // appending its substitute to `output`.
    template <class Output, class OnBadInput>
    void Run(std::string_view input, Output& output, OnBadInput onBadInput) {
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char chunk[4096];
        while (inLeft > 0) {
            char* out = chunk;
            std::size_t outLeft = sizeof chunk;
            const std::size_t rc = iconv(m_cd, &in, &inLeft, &out, &outLeft);
            Append(output, chunk, static_cast<std::size_t>(out - chunk));
            if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            const std::size_t skip = onBadInput(std::string_view(in, inLeft), output);
            in += skip;
            inLeft -= skip;
        }
        char* out = chunk;
        std::size_t outLeft = sizeof chunk;
        iconv(m_cd, nullptr, nullptr, &out, &outLeft);  // flush any shift state
        Append(output, chunk, static_cast<std::size_t>(out - chunk));
    }

private:
    static void Append(std::string& output, const char* bytes, std::size_t count) {
        output.append(bytes, count);
    }
    static void Append(std::u16string& output, const char* bytes, std::size_t count) {
        const std::size_t units = count / sizeof(char16_t);
        const std::size_t start = output.size();
        output.resize(start + units);
        std::memcpy(output.data() + start, bytes, units * sizeof(char16_t));
    }

    std::string_view m_to;
    std::string_view m_from;
    iconv_t m_cd;
};

std::string_view AsBytes(std::u16string_view text) {
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

}  // namespace

bool DecodeText(std::string_view encoding, std::string_view bytes, std::u16string& text) {
    text.clear();
    Converter converter(kUtf16, encoding);
    if (!converter.IsOpen()) return false;
    text.reserve(bytes.size());
    converter.Run(bytes, text, [](std::string_view, std::u16string& out) -> std::size_t {
        out.push_back(kReplacementCharacter);
        return 1;
    });
    return true;
}

bool EncodeText(std::string_view encoding, std::u16string_view text, std::string& bytes,
                bool* lossy) {
    bytes.clear();
    if (lossy) *lossy = false;
    Converter converter(encoding, kUtf16);
    if (!converter.IsOpen()) return false;
    bytes.reserve(text.size());
    bool lost = false;
    converter.Run(AsBytes(text), bytes, [&lost](std::string_view rest, std::string& out) {
        lost = true;
        out.push_back('?');
        char16_t units[2] = {0, 0};
        std::memcpy(units, rest.data(), std::min(rest.size(), sizeof units));
        const bool pair =
            rest.size() >= sizeof units && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]);
        return std::min(rest.size(), (pair ? 2 : 1) * sizeof(char16_t));
    });
    if (lossy) *lossy = lost;
    return true;
}

std::u16string AnsiToUtf16(std::string_view bytes) {
    std::u16string text;
    DecodeText(kAnsiCodePage, bytes, text);
    return text;
}

std::string Utf16ToAnsi(std::u16string_view text, bool* lossy) {
    std::string bytes;
    EncodeText(kAnsiCodePage, text, bytes, lossy);
    return bytes;
}

}  // namespace win
