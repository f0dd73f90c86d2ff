/*
 * Holds the process-wide effect table and the two caption sub-folders behind static functions.
 * Each access takes the same mutex and hands out copies, so no caller keeps a reference into the
 * shared state. Effects are found by position or by name, and thumbnail paths are built only from
 * text that passes a strict GUID check.
 */
#include "CaptionLibrary.h"

#include <unistd.h>

#include <mutex>

#include "base/com/FixedText.h"
#include "win/codepage.h"

namespace {

struct SharedState {
    // Guards the three members below. It is not recursive, so a function holding it must not call
    // another one that locks.
    std::mutex lock;
    std::vector<CaptionEffectInfo> effects;
    std::u16string titles;
    std::u16string thumbnails;
};

// Never destroyed: an unload hook or a late caller may still reach it.
SharedState& State() {
    static auto* state = new SharedState;
    return *state;
}

bool IsHexDigit(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
           (unit >= u'A' && unit <= u'F');
}

// An 'x' in the shape stands for one hexadecimal digit and every other character must match
// itself, 38 in total. Since neither '/' nor '.' can pass, a path built from the text stays inside
// its folder.
bool IsGuidText(std::u16string_view text) {
    constexpr std::u16string_view kShape = u"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    if (text.size() != kShape.size()) return false;
    for (std::size_t k = 0; k < kShape.size(); ++k) {
        const bool fits = kShape[k] == u'x' ? IsHexDigit(text[k]) : text[k] == kShape[k];
        if (!fits) return false;
    }
    return true;
}

}  // namespace

void CCaptionLibrary::AppendEffects(const std::vector<CaptionEffectInfo>& records) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().effects.insert(State().effects.end(), records.begin(), records.end());
}

void CCaptionLibrary::ClearEffects() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().effects.clear();
}

INT CCaptionLibrary::EffectCount() {
    std::lock_guard<std::mutex> guard(State().lock);
    return static_cast<INT>(State().effects.size());
}

bool CCaptionLibrary::GetEffect(INT index, CaptionEffectInfo& record) {
    std::lock_guard<std::mutex> guard(State().lock);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= State().effects.size()) return false;
    record = State().effects[index];
    return true;
}

bool CCaptionLibrary::FindEffect(std::u16string_view name, CaptionEffectInfo& record) {
    std::lock_guard<std::mutex> guard(State().lock);
    // The table may hold a name more than once; the record appended first wins.
    for (const CaptionEffectInfo& effect : State().effects) {
        if (FixedTextView(effect.Name, kCaptionEffectNameLength) != name) continue;
        record = effect;
        return true;
    }
    return false;
}

void CCaptionLibrary::SetCaptionFolder(const std::u16string& folder) {
    std::lock_guard<std::mutex> guard(State().lock);
    // The folder must come without a trailing '/': "/x/Caption" gives "/x/Caption/Titles/".
    State().titles = folder + u"/Titles/";
    State().thumbnails = folder + u"/Thumbnail/";
}

std::u16string CCaptionLibrary::TitlesFolder() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().titles;
}

std::u16string CCaptionLibrary::ThumbnailFolder() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().thumbnails;
}

std::u16string CCaptionLibrary::ThumbnailFile(std::u16string_view guid) {
    if (!IsGuidText(guid)) return {};
    // Takes no lock here, because ThumbnailFolder locks for itself.
    return ThumbnailFolder() + std::u16string(guid) + u".bmp";
}

bool CCaptionLibrary::FileReadable(const std::u16string& path) {
    std::string bytes;
    return !path.empty() && win::EncodeUtf8(path, bytes) && access(bytes.c_str(), R_OK) == 0;
}
