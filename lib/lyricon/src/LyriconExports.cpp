// The library's one export: a new subtitle object for a path, its format chosen by the extension.
#include <string>

#include "SrtFile.h"
#include "SsaFile.h"
#include "lyricon/SubTitleDemux.h"
#include "win/guard.h"

namespace {

// The text after the last '.', or the whole path without one, with ASCII letters lower-cased.
std::u16string LowerCaseExtension(std::u16string_view path) {
    const std::size_t dot = path.rfind(u'.');
    std::u16string extension(dot == std::u16string_view::npos ? path : path.substr(dot + 1));
    for (char16_t& unit : extension) {
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
    return extension;
}

CBaseDemux* NewSubtitleObject(std::u16string path) {
    const std::u16string extension = LowerCaseExtension(path);
    if (extension == u"srt") return new CSrtFile(std::move(path));
    if (extension == u"ssa" || extension == u"ass") return new CSsaFile(std::move(path));
    return nullptr;
}

}  // namespace

extern "C" HRESULT CreateSubTitleDemuxInstance(const WCHAR* path, void** out) {
    if (!path || !out) return E_FAIL;
    *out = nullptr;
    // The object is made with a throwing new: running out of memory answers E_OUTOFMEMORY.
    return win::GuardedCall([&] {
        CBaseDemux* object = NewSubtitleObject(path);
        if (!object) return E_FAIL;
        const HRESULT result = object->QueryInterface(IID_ISubTitleDemux, out);
        if (FAILED(result)) delete object;
        return result;
    });
}
