// The fixtures of the suites that link the sub-picture library itself (OverletFixtures.h): its
// process-wide manager started on a scratch folder, and sub-pictures of white still pictures.
#include <gtest/gtest.h>

#include "OverletFixtures.h"
#include "overlet/Overlet.h"
#include "testsupport/QueryAs.h"

namespace overlettest {

ComPtr<ISubPicResourceMgr> StartSubPicManager(const SubPicFolder& folder) {
    ComPtr<IMoxResourceMgr> root;
    EXPECT_EQ(CreateOverletInstance(root.PutVoid()), S_OK);
    EXPECT_EQ(root->Initialize(folder.WideSubPicture().c_str()), S_OK);
    return testsupport::QueryAs<ISubPicResourceMgr>(root.Get(), IID_ISubPicResourceMgr);
}

ComPtr<ISubPicResource> WhiteSubPicture(const SubPicFolder& folder, ISubPicResourceMgr& manager,
                                        int width, int height) {
    ComPtr<IMoxResource> made;
    EXPECT_EQ(manager.CreateFromResource(
                  folder.StillPicture("p.png", width, height, 0xFFFFFFFF).Get(), made.Put()),
              S_OK);
    return testsupport::QueryAs<ISubPicResource>(made.Get(), IID_ISubPicResource);
}

}  // namespace overlettest
