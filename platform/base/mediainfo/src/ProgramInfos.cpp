#include "base/media/ProgramInfos.h"

#include <new>
#include <vector>

#include "base/com/ComPtr.h"
#include "base/media/ProgramInfo.h"
#include "win/guard.h"

HRESULT CProgramInfos::AddItems(const MediaInfoRecord* record) {
    if (!record) return E_POINTER;
    if (record->ProgramCount < 0 || (record->ProgramCount > 0 && !record->ProgramInfos))
        return E_INVALIDARG;
    return win::GuardedCall([&] {
        // Every program is built before any is appended, so a program that cannot be built leaves
        // the list as it was.
        std::vector<ComPtr<CProgramInfo>> programs;
        programs.reserve(static_cast<std::size_t>(record->ProgramCount));
        for (INT index = 0; index < record->ProgramCount; ++index) {
            auto* program = new (std::nothrow) CProgramInfo;
            if (!program) return E_OUTOFMEMORY;
            programs.emplace_back(program);
            const HRESULT hr = program->SetRecord(&record->ProgramInfos[index]);
            if (FAILED(hr)) return hr;
        }
        for (const ComPtr<CProgramInfo>& program : programs) Append(program.Get());
        return S_OK;
    });
}
