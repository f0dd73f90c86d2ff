// The files an open project reads, for telling whether an output would be written over one of
// them: the project's own file, as the caller names it, and the media file of every clip on the
// timeline's tracks (the items' photos and videos, their sound, the music, the theme's pictures
// and sounds). Captions and colours read no file.
#include "HubrixObj.h"
#include "enginor/ClipFile.h"
#include "win/codepage.h"
#include "win/filecause.h"
#include "win/guard.h"

namespace {

bool IsSameFile(const std::string& output, const std::u16string& input) {
    return !input.empty() && win::IsSameFile(output, win::Utf16ToUtf8(input));
}

}  // namespace

HRESULT CHubrixObj::FindInputFile(LPCWSTR projectFile, LPCWSTR output, BSTR* file) {
    if (!output || !file) return E_FAIL;
    *file = nullptr;
    return win::GuardedCall([&] {
        const std::string written = win::Utf16ToUtf8(output);
        const auto found = [file](const std::u16string& input) {
            *file = SysAllocStringLen(input.data(), static_cast<UINT>(input.size()));
            return *file ? S_OK : E_OUTOFMEMORY;
        };
        if (projectFile && IsSameFile(written, projectFile)) return found(projectFile);
        for (const ComPtr<ITrack>& track : m_project.tracks) {
            INT count = 0;
            track->GetClipCount(&count);
            for (INT index = 0; index < count; ++index) {
                ComPtr<IClip> clip;
                if (FAILED(track->GetClip(index, clip.Put())) || !clip) continue;
                if (const std::u16string input = ClipMediaFile(clip.Get());
                    IsSameFile(written, input))
                    return found(input);
            }
        }
        return S_FALSE;
    });
}
