/*
 * Appends the programs of a media record to the list, either all of them or none.
 */
#include "base/media/ProgramInfos.h"

#include <new>
#include <vector>

#include "base/media/ProgramInfo.h"

HRESULT CProgramInfos::AddItems(const MediaInfoRecord* record) {
    if (!record) return E_POINTER;
    if (record->ProgramCount < 0 || (record->ProgramCount > 0 && !record->ProgramInfos))
        return E_INVALIDARG;
    // Every program is built before any is appended, so a failure leaves the list as it was.
    std::vector<CProgramInfo*> programs;
    HRESULT hr = S_OK;
    for (INT index = 0; index < record->ProgramCount && SUCCEEDED(hr); ++index) {
        auto* program = new (std::nothrow) CProgramInfo;
        if (!program) {
            hr = E_OUTOFMEMORY;
            break;
        }
        program->NonDelegatingAddRef();
        // Stored before SetRecord, so that a program whose record is refused is released below
        // too.
        programs.push_back(program);
        hr = program->SetRecord(&record->ProgramInfos[index]);
    }
    // Drops the local reference on both paths; after a failure it is the last one and frees the
    // program.
    for (CProgramInfo* program : programs) {
        if (SUCCEEDED(hr)) Append(program);
        program->NonDelegatingRelease();
    }
    return hr;
}
