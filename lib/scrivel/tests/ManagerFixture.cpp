// The manager of the library's code itself, for the suites that link it statically.
#include "CaptionFixtures.h"
#include "CaptionMgrObj.h"

namespace captiontest {

ComPtr<IScrivel> NewManager(const CaptionFolder& folder) {
    ComPtr<IScrivel> manager(static_cast<IScrivel*>(new CCaptionMgrObj));
    manager->Initialize(folder.WideCaption().c_str());
    return manager;
}

}  // namespace captiontest
