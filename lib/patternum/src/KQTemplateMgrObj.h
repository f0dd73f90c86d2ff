// CKQTemplateMgrObj: the process's theme templates and their categories. Initialize loads every
// template folder below a root; AddTemplateFolder registers downloaded or user folders one by
// one. There is one manager per process, made by the library's export and kept to the end.
#pragma once

#include <string>
#include <vector>

#include "KQTemplateResObj.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "patternum/Patternum.h"

class CKQTemplateMgrObj : public IKQTemplateMgr, public CBaseObject {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    // IMoxResourceMgr
    HRESULT Initialize(LPCWSTR folder) override;
    HRESULT Clear() override;
    HRESULT GetCount(INT* count) override;
    HRESULT GetResource(INT index, IMoxResource** resource) override;
    HRESULT GetType(INT* type) override;

    // IKQTemplateMgr
    HRESULT AddTemplateFolder(LPCWSTR folder, IKQTemplate** added) override;
    HRESULT Reserved9(void* argument) override;
    HRESULT Reserved10() override;
    HRESULT GetCategory(INT index, BSTR* caption, INT* type) override;
    HRESULT GetCategoryCount(INT* count) override;

private:
    struct Category {
        INT type;
        std::u16string caption;
    };

    // A template object for a folder, or none when its GUID is empty.
    static ComPtr<KQTemplateResObj> ReadTemplate(const std::u16string& folder);
    void Append(const ComPtr<KQTemplateResObj>& added);

    std::u16string m_rootFolder;
    std::vector<ComPtr<KQTemplateResObj>> m_templates;
    std::vector<Category> m_categories;
};
