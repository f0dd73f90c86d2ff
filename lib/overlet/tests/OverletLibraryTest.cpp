// The library as its callers load it: the two exports and a sub-picture made, drawn and copied
// through the interfaces only.
#include <gtest/gtest.h>

#include <cstdlib>

#include "OverletFixtures.h"
#include "base/com/Bstr.h"
#include "overlet/Overlet.h"
#include "testsupport/QueryAs.h"

using namespace overlettest;
using testsupport::QueryAs;

TEST(OverletLibrary, EveryCallHandsOutTheSameManagers) {
    SubPicFolder folder;
    setenv("QUELLARY_TRACE_DEBUG", "1", 1);  // the hand-outs are traced at the debug level
    EXPECT_EQ(CreateOverletInstance(nullptr), E_POINTER);
    EXPECT_EQ(CreatePhotoFrameMgrInstance(nullptr), E_POINTER);
    ComPtr<IMoxResourceMgr> first, second, frames, framesAgain;
    ASSERT_EQ(CreateOverletInstance(first.PutVoid()), S_OK);
    ASSERT_EQ(CreateOverletInstance(second.PutVoid()), S_OK);
    EXPECT_EQ(first.Get(), second.Get());
    ASSERT_EQ(CreatePhotoFrameMgrInstance(frames.PutVoid()), S_OK);
    ASSERT_EQ(CreatePhotoFrameMgrInstance(framesAgain.PutVoid()), S_OK);
    EXPECT_EQ(frames.Get(), framesAgain.Get());
    EXPECT_TRUE(QueryAs<ISubPicResourceMgr>(first.Get(), IID_ISubPicResourceMgr));
    EXPECT_TRUE(QueryAs<IPhotoFrameMgr>(frames.Get(), IID_IPhotoFrameMgr));
    // Releasing every reference leaves the manager alive for the next call.
    IMoxResourceMgr* manager = first.Get();
    first.Reset();
    second.Reset();
    ASSERT_EQ(CreateOverletInstance(first.PutVoid()), S_OK);
    EXPECT_EQ(first.Get(), manager);
    const std::string trace = folder.TraceText();
    EXPECT_NE(trace.find("Create SubPicResMgr Instance Succeed!"), std::string::npos);
    EXPECT_NE(trace.find("Create PhotoFrameMgr Instance Succeed!"), std::string::npos);
    unsetenv("QUELLARY_TRACE_DEBUG");
}

TEST(OverletLibrary, SubPictureIsMadeDrawnAndCopiedThroughItsInterfaces) {
    SubPicFolder folder;
    auto manager = StartSubPicManager(folder);
    auto subPicture = WhiteSubPicture(folder, *manager.Get(), 10, 10);
    OwnedPicture picture = SolidPicture(10, 10, 0xFFFFFFFF);
    OwnedPicture frame = SolidPicture(30, 30, 0xFF000000);
    ASSERT_EQ(subPicture->Render(frame.get(), picture.get(), 0, 25), S_OK);
    EXPECT_EQ(PixelAt(frame.get(), 15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(frame.get(), 2, 2), 0xFF000000u);

    // A copy through the text form, as the editing engine makes one.
    Bstr text;
    ASSERT_EQ(QueryAs<ISerialize>(subPicture.Get(), IID_ISerialize)->Save(text.Put(), 0), S_OK);
    ComPtr<ISubPicResource> clone;
    ASSERT_EQ(subPicture->Clone(clone.Put()), S_OK);
    ASSERT_EQ(QueryAs<ISerialize>(clone.Get(), IID_ISerialize)->Load(text.Get(), 0), S_OK);
    Bstr again;
    QueryAs<ISerialize>(clone.Get(), IID_ISerialize)->Save(again.Put(), 0);
    EXPECT_EQ(again.View(), text.View());
    manager->Clear();
}
