// Patternum: the theme template library. One template object per theme folder (its description,
// its prepared timeline, thumbnail and preview video) and the process-wide template manager with
// the template list and its categories, reached through the one export.
#pragma once

#include "base/resource/ResourceInterfaces.h"
#include "win/comlite.h"

#define PATTERNUM_API __attribute__((visibility("default")))

inline constexpr IID IID_IKQTemplate = MakeGuid("78432FB4-74D7-4F26-BD2C-81B368A41191");
inline constexpr IID IID_IKQTemplateMgr = MakeGuid("B1520D82-4AB8-400B-9489-5C2438C0020C");

// What GetTemplateInfo gives: the description's numbers.
struct TemplateInfo {
    INT version;
    INT type;  // the category key
    INT other;
};
static_assert(sizeof(TemplateInfo) == 12);

// One theme template folder. Its name comes from its description, so SetName is refused.
struct IKQTemplate : IMoxResource {
    virtual HRESULT GetGuid(BSTR* guid) = 0;
    virtual HRESULT GetDirectory(BSTR* directory) = 0;  // E_FAIL when there is none
    virtual HRESULT GetTemplateInfo(TemplateInfo* info) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT IsValid(BYTE* valid) = 0;  // 1 when the folder has its timeline file
    virtual HRESULT Reload() = 0;              // reads the folder again
};

// The process's theme templates and their categories (one entry per category key, named by the
// first template of that key).
struct IKQTemplateMgr : IMoxResourceMgr {
    // Registers one folder: a new GUID is appended; a GUID listed without a timeline file is
    // moved to the new folder; a GUID listed with one is refused (E_FAIL).
    virtual HRESULT AddTemplateFolder(LPCWSTR folder, IKQTemplate** added) = 0;
    virtual HRESULT Reserved9(void* argument) = 0;  // E_FAIL
    virtual HRESULT Reserved10() = 0;               // E_FAIL
    virtual HRESULT GetCategory(INT index, BSTR* caption, INT* type) = 0;
    virtual HRESULT GetCategoryCount(INT* count) = 0;
};

extern "C" {
// The process-wide manager with one reference for the caller; E_FAIL for a null out-pointer.
PATTERNUM_API HRESULT CreateKQTemplateMgrInstance(void** out);
}
