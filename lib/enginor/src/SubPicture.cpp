#include "SubPicture.h"

// The sub-picture library is not part of the build yet: pictures and videos cannot be made.
HRESULT MakeSubPicture(ClipSettings&) {
    return E_NOTIMPL;
}

HRESULT CopySubPicture(ClipSettings&) {
    return E_NOTIMPL;
}

HRESULT DescribeSubPicture(IMoxResource*, std::u16string&) {
    return E_NOTIMPL;
}

HRESULT LoadSubPicture(IMoxResource*, const std::u16string&) {
    return E_NOTIMPL;
}

HRESULT RefreshSubPicture(const ClipSettings&) {
    return S_OK;
}
