// The exported FLG functions over FlgDoc, and the view's create function.
#include "framelog/Framelog.h"

#include <new>

#include "FlgDoc.h"
#include "MetaData.h"
#include "base/com/ComPtr.h"
#include "win/guard.h"

extern "C" {

FlgDoc* FLGCreate() {
    // The nothrow form answers null when the allocation fails instead of throwing.
    return new (std::nothrow) FlgDoc;
}

bool FLGFree(FlgDoc* doc) {
    if (!doc) return false;
    delete doc;
    return true;
}

bool FLGSeek(FlgDoc* doc, std::uint32_t frame) {
    // The second argument is the answer for a null document, here and in the functions below.
    return win::GuardedCallOn(doc, false, [frame](FlgDoc& d) { return d.Seek(frame); });
}

std::uint32_t FLGGetFrameIndex(FlgDoc* doc) {
    return win::GuardedCallOn(doc, 0u, [](FlgDoc& d) { return d.currentFrame; });
}

bool FLGForward(FlgDoc* doc) {
    return win::GuardedCallOn(doc, false, [](FlgDoc& d) { return d.Forward(); });
}

FlgRecord* FLGGetFrame(FlgDoc* doc, FlgRecord* record) {
    return win::GuardedCallOn(doc, static_cast<FlgRecord*>(nullptr),
                              [record](FlgDoc& d) { return d.GetFrame(record); });
}

FlgRecord* FLGAddFrame(FlgDoc* doc) {
    return win::GuardedCallOn(doc, static_cast<FlgRecord*>(nullptr),
                              [](FlgDoc& d) { return d.AddFrame(); });
}

FlgRecord* FLGInsertFrame(FlgDoc* doc, FlgRecord* record) {
    return win::GuardedCallOn(doc, static_cast<FlgRecord*>(nullptr),
                              [record](FlgDoc& d) { return d.InsertFrame(record); });
}

bool FLGDeleteFrame(FlgDoc* doc, FlgRecord* record) {
    return win::GuardedCallOn(doc, false, [record](FlgDoc& d) { return d.DeleteFrame(record); });
}

bool FLGSave(FlgDoc* doc, const char16_t* path) {
    // Save takes a std::u16string, which must not be built from a null pointer, so the path is
    // checked first.
    if (!path) return false;
    return win::GuardedCallOn(doc, false, [path](FlgDoc& d) { return d.Save(path); });
}

bool FLGLoad(FlgDoc* doc, const char16_t* path) {
    if (!path) return false;
    return win::GuardedCallOn(doc, false, [path](FlgDoc& d) { return d.Load(path); });
}

FlgHeader* FLGFileHeader(FlgDoc* doc) {
    // Points into the document, so the caller's changes are saved with it, except version and
    // recordCount, which Write sets anew.
    return win::GuardedCallOn(doc, static_cast<FlgHeader*>(nullptr),
                              [](FlgDoc& d) { return &d.header; });
}

bool CreateMetaDataFile(const char16_t* path, IMetaDataFile** out) {
    // Clearing the out-pointer before the remaining checks leaves it null on every later failure.
    if (!out) return false;
    *out = nullptr;
    if (!path) return false;
    return win::GuardedCall(false, [&] {
        // The ComPtr holds the view while it is checked, so a refused one is released on return;
        // Detach hands the reference to the caller.
        ComPtr<CMetaData> view(new CMetaData(path));
        if (!view->IsUsable()) return false;
        *out = view.Detach();
        return true;
    });
}

}  // extern "C"
