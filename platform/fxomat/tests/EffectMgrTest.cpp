// The effect manager as callers load it: the process-wide list and each resource's answers.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Effects.h"
#include "base/com/Bstr.h"
#include "fxomat/Fxomat.h"
#include "testsupport/QueryAs.h"

using testsupport::QueryAs;

namespace {

// A failed export is recorded with EXPECT and the pointer is still returned, so a test that
// depends on it should assert that it is set.
ComPtr<IMoxResourceMgr> Manager() {
    ComPtr<IMoxResourceMgr> manager;
    EXPECT_EQ(CreateEffectMgrInstance(manager.PutVoid()), S_OK);
    return manager;
}

// The index counts from 0, while effect ids count from 1. The result holds its own reference, so
// it outlasts the local resource pointer.
ComPtr<IEffectResource> Resource(INT index) {
    ComPtr<IMoxResource> resource;
    EXPECT_EQ(Manager()->GetResource(index, resource.Put()), S_OK);
    return QueryAs<IEffectResource>(resource.Get(), IID_IEffectResource);
}

// Equal pointers from two separate calls show that the manager is shared. Initialize and Clear
// report success yet leave the eight entries in place.
TEST(EffectManager, IsOneProcessWideListOfEightEffects) {
    ComPtr<IMoxResourceMgr> first = Manager();
    ComPtr<IMoxResourceMgr> second = Manager();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    // Starting at -1 makes a call that reports success without writing its result fail the checks
    // below.
    INT type = -1, count = -1;
    EXPECT_EQ(first->GetType(&type), S_OK);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(first->GetCount(&count), S_OK);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(first->Initialize(u"anywhere"), S_OK);
    EXPECT_EQ(first->Clear(), S_OK);
    EXPECT_EQ(first->GetCount(&count), S_OK);
    EXPECT_EQ(count, 8);
}

TEST(EffectManager, RefusesNullAndIndexesOutsideTheList) {
    ComPtr<IMoxResourceMgr> manager = Manager();
    EXPECT_EQ(CreateEffectMgrInstance(nullptr), E_POINTER);
    EXPECT_EQ(manager->GetResource(0, nullptr), E_POINTER);
    // These are one below the list, the first index past its end, and one far outside.
    for (INT index : {-1, 8, 1000}) {
        // The pointer starts as a non-null value so that the check below can see GetResource clear
        // it. It is compared and not used as a resource.
        IMoxResource* resource = reinterpret_cast<IMoxResource*>(manager.Get());
        EXPECT_EQ(manager->GetResource(index, &resource), E_INVALIDARG) << index;
        EXPECT_EQ(resource, nullptr);
    }
    // Null arguments to these three calls give E_FAIL, whereas GetResource and the export answer
    // E_POINTER.
    EXPECT_EQ(manager->GetCount(nullptr), E_FAIL);
    EXPECT_EQ(manager->GetType(nullptr), E_FAIL);
    EXPECT_EQ(manager->Initialize(nullptr), E_FAIL);
}

// One expected entry: the index is the position in the manager's list, and the effect's id is that
// index plus 1.
struct Listed {
    INT index;
    const char16_t* name;
};

class EffectResource : public testing::TestWithParam<Listed> {};

TEST_P(EffectResource, AnswersAsAnEffectOfTheList) {
    ComPtr<IEffectResource> resource = Resource(GetParam().index);
    ASSERT_TRUE(resource);
    INT id = 0, type = -1;
    ASSERT_EQ(resource->GetEffectId(&id), S_OK);
    EXPECT_EQ(id, GetParam().index + 1);
    ASSERT_EQ(resource->GetType(&type), S_OK);
    EXPECT_EQ(type, 3);
    Bstr name, guid;
    ASSERT_EQ(resource->GetName(name.Put()), S_OK);
    EXPECT_EQ(name.Text(), GetParam().name);
    // The name is read again after the refused SetName to show that the refusal changed nothing.
    EXPECT_EQ(resource->SetName(u"Other"), E_FAIL);
    ASSERT_EQ(resource->GetName(name.Put()), S_OK);
    EXPECT_EQ(name.Text(), GetParam().name);
    ASSERT_EQ(resource->GetEffectGuid(guid.Put()), S_OK);
    // A GUID text has 32 hex digits, 4 hyphens and 2 braces, which makes 38 characters.
    EXPECT_EQ(guid.Text().size(), 38u);
    EXPECT_EQ(guid.Text().front(), u'{');
    EXPECT_EQ(guid.Text().back(), u'}');
    IMediaStream* stream = nullptr;
    EXPECT_EQ(resource->CreateMediaStream(&stream, nullptr), E_NOTIMPL);

    ComPtr<IFxEffect> effect;
    ASSERT_EQ(resource->CreateEffect(effect.Put()), S_OK);
    ASSERT_TRUE(effect);
    EXPECT_TRUE(QueryAs<IFxEffect>(effect.Get(), IID_IFxEffect));

    // Id 8 is the glare effect. Its resource answers to IGlareEffect as well, but both path calls
    // there return E_NOTIMPL; the other resources and effects must not answer to the interface at
    // all.
    const bool glare = id == 8;
    ComPtr<IGlareEffect> resourceGlare = QueryAs<IGlareEffect>(resource.Get(), IID_IGlareEffect);
    EXPECT_EQ(static_cast<bool>(resourceGlare), glare);
    EXPECT_EQ(static_cast<bool>(QueryAs<IGlareEffect>(effect.Get(), IID_IGlareEffect)), glare);
    if (resourceGlare) {
        Bstr path;
        EXPECT_EQ(resourceGlare->SetGlarePath(u"a.png"), E_NOTIMPL);
        EXPECT_EQ(resourceGlare->GetGlarePath(path.Put()), E_NOTIMPL);
    }

    EXPECT_EQ(resource->GetEffectId(nullptr), E_FAIL);
    EXPECT_EQ(resource->GetEffectGuid(nullptr), E_FAIL);
    EXPECT_EQ(resource->GetName(nullptr), E_FAIL);
    EXPECT_EQ(resource->GetType(nullptr), E_FAIL);
    EXPECT_EQ(resource->CreateEffect(nullptr), E_FAIL);
    EXPECT_EQ(resource->GetThumbnail(nullptr), E_FAIL);
}

// The expected picture comes from a freshly created effect with its default parameters applied to
// the same sample. The thumbnail must match it byte for byte, so a change to the sample or to a
// default has to reach both sides.
TEST_P(EffectResource, ShowsTheEffectOnTheSampleIn80x60) {
    ComPtr<IEffectResource> resource = Resource(GetParam().index);
    ComPtr<IThumbnail> thumbnail;
    ASSERT_EQ(resource->GetThumbnail(thumbnail.Put()), S_OK);
    INT width = 0, height = 0;
    ASSERT_EQ(thumbnail->GetSize(&width, &height), S_OK);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 60);
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    ASSERT_EQ(thumbnail->GetBitmap(&header, &bits), S_OK);
    ASSERT_EQ(header->biWidth, 80);
    ASSERT_EQ(header->biHeight, 60);

    ComPtr<IFxEffect> effect;
    ASSERT_EQ(resource->CreateEffect(effect.Put()), S_OK);
    OwnedPicture sample = fxomat::MakeSamplePicture(80, 60);
    OwnedPicture expected(PixCreate());
    ASSERT_EQ(effect->Apply(sample.get(), expected.get()), S_OK);
    // The explicit length of 80 * 60 * 4 = 19200 bytes keeps zero bytes from ending the
    // comparison. It counts on rows without padding, 320 bytes each.
    EXPECT_EQ(std::basic_string<BYTE>(bits, 80 * 60 * 4),
              std::basic_string<BYTE>(PixBits(expected.get()), 80 * 60 * 4));
    // The effect shows: the thumbnail is not the plain sample.
    EXPECT_NE(std::basic_string<BYTE>(bits, 80 * 60 * 4),
              std::basic_string<BYTE>(PixBits(sample.get()), 80 * 60 * 4));
}

// The order repeats the catalogue's, so a moved or renamed effect fails here.
INSTANTIATE_TEST_SUITE_P(List, EffectResource,
                         testing::Values(Listed{0, u"Greyscale"}, Listed{1, u"Sepia"},
                                         Listed{2, u"Soften"}, Listed{3, u"Sharpen"},
                                         Listed{4, u"Brighten"}, Listed{5, u"Vignette"},
                                         Listed{6, u"Old film"}, Listed{7, u"Glare"}));

// A plain test without a parameter. The parameterised ones are registered as List/EffectResource,
// so the two groups do not collide.
TEST(EffectResource, GreyscaleThumbnailIsGrey) {
    ComPtr<IThumbnail> thumbnail;
    ASSERT_EQ(Resource(0)->GetThumbnail(thumbnail.Put()), S_OK);
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    ASSERT_EQ(thumbnail->GetBitmap(&header, &bits), S_OK);
    // Compares blue with green and blue with red in each pixel; the fourth byte, alpha, is left
    // out.
    for (int i = 0; i < 80 * 60; ++i) {
        ASSERT_EQ(bits[i * 4], bits[i * 4 + 1]);
        ASSERT_EQ(bits[i * 4], bits[i * 4 + 2]);
    }
}

// Equal texts collapse in the set, so a size of 8 means that no two effects share a GUID.
TEST(EffectResource, GuidsDiffer) {
    std::set<std::u16string> seen;
    for (INT index = 0; index < 8; ++index) {
        Bstr guid;
        ASSERT_EQ(Resource(index)->GetEffectGuid(guid.Put()), S_OK);
        seen.insert(guid.Text());
    }
    EXPECT_EQ(seen.size(), 8u);
}

}  // namespace
