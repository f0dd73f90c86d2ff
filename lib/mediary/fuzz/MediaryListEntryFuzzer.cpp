// Fuzzes the reading of media-list entries: the entry text handed to a media-file resource
// (ISerialize::Load, as the manager does for each ResourceItem of its list file; and as it does for
// a list read for a change, with the thumbnails decoded when first used) and, on its own, the
// MediaInfo element. An entry that loads is written back (ISerialize::Save): as it was read, and
// written anew once it is changed. Every "@FILE@" in the input is replaced by the path of an
// existing file, so entries get past the check that their file is still there.
//
// Build: scripts/fuzz-build. Seed corpus: the entries of a list made by mediary-tool, with their
// file paths replaced:
//   build/Quellary/mediary-tool add /tmp/seed/AVFileResource.xml photo.jpg clip.mp4 song.wav
//   mkdir -p build-fuzz/corpus/entry && cd build-fuzz/corpus/entry
//   csplit -z -f entry /tmp/seed/AVFileResource.xml '/<ResourceItem>/' '{*}'
//   sed -i 's|<FilePath>[^<]*</FilePath>|<FilePath>@FILE@</FilePath>|' entry*
// Run: build-fuzz/fuzz/MediaryListEntryFuzzer -max_total_time=300 build-fuzz/corpus/entry
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AVFileResourceObj.h"
#include "MediaInfoXml.h"
#include "TemporaryFile.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "win/codepage.h"

namespace {

// Saves the entry as it was read, then changed, when it is written anew.
void SaveAndChange(const ComPtr<CAVFileResourceObj>& resource) {
    Bstr saved;
    resource->Save(saved.Put(), 0);
    resource->SetDecMod(resource->GetDecMod() ^ 1);
    resource->Save(saved.Put(), 0);
}

const std::string& ExistingPath() {
    static const TemporaryFile file("/tmp/mediary-entry-fuzz", "media");
    return file.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = text.find("@FILE@"); at != std::string::npos;
         at = text.find("@FILE@", at + 1))
        text.replace(at, 6, ExistingPath());
    const std::u16string wide = win::Utf8ToUtf16(text);

    StoredMediaInfo stored;
    if (SUCCEEDED(ReadMediaInfoElement(wide, stored))) stored.Linked();

    const ComPtr<CAVFileResourceObj> resource(new CAVFileResourceObj);
    if (SUCCEEDED(resource->Load(const_cast<char16_t*>(wide.c_str()), 0))) SaveAndChange(resource);
    // Read for a change, its thumbnails decoded when first used: once by the change's writing
    // alone, once asked for first.
    for (const bool askFirst : {false, true}) {
        const ComPtr<CAVFileResourceObj> deferred(new CAVFileResourceObj);
        if (FAILED(deferred->InitByXMLNode(wide, CAVFileResourceObj::ThumbnailReading::WhenUsed)))
            continue;
        if (askFirst) {
            ComPtr<IThumbnail> thumbnail;
            deferred->GetThumbnail(thumbnail.Put());
            deferred->GetClipThumbnail(thumbnail.Put());
        }
        SaveAndChange(deferred);
    }
    return 0;
}
