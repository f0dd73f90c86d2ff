/*
 * New captions are made by cloning a template of the root's caption manager:
 * CaptionFromDescription empties the clone and loads a text into it, CaptionFromTemplate clones
 * the template whose GUID text matches. SetTitleText and DescribeCaption work on a caption that
 * already exists. The manager is looked up at each call, and without one both makers answer
 * E_FAIL.
 */
#include "Captions.h"

#include "RootManagers.h"
#include "base/com/Bstr.h"
#include "glyphos/TitleInterfaces.h"

namespace {

ComPtr<ICaptionResource> TemplateAt(IScrivel* manager, INT index) {
    ComPtr<IMoxResource> resource;
    ComPtr<ICaptionResource> caption;
    if (SUCCEEDED(manager->GetResource(index, resource.Put())))
        resource.As(IID_ICaptionResource, caption);
    return caption;
}

void RemoveTitleItems(ICaptionResource* caption) {
    // Takes the first item again after each removal, so no position in a changing list is kept. A
    // failed removal ends the loop, which could otherwise meet the same item for ever.
    ComPtr<IMoxTitle> item;
    while (SUCCEEDED(caption->GetFirstTitleItem(item.Put())) && item &&
           SUCCEEDED(caption->RemoveTitleItem(item.Get()))) {
    }
}

// Title item `index` of the caption, walked from the first as the project bridge walks it.
ComPtr<IMoxTitle> TitleItemAt(ICaptionResource* caption, int index) {
    ComPtr<IMoxTitle> item;
    if (FAILED(caption->GetFirstTitleItem(item.Put()))) return {};
    for (int step = 0; step < index; ++step) {
        ComPtr<IMoxTitle> next;
        if (FAILED(caption->GetNextTitleItem(item.Get(), next.Put()))) return {};
        item = next;
    }
    return item;
}

}  // namespace

HRESULT CloneCaption(ICaptionResource* caption, ComPtr<ICaptionResource>& copy) {
    if (!caption) return E_FAIL;
    const HRESULT cloned = caption->Clone(copy.Put());
    // A success code without an object becomes E_FAIL, so callers may use the copy after testing
    // the code alone.
    if (SUCCEEDED(cloned) && !copy) return E_FAIL;
    return cloned;
}

ComPtr<IScrivel> CaptionManager() {
    ComPtr<IScrivel> captions;
    const ComPtr<IMoxResourceMgr> manager = RootManager(RESMGR_CAPTIONS);
    if (manager) manager.As(IID_IScrivel, captions);
    return captions;
}

HRESULT CaptionFromDescription(const std::u16string& description,
                               ComPtr<ICaptionResource>& caption) {
    const ComPtr<IScrivel> manager = CaptionManager();
    if (!manager) return E_FAIL;
    // Template 0 serves only as the source of a caption object, so a manager without templates
    // cannot load any description.
    const ComPtr<ICaptionResource> model = TemplateAt(manager.Get(), 0);
    ComPtr<ICaptionResource> copy;
    if (!model || FAILED(CloneCaption(model.Get(), copy))) return E_FAIL;
    RemoveTitleItems(copy.Get());
    ComPtr<ISerialize> serialize;
    if (FAILED(copy.As(IID_ISerialize, serialize))) return E_FAIL;
    const HRESULT loaded = serialize->Load(const_cast<char16_t*>(description.c_str()), 0);
    if (FAILED(loaded)) return loaded;
    // Assigned only after Load succeeded, so a failure leaves the caller's caption as it was.
    caption = copy;
    return S_OK;
}

HRESULT CaptionFromTemplate(std::u16string_view guid, ComPtr<ICaptionResource>& caption) {
    const ComPtr<IScrivel> manager = CaptionManager();
    if (!manager) return E_FAIL;
    // Starts at 0, so a GetCount that writes nothing leads to E_FAIL.
    INT count = 0;
    manager->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        const ComPtr<ICaptionResource> model = TemplateAt(manager.Get(), index);
        Bstr text;
        if (model && SUCCEEDED(model->GetGUID(text.Put())) && text.View() == guid)
            return CloneCaption(model.Get(), caption);
    }
    return E_FAIL;
}

bool SetTitleText(ICaptionResource* caption, int index, const std::u16string& text) {
    const ComPtr<IMoxTitle> item = TitleItemAt(caption, index);
    ComPtr<ITitleManager> titles;
    if (!item || FAILED(item->GetTitleManager(titles.Put())) || !titles) return false;
    ITitle* title = nullptr;  // owned by its title manager: no reference is taken
    // GetTitle answers 1 for success, not an HRESULT, so SUCCEEDED would be the wrong test: it
    // also accepts 0.
    if (titles->GetTitleCount() < 1 || titles->GetTitle(0, &title) != 1 || !title) return false;
    return title->SetText(text.c_str()) == 1;
}

HRESULT DescribeCaption(ICaptionResource* caption, std::u16string& description) {
    ComPtr<ISerialize> serialize;
    if (!caption || FAILED(caption->QueryInterface(IID_ISerialize, serialize.PutVoid())))
        return E_FAIL;
    Bstr text;
    const HRESULT saved = serialize->Save(text.Put(), 0);
    if (FAILED(saved)) return saved;
    description = text.Text();
    return S_OK;
}
