// The resource-library binding over a stand-in root (wrapping by type code, the listener, the
// failing root, the wrappers' edge cases) and over the real root on a copy of the shipped
// resource folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <filesystem>

#include "FakeResources.h"
#include "ProjectFixture.h"
#include "core/MoxEvent.h"
#include "core/MoxResourceLib.h"
#include "vcl/Exceptions.h"

namespace {

using namespace coretest;

FakeRoot* g_root = nullptr;

HRESULT MakeFakeRoot(void** out) {
    // The reference belongs to the binding, which must release it; the test below checks that the
    // count returns to zero.
    g_root->AddRef();
    *out = static_cast<IMoxResourceLib*>(g_root);
    return S_OK;
}

HRESULT FailingRoot(void** out) {
    *out = nullptr;
    return E_OUTOFMEMORY;
}

// Reports success but gives no root. A binding that looked only at the result would go on with a
// null pointer.
HRESULT EmptyRoot(void** out) {
    *out = nullptr;
    return S_OK;
}

class BindingTest : public ::testing::Test {
protected:
    // Each test has its own root, so recorded calls and listeners never carry over.
    void SetUp() override { g_root = &root; }
    void TearDown() override { g_root = nullptr; }
    FakeRoot root;
};

TEST_F(BindingTest, EachManagerIsWrappedByItsTypeCodeAndALaterOneReplacesTheEarlier) {
    // The second argument is the number of items a manager holds. The two motion managers share a
    // type code, which sets up the replacement.
    FakeManager media(RESMGR_MEDIA_FILES), transitions(RESMGR_TRANSITIONS, 1),
        captions(RESMGR_CAPTIONS), effects(RESMGR_EFFECTS), motions(RESMGR_MOTIONS),
        subPictures(RESMGR_SUBPICTURES), masks(RESMGR_MASKS), templates(RESMGR_TEMPLATES, 3),
        frames(RESMGR_PHOTO_FRAMES), laterMotions(RESMGR_MOTIONS, 5);
    // The null entry stands for a manager the root cannot give. The binding must step over it and
    // still wrap the ones that follow.
    root.managers = {&media,       &transitions, &captions,  &effects, &motions,     nullptr,
                     &subPictures, &masks,       &templates, &frames,  &laterMotions};
    {
        // The block ends the binding before the final checks, so they see what its destructor did.
        TMoxResourceLib binding(MakeFakeRoot);
        EXPECT_EQ(binding.AVFileMgr()->Manager(), &media);
        EXPECT_EQ(binding.TransitionMgr()->Manager(), &transitions);
        EXPECT_EQ(binding.CaptionMgr()->Manager(), &captions);
        EXPECT_EQ(binding.EffectMgr()->Manager(), &effects);
        // The later manager of the same type is the one in use, and the earlier one's count must
        // fall back to zero.
        EXPECT_EQ(binding.MotionMgr()->Manager(), &laterMotions);
        EXPECT_EQ(binding.SubPicMgr()->Manager(), &subPictures);
        EXPECT_EQ(binding.MaskMgr()->Manager(), &masks);
        EXPECT_EQ(binding.TemplateMgr()->Manager(), &templates);
        EXPECT_EQ(binding.TemplateMgr()->GetCount(), 3);
        EXPECT_EQ(frames.references, 0) << "photo frames are not wrapped";
        EXPECT_EQ(motions.references, 0) << "the replaced wrapper released its manager";
        // Stand-in managers answer no interface of their own: no mask manager under the
        // sub-pictures, and a template folder gives a resource over nothing.
        EXPECT_EQ(binding.SubPicMgr()->MaskMgr(), nullptr);
        const auto added = binding.TemplateMgr()->AddTemplateFolder("/nowhere");
        ASSERT_TRUE(added);
        EXPECT_EQ(added->Resource(), nullptr);
        EXPECT_TRUE(added->GetId().isEmpty());
        // Unlike a theme folder, a media file that cannot be opened gives no resource at all.
        EXPECT_FALSE(binding.AVFileMgr()->OpenFile("/nowhere.png"));
        // The listener is added before the root is initialized, so events raised during
        // initialization already reach it.
        EXPECT_EQ(root.calls, "add initialize ");
    }
    // The end mirrors the start: the listener is taken off before the root is finalized, so the
    // root is not left holding a listener that is about to go.
    EXPECT_EQ(root.calls, "add initialize remove finalize ");
    EXPECT_TRUE(root.listeners.empty());
    EXPECT_EQ(root.references, 0);
    for (FakeManager* manager : {&media, &captions, &templates, &laterMotions})
        EXPECT_EQ(manager->references, 0);
}

TEST_F(BindingTest, WithoutAManagerOfATypeItsWrapperStaysNone) {
    FakeManager templates(RESMGR_TEMPLATES);
    root.managers = {&templates};
    // Without an event source the binding must still start; it only leaves out the listener.
    root.hasEvents = false;
    TMoxResourceLib binding(MakeFakeRoot);
    EXPECT_EQ(binding.AVFileMgr(), nullptr);
    EXPECT_EQ(binding.CaptionMgr(), nullptr);
    EXPECT_EQ(binding.MotionMgr(), nullptr);
    EXPECT_EQ(binding.EffectMgr(), nullptr);
    EXPECT_EQ(binding.TransitionMgr(), nullptr);
    EXPECT_EQ(binding.SubPicMgr(), nullptr);
    EXPECT_EQ(binding.MaskMgr(), nullptr);
    ASSERT_NE(binding.TemplateMgr(), nullptr);
    EXPECT_EQ(root.calls, "initialize ") << "no event source, no listener";
}

TEST_F(BindingTest, ARootThatCannotBeHadEndsTheStartWithItsMessage) {
    // A failing result and a success without a root must both end in the same kind of exception.
    for (TResourceRootFactory factory : {FailingRoot, EmptyRoot}) {
        // Caught by hand and not with a throw assertion, because the message has to be examined
        // too.
        try {
            TMoxResourceLib binding(factory);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.Message().startsWith("CreateMoxResourceLibInstance fail, "));
            EXPECT_TRUE(error.Message().contains("cannot run"));
        }
    }
}

TEST_F(BindingTest, TheListenerTakesEachMissingFileOnceAndStopsItsDelivery) {
    root.managers = {};
    TMoxResourceLib binding(MakeFakeRoot);
    // An ASSERT, since the next line takes the first listener and must not run on an empty list.
    ASSERT_EQ(root.listeners.size(), 1u);
    // The root keeps the listener by its interface. The cast back to the class is right because
    // the binding registered this very type, and it is needed to read the texts.
    auto* listener = static_cast<MoxEvent::TProjectEventListener*>(root.listeners[0]);
    // The first two paths differ only in letter case and count as one file, yet both events are
    // marked as handled. An event with another code is neither recorded nor marked.
    const struct {
        INT code;
        const char16_t* text;
        INT handled;
    } cases[] = {
        {EVENT_MEDIA_FILE_MISSING, u"/a/Photo.jpg", -1},
        {EVENT_MEDIA_FILE_MISSING, u"/A/PHOTO.JPG", -1},
        {EVENT_MEDIA_FILE_MISSING, u"/a/other.jpg", -1},
        {0x10002, u"/a/third.jpg", 0},
    };
    for (const auto& event : cases) {
        // The handled field starts at 0, so a -1 afterwards was written by the listener.
        EventRecord record{event.code, 0, event.text, 0};
        EXPECT_EQ(listener->OnEvent(nullptr, &record), S_OK);
        EXPECT_EQ(record.handled, event.handled);
    }
    // The spelling that came first is kept, and the files stay in the order they arrived.
    EXPECT_EQ(listener->Texts(), QStringList({"/a/Photo.jpg", "/a/other.jpg"}));
}

TEST(ManagerWrapper, GivesResourcesOnlyForIndexesItHolds) {
    FakeManager manager(RESMGR_MOTIONS, 2);
    TMoxResourceMgr wrapper(&manager, CreateResourceOf<TResourceBase>);
    EXPECT_EQ(wrapper.GetCount(), 2);
    // One below the first index, the first one past the end, and one far beyond it.
    for (INT index : {-1, 2, 100}) EXPECT_FALSE(wrapper.GetResource(index)) << index;
    {
        const auto resource = wrapper.GetResource(1);
        ASSERT_TRUE(resource);
        EXPECT_EQ(resource->GetName(), "item1");
        // The resource object holds the one reference; it is gone again when the block ends.
        EXPECT_EQ(manager.resources[1].references, 1);
    }
    EXPECT_EQ(manager.resources[1].references, 0);
    // A manager can fail in two ways, by answering without a resource or by refusing the call.
    // Both must give an empty result.
    manager.givesNothing = true;
    EXPECT_FALSE(wrapper.GetResource(0));
    manager.givesNothing = false;
    manager.refuses = true;
    EXPECT_FALSE(wrapper.GetResource(0));

    TMoxResourceMgr empty(nullptr, CreateResourceOf<TResourceBase>);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_FALSE(empty.GetResource(0));
    // With no creating function there is nothing to build the wrapper with, so a good index gives
    // nothing either.
    TMoxResourceMgr classless(&manager, nullptr);
    // Set back so that the empty result comes from the missing function and not from the manager's
    // refusal.
    manager.refuses = false;
    EXPECT_FALSE(classless.GetResource(0));
}

// The real root over a copy of the shipped resource folder.
class RealBindingTest : public coretest::ProjectFixture {};

TEST_F(RealBindingTest, TheShippedRootOffersEveryManagerButTransitions) {
    ASSERT_NE(ResourceLib, nullptr);
    EXPECT_EQ(ResourceLib->TransitionMgr(), nullptr);
    for (TMoxResourceMgr* wrapper : std::initializer_list<TMoxResourceMgr*>{
             ResourceLib->AVFileMgr(), ResourceLib->CaptionMgr(), ResourceLib->MotionMgr(),
             ResourceLib->EffectMgr(), ResourceLib->SubPicMgr(), ResourceLib->MaskMgr(),
             ResourceLib->TemplateMgr()})
        ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(ResourceLib->SubPicMgr()->MaskMgr(), nullptr);
    // Every shipped caption, motion, effect and theme has its identifying text.
    for (TMoxResourceMgr* wrapper : {static_cast<TMoxResourceMgr*>(ResourceLib->CaptionMgr()),
                                     static_cast<TMoxResourceMgr*>(ResourceLib->MotionMgr()),
                                     static_cast<TMoxResourceMgr*>(ResourceLib->EffectMgr()),
                                     static_cast<TMoxResourceMgr*>(ResourceLib->TemplateMgr())}) {
        // Without this check an empty manager would pass, as the loop below would never run.
        ASSERT_GT(wrapper->GetCount(), 0);
        for (INT index = 0; index < wrapper->GetCount(); ++index) {
            const auto resource = wrapper->GetResource(index);
            ASSERT_TRUE(resource);
            EXPECT_TRUE(resource->GetId().startsWith(u'{')) << resource->GetId().toStdString();
        }
    }
    const auto theme = ThemeNamed("Simple");
    ASSERT_TRUE(theme);
    EXPECT_TRUE(theme->IsValid());
    EXPECT_EQ(theme->GetDisplayName("ENG"), "Simple");
    EXPECT_EQ(QFileInfo(theme->GetFolder()).fileName(), "Simple");
    EXPECT_EQ(theme->GetTemplateType(), 1);
    EXPECT_TRUE(theme->Reload());
}

TEST_F(RealBindingTest, AMediaFileOpensAsAResourceAndAnythingElseDoesNot) {
    // The positive case comes first, so the two refusals at the end cannot be explained by a
    // manager that opens nothing.
    const QString photo = Photo("open.png");
    const auto resource = ResourceLib->AVFileMgr()->OpenFile(photo);
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->GetId(), photo);
    EXPECT_EQ(resource->GetFilePath(), photo);
    EXPECT_EQ(resource->GetResType(), RESTYPE_IMAGE);
    EXPECT_EQ(resource->GetMediaHint(), resource->GetName()) << "a picture has no length";
    const QString text = Scratch("notes.txt");
    // This file exists but holds no media, while the last path does not exist; both give no
    // resource.
    WriteText(text, "not a picture");
    EXPECT_FALSE(ResourceLib->AVFileMgr()->OpenFile(text));
    EXPECT_FALSE(ResourceLib->AVFileMgr()->OpenFile(Scratch("missing.png")));
}

TEST_F(RealBindingTest, ARefusedThemeFolderGivesAResourceOverNothing) {
    const auto refused = ResourceLib->TemplateMgr()->AddTemplateFolder(Scratch("empty"));
    // The pointer is set even though the folder was refused, so a caller has to ask IsValid and
    // not test the pointer.
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->IsValid());
    EXPECT_TRUE(refused->GetId().isEmpty());
    EXPECT_TRUE(refused->GetName().isEmpty());
}

// The theme's files arrive one at a time, with a reload and a check after each. This shows that a
// single missing file is enough to keep the theme invalid, and that the same resource object picks
// up the change without being added again.
TEST_F(RealBindingTest,
       AThemeListedByItsDescriptionAloneIsNotValidUntilItsTimelineAndTheFilesItNamesArrive) {
    const QString shipped = QString(QUELLARY_PROGRAM_FOLDER) + "/Templates/Simple/";
    const QString folder = Scratch("Listed");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The description alone supplies the id and the folder entry; no timeline exists yet.
    WriteText(folder + "/Template.ini",
              "<Template><Alians>Listed</Alians><GUID>{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0F0F}"
              "</GUID><Description>ENG=Listed</Description><Type>1</Type></Template>");
    const auto listed = ResourceLib->TemplateMgr()->AddTemplateFolder(folder);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->GetId(), "{6E1F3A20-5B7C-4D2E-9A11-0C5E7B3D0F0F}");
    EXPECT_EQ(listed->GetFolder(), folder);
    EXPECT_FALSE(listed->IsValid());
    ASSERT_TRUE(QFile::copy(shipped + "Template.xml", folder + "/Template.xml"));
    // Reload succeeds while the theme stays invalid, so its result must not be taken for validity.
    EXPECT_TRUE(listed->Reload());
    EXPECT_FALSE(listed->IsValid()) << "its timeline names files that are not there";
    ASSERT_TRUE(QFile::copy(shipped + "Music.mp3", folder + "/Music.mp3"));
    EXPECT_TRUE(listed->Reload());
    EXPECT_FALSE(listed->IsValid()) << "its timeline names a placeholder that is not there";
    ASSERT_TRUE(QFile::copy(shipped + "Placeholder.jpg", folder + "/Placeholder.jpg"));
    EXPECT_TRUE(listed->Reload());
    // Only now are the description, the timeline, the music and the placeholder all in place.
    EXPECT_TRUE(listed->IsValid());
}

}  // namespace
