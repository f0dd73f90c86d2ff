// The library as the resource library root loads it: the export, a new manager per call.
#include <gtest/gtest.h>

#include "CaptionFixtures.h"
#include "scrivel/Scrivel.h"

using namespace captiontest;

// The export refuses a null out pointer, and two calls give two separate objects, so callers do
// not share one manager.
TEST(ScrivelLibrary, EveryCallMakesANewManager) {
    EXPECT_EQ(CreateScrivelInstance(nullptr), E_POINTER);
    ComPtr<IScrivel> first;
    ComPtr<IScrivel> second;
    ASSERT_EQ(CreateScrivelInstance(first.PutVoid()), S_OK);
    ASSERT_EQ(CreateScrivelInstance(second.PutVoid()), S_OK);
    EXPECT_NE(first.Get(), second.Get());
    ComPtr<IMoxResourceMgr> asManager;
    EXPECT_EQ(first.As(IID_IMoxResourceMgr, asManager), S_OK);
}

TEST(ScrivelLibrary, AManagerOfTheLibraryReadsACaptionFolder) {
    CaptionFolder folder;
    // The template has to be in the folder before the manager is initialised on it; it is the one
    // that GetCount must find.
    folder.WriteShipped({TemplateSpec{}});
    ComPtr<IScrivel> manager;
    ASSERT_EQ(CreateScrivelInstance(manager.PutVoid()), S_OK);
    ASSERT_EQ(manager->Initialize(folder.WideCaption().c_str()), S_OK);
    INT count = 0;
    EXPECT_EQ(manager->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    // The same variable is used again, now for the effects; more than zero are expected although
    // the test adds none itself.
    EXPECT_EQ(manager->GetEffectCount(&count), S_OK);
    EXPECT_GT(count, 0);
    EXPECT_EQ(manager->Clear(), S_OK);
}
