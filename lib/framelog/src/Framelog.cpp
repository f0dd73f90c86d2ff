// The exported FLG functions over FlgDoc, and the view's create function.
#include "framelog/Framelog.h"

#include <new>

#include "FlgDoc.h"
#include "MetaData.h"
#include "base/com/ComPtr.h"
#include "win/guard.h"

namespace {

// Runs an operation on a document; a null document or an exception gives `fallback`.
template <class Result, class Operation>
Result OnDocument(FlgDoc* doc, Result fallback, Operation operation) {
    if (!doc) return fallback;
    return win::GuardedCall(fallback, [&] { return operation(*doc); });
}

}  // namespace

extern "C" {

FlgDoc* FLGCreate() {
    return new (std::nothrow) FlgDoc;
}

bool FLGFree(FlgDoc* doc) {
    if (!doc) return false;
    delete doc;
    return true;
}

bool FLGSeek(FlgDoc* doc, std::uint32_t frame) {
    return OnDocument(doc, false, [frame](FlgDoc& d) { return d.Seek(frame); });
}

std::uint32_t FLGGetFrameIndex(FlgDoc* doc) {
    return OnDocument(doc, 0u, [](FlgDoc& d) { return d.currentFrame; });
}

bool FLGForward(FlgDoc* doc) {
    return OnDocument(doc, false, [](FlgDoc& d) { return d.Forward(); });
}

FlgRecord* FLGGetFrame(FlgDoc* doc, FlgRecord* record) {
    return OnDocument(doc, static_cast<FlgRecord*>(nullptr),
                      [record](FlgDoc& d) { return d.GetFrame(record); });
}

FlgRecord* FLGAddFrame(FlgDoc* doc) {
    return OnDocument(doc, static_cast<FlgRecord*>(nullptr),
                      [](FlgDoc& d) { return d.AddFrame(); });
}

FlgRecord* FLGInsertFrame(FlgDoc* doc, FlgRecord* record) {
    return OnDocument(doc, static_cast<FlgRecord*>(nullptr),
                      [record](FlgDoc& d) { return d.InsertFrame(record); });
}

bool FLGDeleteFrame(FlgDoc* doc, FlgRecord* record) {
    return OnDocument(doc, false, [record](FlgDoc& d) { return d.DeleteFrame(record); });
}

bool FLGSave(FlgDoc* doc, const char16_t* path) {
    if (!path) return false;
    return OnDocument(doc, false, [path](FlgDoc& d) { return d.Save(path); });
}

bool FLGLoad(FlgDoc* doc, const char16_t* path) {
    if (!path) return false;
    return OnDocument(doc, false, [path](FlgDoc& d) { return d.Load(path); });
}

FlgHeader* FLGFileHeader(FlgDoc* doc) {
    return OnDocument(doc, static_cast<FlgHeader*>(nullptr), [](FlgDoc& d) { return &d.header; });
}

bool CreateMetaDataFile(const char16_t* path, IMetaDataFile** out) {
    if (!out) return false;
    *out = nullptr;
    if (!path) return false;
    return win::GuardedCall(false, [&] {
        ComPtr<CMetaData> view(new CMetaData(path));
        if (!view->IsOpen()) return false;
        *out = view.Detach();
        return true;
    });
}

}  // extern "C"
