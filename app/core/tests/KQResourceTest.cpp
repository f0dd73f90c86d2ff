// The resource classes over stand-in resources: the base's answers, the thumbnail's bits, the
// media hint's length, a template's display name.
#include <gtest/gtest.h>

#include "FakeResources.h"
#include "base/resource/MediaFileInterfaces.h"
#include "core/KQResource.h"

namespace {

using namespace coretest;

// Media information of which only the length matters; the other answers are zero or a failure. It
// is handed out directly by FakeMediaFile, so it need not answer QueryInterface.
class FakeMediaInfo final : public Counted<IMediaInfo> {
public:
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    UINT GetFourCC() override { return 0; }
    HRESULT GetFileName(BSTR*) override { return E_FAIL; }
    HRESULT GetDescription(BSTR*) override { return E_FAIL; }
    double GetLength() override { return length; }
    INT GetBitrate() override { return 0; }
    HRESULT GetPrograms(IProgramInfos**) override { return E_FAIL; }
    INT GetAVScanType() override { return 0; }
    double length = 0.0;
};

// A media file with a name and (when hasInfo) media information of a length.
class FakeMediaFile final : public Counted<IAVFileResource> {
public:
    // The three interfaces form one chain, so a single pointer serves them all. The reference is
    // added for the caller, who must release it.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (SameIid(iid, IID_IUnknown) || SameIid(iid, IID_IMoxResource) ||
            SameIid(iid, IID_IAVFileResource)) {
            *out = static_cast<IAVFileResource*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT SetName(LPCWSTR) override { return E_FAIL; }
    // A new string is allocated at each call, since the receiver of a BSTR frees it.
    HRESULT GetName(BSTR* out) override {
        *out = SysAllocString(u"clip.mp4");
        return S_OK;
    }
    HRESULT GetType(INT* out) override {
        *out = RESTYPE_VIDEO;
        return S_OK;
    }
    HRESULT GetThumbnail(IThumbnail**) override { return E_FAIL; }
    HRESULT CreateMediaStream(IMediaStream**, IMediaStream**) override { return E_FAIL; }
    HRESULT GetMediaInfo(IMediaInfo** out) override {
        // A file without information fails the call and leaves the out pointer unwritten, so the
        // wrapper may rely only on the result.
        if (!hasInfo) return E_POINTER;
        // The information is a member and not a separate object, so the added reference must be
        // released while the file still exists.
        info.AddRef();
        *out = &info;
        return S_OK;
    }
    HRESULT GetFilePath(BSTR* out) override {
        *out = SysAllocString(u"/media/clip.mp4");
        return S_OK;
    }
    HRESULT GetClipThumbnail(IThumbnail**) override { return E_POINTER; }
    HRESULT SetDecMod(INT) override { return S_OK; }
    INT GetDecMod() override { return 0; }

    bool hasInfo = true;
    FakeMediaInfo info;
};

TEST(ResourceBase, AnswersThroughItsResourceAndReleasesIt) {
    FakeResource resource(u"Sunset");
    // Set to something definite, so the type below must have come from the resource.
    resource.type = RESTYPE_MOTION;
    {
        // The wrapper lives in its own block so that the counts after it show what its destructor
        // released.
        TResourceBase base(&resource);
        EXPECT_EQ(base.GetName(), "Sunset");
        EXPECT_EQ(base.GetResType(), RESTYPE_MOTION);
        EXPECT_TRUE(base.GetId().isEmpty());
        EXPECT_EQ(base.GetThumbnailPath(), "/thumbs/one.png");
        BITMAPINFOHEADER* header = nullptr;
        BYTE* bits = nullptr;
        ASSERT_TRUE(base.GetThumbnailBits(&header, &bits));
        // The pointers are the thumbnail's own, not copies. They hold only while the wrapper keeps
        // the thumbnail, which is why its count must be above zero.
        EXPECT_EQ(header, &resource.thumbnail.header);
        EXPECT_EQ(bits, resource.thumbnail.pixels);
        EXPECT_GT(resource.thumbnail.references, 0) << "kept while its bits are handed out";
    }
    EXPECT_EQ(resource.references, 0);
    EXPECT_EQ(resource.thumbnail.references, 0);
}

TEST(ResourceBase, ThumbnailBitsComeOnlyFromANonEmptyThumbnailThatGivesThem) {
    // The first row meets all three conditions; each of the others breaks exactly one, so each
    // condition is shown to matter by itself.
    const struct {
        bool hasThumbnail, empty, givesBitmap, expected;
    } cases[] = {
        {true, false, true, true},
        {false, false, true, false},
        {true, true, true, false},
        {true, false, false, false},
    };
    for (const auto& c : cases) {
        FakeResource resource;
        resource.hasThumbnail = c.hasThumbnail;
        resource.thumbnail.empty = c.empty;
        resource.thumbnail.givesBitmap = c.givesBitmap;
        TResourceBase base(&resource);
        BITMAPINFOHEADER* header = nullptr;
        BYTE* bits = nullptr;
        EXPECT_EQ(base.GetThumbnailBits(&header, &bits), c.expected)
            << c.hasThumbnail << c.empty << c.givesBitmap;
        if (!c.hasThumbnail) {
            EXPECT_TRUE(base.GetThumbnailPath().isEmpty());
        }
    }
    // A wrapper over nothing is allowed and answers with empty values and type 0 instead of
    // failing.
    TResourceBase none(nullptr);
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    EXPECT_FALSE(none.GetThumbnailBits(&header, &bits));
    EXPECT_TRUE(none.GetName().isEmpty());
    EXPECT_EQ(none.GetResType(), 0);
}

TEST(ResourceKinds, AKindWithoutItsInterfaceAnswersNothing) {
    // This resource offers none of the special interfaces, so each wrapper below is built over the
    // wrong kind.
    FakeResource plain;
    TAVFileResource file(&plain);
    TMotionResource motion(&plain);
    TEffectResource effect(&plain);
    TVideoTransResource transition(&plain);
    TMaskResource mask(&plain);
    TSubPicResource subPicture(&plain);
    TCaptionResource caption(&plain);
    TKQTemplateResource theme(&plain);
    // The list type is spelled out because the pointers have different classes, from which a plain
    // braced list could not deduce a common one.
    for (TResourceBase* kind : std::initializer_list<TResourceBase*>{
             &file, &motion, &effect, &transition, &mask, &subPicture, &caption, &theme}) {
        EXPECT_TRUE(kind->GetId().isEmpty());
        EXPECT_EQ(kind->GetName(), "fake") << "the base still answers";
    }
    EXPECT_EQ(effect.GetEffectId(), 0);
    EXPECT_FALSE(subPicture.GetSource());
    EXPECT_FALSE(theme.IsValid());
    EXPECT_FALSE(theme.Reload());
    EXPECT_EQ(theme.GetTemplateType(), 0);
    // Without a template interface the display name falls back to the plain name.
    EXPECT_EQ(theme.GetDisplayName("ENG"), "fake");
    EXPECT_FALSE(file.GetMediaInfo());
}

TEST(ResourceKinds, AMediaHintAddsTheRoundedLength) {
    // The length is rounded to whole seconds, and a result of 0 adds nothing: 0.4 leaves the name
    // alone while 0.6 becomes one second. 59.5 rounds to 60 and carries into the minutes. 3725.2
    // becomes 3725 = 3600 + 2 * 60 + 5, shown as 01:02:05.
    const struct {
        bool hasInfo;
        double seconds;
        const char* hint;
    } cases[] = {
        {false, 0, "clip.mp4"},
        {true, 0.0, "clip.mp4"},
        {true, 0.4, "clip.mp4"},
        {true, 0.6, "clip.mp4\r00:00:01"},
        {true, 59.5, "clip.mp4\r00:01:00"},
        {true, 3725.2, "clip.mp4\r01:02:05"},
    };
    for (const auto& c : cases) {
        FakeMediaFile media;
        media.hasInfo = c.hasInfo;
        media.info.length = c.seconds;
        TAVFileResource file(&media);
        EXPECT_EQ(file.GetMediaHint(), c.hint) << c.seconds;
        EXPECT_EQ(file.GetId(), "/media/clip.mp4");
    }
}

TEST(TemplateNames, TheDisplayNameIsTheValueOfTheLanguagesEntry) {
    // The rows fix the reading rules. Language codes match whole and without regard to case, so
    // ENGLISH is not ENG, and the first match wins. A comma or blank space ends a value unless
    // quotes enclose the value or the whole entry, and a doubled quote inside quotes stands for
    // one. With no match the name is empty.
    const struct {
        const char* description;
        const char* language;
        const char* name;
    } cases[] = {
        {"ENG=Summer,DEU=Sommer", "DEU", "Sommer"},
        {"eng=Summer,DEU=Sommer", "ENG", "Summer"},
        {"ENG=First,ENG=Second", "ENG", "First"},
        {"\"ENG=Summer Holiday\",DEU=Ferien", "ENG", "Summer Holiday"},
        {"ENG=\"Summer Holiday\"", "ENG", "Summer Holiday"},
        {"ENG=Summer Holiday", "ENG", "Summer"},
        {"\"ENG=Happy Days\"", "eng", "Happy Days"},
        {"ENG=Happy Days", "eng", "Happy"},
        {"ENG=Summer\tDEU=Sommer", "DEU", "Sommer"},
        {"\"ENG=Say \"\"Hi\"\"\"", "ENG", "Say \"Hi\""},
        {"ENG=Summer", "FRA", ""},
        {"A plain description of the theme.", "ENG", ""},
        {"ENGLISH=Summer", "ENG", ""},
        {"", "ENG", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemplateDisplayName(c.description, c.language), c.name) << c.description;
}

}  // namespace
