// The process-wide manager: one object for every caller, its list operations, the settings it
// reads, loading and saving the list file, and the process-wide listener list. Each test runs in
// its own process, so each starts with a fresh manager.
#include <sys/resource.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <thread>

#include "MediaryTestBase.h"
#include "mediary/Mediary.h"

namespace mediarytest {
namespace {

// The tests here call InitializeManager() themselves, some of them twice and some not at all,
// because what the manager answers before it is initialized is part of what they check. The flag
// is cleared in the constructor since GoogleTest runs that before SetUp().
class ManagerTest : public MediaryTest {
protected:
    ManagerTest() { m_initializeInSetUp = false; }
};

constexpr Pixel kBlue{200, 40, 20, 255};

TEST_F(ManagerTest, EveryCreateCallGivesTheSameManagerThatOutlivesItsClients) {
    setenv("QUELLARY_TRACE_DEBUG", "1", 1);  // the hand-outs are traced at the debug level
    EXPECT_EQ(CreateAVFileResourceMgrInstance(nullptr), E_POINTER);
    WriteSolidPicture(m_scratch / "a.png", 8, 8, kBlue);
    {
        // The two manager pointers and the resource live only in this block. By the closing brace
        // the test has let go of them all, so the count of 1 read afterwards through a newly asked
        // pointer shows that the manager and its list do not depend on a client holding them.
        ComPtr<IMoxResourceMgr> first, second;
        ASSERT_EQ(CreateAVFileResourceMgrInstance(first.PutVoid()), S_OK);
        ASSERT_EQ(CreateAVFileResourceMgrInstance(second.PutVoid()), S_OK);
        EXPECT_EQ(first.Get(), second.Get());
        ComPtr<IAVFileResource> resource = Open(m_scratch / "a.png");
        ASSERT_EQ(
            QueryAs<IAVFileResourceMgr>(first.Get(), IID_IAVFileResourceMgr)->Add(resource.Get()),
            S_OK);
    }
    ComPtr<IMoxResourceMgr> again;
    ASSERT_EQ(CreateAVFileResourceMgrInstance(again.PutVoid()), S_OK);
    INT count = 0;
    EXPECT_EQ(again->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1) << "the list went with the last client";
    EXPECT_NE(
        Trace().find("_MediaryLib::CreateAVFileResourceMgrInstance()_Create AVFileResourceMgr "
                     "Instance Succeed!"),
        std::string::npos);
    unsetenv("QUELLARY_TRACE_DEBUG");
}

TEST_F(ManagerTest, FreshManagerIsAnEmptyMediaFileManager) {
    ComPtr<IAVFileResourceMgr> manager = Manager();
    // Starts at -1, so that the 0 read next can only have been written by GetCount.
    INT value = -1;
    EXPECT_EQ(manager->GetCount(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(manager->GetType(&value), S_OK);
    EXPECT_EQ(value, RESMGR_MEDIA_FILES);
    EXPECT_EQ(manager->Clear(), S_OK);
    EXPECT_EQ(manager->GetCount(nullptr), E_POINTER);
    EXPECT_EQ(manager->GetType(nullptr), E_POINTER);
    EXPECT_EQ(manager->Initialize(nullptr), E_POINTER);
    EXPECT_EQ(manager->CreateFromFile(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(manager->CreateFromXml(nullptr, 0, nullptr), E_POINTER);

    // A made-up address that is compared but not dereferenced. A refused GetResource has to leave
    // the caller's pointer as it was, so the marker must still be there after the call.
    auto* untouched = reinterpret_cast<IMoxResource*>(0x1234);
    // The list is empty, so -1 lies below the range and 0 is already one past its end.
    for (INT index : {-1, 0}) {
        IMoxResource* out = untouched;
        EXPECT_EQ(manager->GetResource(index, &out), E_INVALIDARG) << index;
        EXPECT_EQ(out, untouched);
    }
    // Index 0 is out of range here as well, yet the answer is E_POINTER: the null pointer takes
    // precedence over the bad index.
    EXPECT_EQ(manager->GetResource(0, nullptr), E_POINTER);

    ComPtr<IEventHandle> events = QueryAs<IEventHandle>(manager.Get(), IID_IEventHandle);
    ASSERT_TRUE(events);
    // COM identity rule: asking for IUnknown through whichever interface of an object must give
    // the same pointer. The interface pointers themselves may differ in address, so only the two
    // IUnknown pointers can be compared.
    ComPtr<IUnknown> fromEvents = QueryAs<IUnknown>(events.Get(), IID_IUnknown);
    ComPtr<IUnknown> fromManager = QueryAs<IUnknown>(manager.Get(), IID_IUnknown);
    EXPECT_EQ(fromEvents.Get(), fromManager.Get());
    // Starts non-null, because a refused QueryInterface must set the pointer to null, unlike the
    // refused GetResource above, which leaves it alone.
    void* out = this;
    EXPECT_EQ(manager->QueryInterface(IID_IAVFileResource, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

// The list keeps duplicates and Remove takes out one occurrence per call: the count goes 2, 1, 0,
// and a third Remove finds nothing and answers E_INVALIDARG. A null resource gets different codes
// from the two methods, E_POINTER from Add and E_FAIL from Remove.
TEST_F(ManagerTest, AddTwiceThenRemoveOnceLeavesOneEntry) {
    WriteSolidPicture(m_scratch / "a.png", 8, 8, kBlue);
    ComPtr<IAVFileResourceMgr> manager = Manager();
    ComPtr<IAVFileResource> resource = Open(m_scratch / "a.png");
    EXPECT_EQ(manager->Add(nullptr), E_POINTER);
    EXPECT_EQ(manager->Remove(nullptr), E_FAIL);
    ASSERT_EQ(manager->Add(resource.Get()), S_OK);
    ASSERT_EQ(manager->Add(resource.Get()), S_OK);
    INT count = 0;
    manager->GetCount(&count);
    EXPECT_EQ(count, 2);

    EXPECT_EQ(manager->Remove(resource.Get()), S_OK);
    manager->GetCount(&count);
    EXPECT_EQ(count, 1);
    ComPtr<IMoxResource> listed;
    ASSERT_EQ(manager->GetResource(0, listed.Put()), S_OK);
    EXPECT_EQ(listed.Get(), static_cast<IMoxResource*>(resource.Get()));

    EXPECT_EQ(manager->Remove(resource.Get()), S_OK);
    EXPECT_EQ(manager->Remove(resource.Get()), E_INVALIDARG);
    manager->GetCount(&count);
    EXPECT_EQ(count, 0);
}

// Three pictures are listed and saved; the second one is deleted before the list is read again.
TEST_F(ManagerTest, ListWithAMissingFileLoadsTheOthersAndTellsEarlierListeners) {
    InitializeManager();
    ComPtr<IAVFileResourceMgr> manager = Manager();
    std::vector<fs::path> files;
    for (const char* name : {"first.png", "second.jpg", "third.bmp"}) {
        files.push_back(m_scratch / name);
        WriteSolidPicture(files.back(), 16, 12, kBlue);
        ComPtr<IAVFileResource> resource = Open(files.back());
        manager->Add(resource.Get());
    }
    ASSERT_EQ(manager->Save(), S_OK);
    // Empties the list in memory so that only entries read from the file are counted later, as
    // initializing again adds to what is already listed. It goes from index 2 down to 0 because a
    // removal would shift the entries behind it.
    for (int index = 2; index >= 0; --index) {
        ComPtr<IMoxResource> entry;
        manager->GetResource(index, entry.Put());
        manager->Remove(QueryAs<IAVFileResource>(entry.Get(), IID_IAVFileResource).Get());
    }
    // Deleted only after the save, so the list file still names this picture when it is read
    // again.
    fs::remove(files[1]);

    RecordingListener listener;
    ComPtr<IEventHandle> events = QueryAs<IEventHandle>(manager.Get(), IID_IEventHandle);
    // Must come before the second InitializeManager(), since the missing file is reported while
    // the list is being loaded.
    ASSERT_EQ(events->Add(&listener), S_OK);
    InitializeManager();

    INT count = 0;
    manager->GetCount(&count);
    ASSERT_EQ(count, 2);
    std::vector<std::u16string> names;
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> entry;
        ASSERT_EQ(manager->GetResource(index, entry.Put()), S_OK);
        Bstr name;
        entry->GetName(name.Put());
        names.push_back(name.Text());
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"first", u"third"}));
    // Loading raises one event, for the one missing file, and goes on to the third entry. The
    // event's text is the path of the missing file.
    EXPECT_EQ(listener.codes, std::vector<INT>{EVENT_MEDIA_FILE_MISSING});
    EXPECT_EQ(listener.texts, std::vector<std::u16string>{WidePath(files[1])});
    EXPECT_NE(Trace().find("AVFileResouorceMgrObj("), std::string::npos);
    EXPECT_NE(Trace().find("_CAVFileResouorceMgrObj::Initialize()_Load 2 File Resource!"),
              std::string::npos);
    // The listener is a local of this test while the manager lives on, so it has to be taken off
    // before it is destroyed.
    events->Remove(&listener);
}

// Initialize adds the file's entries to the list instead of replacing it: one entry is already in
// memory, and each of the two later calls reads the one saved entry again, which makes 1 + 1 + 1 =
// 3.
TEST_F(ManagerTest, InitializingTwiceListsEveryEntryTwice) {
    WriteSolidPicture(m_scratch / "a.png", 8, 8, kBlue);
    InitializeManager();
    ComPtr<IAVFileResourceMgr> manager = Manager();
    manager->Add(Open(m_scratch / "a.png").Get());
    ASSERT_EQ(manager->Save(), S_OK);
    InitializeManager();
    InitializeManager();
    INT count = 0;
    manager->GetCount(&count);
    EXPECT_EQ(count, 3);
}

// An empty list still produces a complete file. The comparison is byte for byte, so the
// self-closed array element and the CRLF line ends, including the last one, are part of the
// format.
TEST_F(ManagerTest, SavingAnEmptyListWritesAnEmptyArray) {
    InitializeManager();
    ASSERT_EQ(Manager()->Save(), S_OK);
    const std::string text = testsupport::ReadFileBytes(m_resource / "AVFileResource.xml");
    EXPECT_EQ(text, "<AVFileResource>\r\n<AVFileResArray/>\r\n</AVFileResource>\r\n");
}

// Writing stops with a full disk (here: a file size limit), and the list written before stays.
TEST_F(ManagerTest, FailedSaveAnswersFailAndKeepsTheOldList) {
    WriteSolidPicture(m_scratch / "a.png", 64, 48, kBlue);
    InitializeManager();
    ComPtr<IAVFileResourceMgr> manager = Manager();
    manager->Add(Open(m_scratch / "a.png").Get());
    ASSERT_EQ(manager->Save(), S_OK);
    const fs::path list = m_resource / "AVFileResource.xml";
    const std::string before = testsupport::ReadFileBytes(list);
    // A second entry makes the new list longer than the saved one. With the limit set to the old
    // file's size, the new file cannot be written whole.
    manager->Add(Open(m_scratch / "a.png").Get());

    // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit fails with
    // an error instead, which Save can then report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. The hard limit stays as it was, because a process without
    // privileges could not raise it again to restore the old value.
    const rlimit small{before.size(), limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const HRESULT saved = manager->Save();
    // Restored before the checks, so that nothing else the process writes is cut short by the
    // small limit.
    setrlimit(RLIMIT_FSIZE, &limit);

    EXPECT_EQ(saved, E_FAIL);
    EXPECT_EQ(testsupport::ReadFileBytes(list), before);
    // Two files are expected, the list and one other that belongs in the folder; a leftover from
    // the failed save would make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_resource), fs::directory_iterator()), 2)
        << "a temporary file was left beside the list";
}

// Initialize has to come before Save, even when there is nothing in the list to write.
TEST_F(ManagerTest, SavingBeforeInitializingAnswersFail) {
    EXPECT_EQ(Manager()->Save(), E_FAIL);
}

// Writers on several threads of the program share its one manager: each holds the list while it
// reads it again, adds its photo and saves, and the list keeps every photo.
TEST_F(ManagerTest, WritersOnThreadsKeepEveryEntry) {
    ComPtr<IAVFileResourceMgr> manager = Manager();
    const ComPtr<IMediaListFile> listFile =
        QueryAs<IMediaListFile>(manager.Get(), IID_IMediaListFile);
    // Every round uses its own folder but the same manager, so entries of an earlier round could
    // show up in a later one if the list were not read anew.
    for (const int writers : {2, 5, 8}) {
        SCOPED_TRACE(std::to_string(writers) + " writers");
        const fs::path folder = m_scratch / ("list" + std::to_string(writers));
        fs::create_directories(folder);
        ASSERT_EQ(manager->Initialize(WidePath(folder.string() + "/").c_str()), S_OK);
        std::vector<fs::path> photos;
        for (int index = 0; index < writers; ++index) {
            photos.push_back(folder / ("q" + std::to_string(index) + ".png"));
            // The highest index is 7, so the first channel reaches at most 140 and fits a byte.
            WriteSolidPicture(photos.back(), 64, 48, {BYTE(20 * index), 90, 40, 255});
        }
        // The lambda copies the photo's path but refers to the other locals, which stay alive
        // because all threads are joined before the round ends.
        std::vector<std::thread> threads;
        for (const fs::path& photo : photos)
            threads.emplace_back([&, photo] {
                // Opened before the lock is taken, so the threads may open their pictures at the
                // same time and only the change of the list is done one by one.
                const ComPtr<IAVFileResource> resource = Open(photo);
                // The lock is held from before Add until after Save. If it were let go in between,
                // another writer could save its own list and one of the two photos would be lost.
                // A failed ASSERT here leaves only the lambda, not the test.
                ASSERT_EQ(listFile->LockList(kMediaListWaitMilliseconds, nullptr), S_OK);
                EXPECT_EQ(manager->Add(resource.Get()), S_OK);
                EXPECT_EQ(manager->Save(), S_OK);
                EXPECT_EQ(listFile->UnlockList(), S_OK);
            });
        for (std::thread& thread : threads) thread.join();

        // The writers have been joined and have unlocked, so no waiting time is needed. The
        // comparison below accepts only this round's photos: in the round of 5, the 2 photos of
        // the round before must be gone.
        ASSERT_EQ(listFile->LockList(0, nullptr), S_OK);
        // The order of the entries depends on which thread got the lock first, so order is
        // ignored; a multiset still shows a photo that was listed twice.
        std::multiset<std::u16string> listed;
        INT count = 0;
        manager->GetCount(&count);
        for (INT index = 0; index < count; ++index) {
            ComPtr<IMoxResource> entry;
            ASSERT_EQ(manager->GetResource(index, entry.Put()), S_OK);
            Bstr path;
            QueryAs<IAVFileResource>(entry.Get(), IID_IAVFileResource)->GetFilePath(path.Put());
            listed.insert(std::u16string(path.View()));
        }
        listFile->UnlockList();
        std::multiset<std::u16string> expected;
        for (const fs::path& photo : photos) expected.insert(WidePath(photo));
        EXPECT_EQ(listed, expected);
        // The lock file exists only while the list is held and must be gone after the last unlock.
        EXPECT_FALSE(fs::exists(folder / "AVFileResource.xml.lock"));
    }
}

// A writer that finds the list held waits for the bound given, then gives up naming the writer
// that holds it, and changes nothing; once the list is let go it takes it.
TEST_F(ManagerTest, AListHeldByAnotherWriterIsNamedAfterTheWait) {
    InitializeManager();
    const ComPtr<IMediaListFile> listFile =
        QueryAs<IMediaListFile>(Manager().Get(), IID_IMediaListFile);
    // Letting go of a list that is not held is no error, but it is told apart by S_FALSE.
    EXPECT_EQ(listFile->UnlockList(), S_FALSE);
    ASSERT_EQ(listFile->LockList(0, nullptr), S_OK);
    HRESULT locked = S_OK;
    Bstr holder;
    // The second attempt comes from another thread of this process, so the holder it names is this
    // very process. Joining at once keeps the references to the locals valid and the result ready
    // for the check.
    std::thread([&] { locked = listFile->LockList(10, holder.Put()); }).join();
    EXPECT_EQ(locked, MEDIARY_E_LIST_BUSY);
    EXPECT_EQ(win::Utf16ToUtf8(holder.View()),
              "MediaryTest (process " + std::to_string(getpid()) + ")");
    EXPECT_EQ(listFile->UnlockList(), S_OK);
    // This thread ends while it holds the list, and the main thread unlocks it below with S_OK:
    // the lock is not bound to the thread that took it. A successful lock leaves the holder's name
    // empty.
    std::thread([&] { locked = listFile->LockList(0, holder.Put()); }).join();
    EXPECT_EQ(locked, S_OK);
    EXPECT_FALSE(holder);
    EXPECT_EQ(listFile->UnlockList(), S_OK);
}

// A listener copied into a resource and later removed from the manager is never called; one
// added to the resource itself is.
TEST_F(ManagerTest, ListenerRemovedFromTheManagerIsNeverCalled) {
    const fs::path file = m_scratch / "a.png";
    WriteSolidPicture(file, 8, 8, kBlue);
    ComPtr<IAVFileResourceMgr> manager = Manager();
    ComPtr<IEventHandle> events = QueryAs<IEventHandle>(manager.Get(), IID_IEventHandle);
    // The three listeners differ in when they are registered: one before the resource is opened,
    // one after, and one on the resource itself. A resource takes over the manager's listeners
    // when it is made, so the late one is not known to it.
    RecordingListener removed, own, late;
    events->Add(&removed);
    ComPtr<IAVFileResource> resource = Open(file);
    events->Add(&late);
    ASSERT_EQ(events->Remove(&removed), S_OK);
    EXPECT_EQ(events->Remove(&removed), S_OK) << "removing an absent listener";
    EXPECT_EQ(events->Add(nullptr), E_FAIL);
    EXPECT_EQ(events->Remove(nullptr), E_FAIL);
    QueryAs<IEventHandle>(resource.Get(), IID_IEventHandle)->Add(&own);

    // With the file gone, CreateMediaStream fails and reports the missing file, which is the event
    // the listeners are checked for.
    fs::remove(file);
    ComPtr<IMediaStream> stream;
    EXPECT_EQ(resource->CreateMediaStream(stream.Put(), nullptr), E_FAIL);
    EXPECT_TRUE(removed.codes.empty());
    EXPECT_TRUE(late.codes.empty()) << "registered after the resource was made";
    EXPECT_EQ(own.codes, std::vector<INT>{EVENT_MEDIA_FILE_MISSING});
    events->Remove(&late);
}

TEST_F(ManagerTest, ListenersAreCalledInOrderUntilOneHandlesTheEvent) {
    const fs::path file = m_scratch / "a.png";
    WriteSolidPicture(file, 8, 8, kBlue);
    ComPtr<IAVFileResourceMgr> manager = Manager();
    ComPtr<IEventHandle> events = QueryAs<IEventHandle>(manager.Get(), IID_IEventHandle);
    RecordingListener twice, handler(true), after;
    // Registering the same listener twice is allowed and counts twice, so a single event reaches
    // it 2 times. The handler then receives it once and ends the round, and the listener behind it
    // gets nothing.
    events->Add(&twice);
    events->Add(&twice);
    events->Add(&handler);
    events->Add(&after);
    ComPtr<IAVFileResource> resource = Open(file);
    fs::remove(file);
    ComPtr<IMediaStream> stream;
    resource->CreateMediaStream(stream.Put(), nullptr);
    EXPECT_EQ(twice.codes.size(), 2u);
    EXPECT_EQ(handler.codes.size(), 1u);
    EXPECT_TRUE(after.codes.empty());
    for (RecordingListener* listener : {&twice, &handler, &after}) events->Remove(listener);
}

// The shipped settings file gives 160 x 120 thumbnails; copies go to the user's cache folder
// whatever its image-save folder says.
TEST_F(ManagerTest, ShippedSettingsGiveTheMediaManagersEntry) {
    // The manager is given a copy in the scratch folder, so the program's own folder is not used
    // as its working folder.
    const fs::path shipped = m_scratch / "Shipped";
    fs::create_directories(shipped);
    fs::copy_file(fs::path(PROGRAM_FOLDER) / "Resource" / "MoxResourceLib.xml",
                  shipped / "MoxResourceLib.xml");
    // Home and configuration folders point into the scratch folder, which keeps the test
    // independent of the real user's files.
    setenv("HOME", (m_scratch / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_scratch / "config").c_str(), 1);
    ASSERT_EQ(Manager()->Initialize(WidePath(shipped.string() + "/").c_str()), S_OK);

    // The picture is 2:1, so fitting it to a width of 160 would give a height of 80. The expected
    // 160 x 120 shows that the thumbnail has the size from the settings whatever the picture's
    // proportions.
    WriteSolidPicture(m_scratch / "wide.jpg", 2048, 1024, kBlue);
    ComPtr<IAVFileResource> resource = Open(m_scratch / "wide.jpg");
    ComPtr<IThumbnail> thumbnail;
    ASSERT_EQ(resource->GetThumbnail(thumbnail.Put()), S_OK);
    INT width = 0, height = 0;
    thumbnail->GetSize(&width, &height);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    Bstr saved;
    ASSERT_EQ(QueryAs<IImageFileResource>(resource.Get(), IID_IImageFileResource)
                  ->GetSavedImagePath(saved.Put()),
              S_OK);
    const fs::path copy = fs::path(win::Utf16ToUtf8(saved.View()));
    EXPECT_EQ(copy.parent_path(), Saved());
    EXPECT_TRUE(fs::exists(copy));
}

// One settings file, given as its text, with the thumbnail sizes expected from it. The last field
// says whether the trace must report that the settings were not loaded; that is separate from the
// sizes, since a file can load and still give 80 x 60.
struct SettingsCase {
    const char* name;
    const char* file;  // null: no settings file
    INT resWidth, resHeight, clipWidth, clipHeight;
    bool traced;
};

// Test names show the case's name, not its bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsTest : public ManagerTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTest, SettingsDecideTheThumbnailSizes) {
    const SettingsCase& test = GetParam();
    // Clears away an existing settings file first, so that a case with a null text really runs
    // without one. The new file must be in place before InitializeManager(), which reads it.
    fs::remove(m_resource / "MoxResourceLib.xml");
    if (test.file) testsupport::WriteFileBytes(m_resource / "MoxResourceLib.xml", test.file);
    InitializeManager();
    // The picture is only 8 x 8, smaller than all the sizes expected, so the sizes measured below
    // cannot come from the picture itself.
    WriteSolidPicture(m_scratch / "a.png", 8, 8, kBlue);
    ComPtr<IAVFileResource> resource = Open(m_scratch / "a.png");
    ComPtr<IThumbnail> res, clip;
    ASSERT_EQ(resource->GetThumbnail(res.Put()), S_OK);
    ASSERT_EQ(resource->GetClipThumbnail(clip.Put()), S_OK);
    INT size[4] = {};
    res->GetSize(&size[0], &size[1]);
    clip->GetSize(&size[2], &size[3]);
    EXPECT_EQ(size[0], test.resWidth);
    EXPECT_EQ(size[1], test.resHeight);
    EXPECT_EQ(size[2], test.clipWidth);
    EXPECT_EQ(size[3], test.clipHeight);
    const bool traced =
        Trace().find(
            "_CAVFileResouorceMgrObj::InitThumbInfo()_ResourceLib xml not load, use "
            "default param") != std::string::npos;
    EXPECT_EQ(traced, test.traced);
}

// There are two sets of defaults. Without a usable entry both sizes are 80 x 60, as when the only
// entry has type 2 and its 33 is ignored. Once an entry with a thumbnail group is found, a zero or
// missing key falls back to 160 or 120 by itself: width 0 becomes 160, height 90 stays, " 64px" is
// read as 64, and the absent clip height becomes 120. In the last case the type 0 entry has no
// group, so the next one, which names no type, supplies 40 x 30 and 20 x 10.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsTest,
    ::testing::Values(
        SettingsCase{"NoFile", nullptr, 80, 60, 80, 60, true},
        SettingsCase{"OtherRoot", "<Settings/>", 80, 60, 80, 60, true},
        SettingsCase{"NoMediaEntry",
                     "<MoxResourceLib><ResourceMgr><ResourceMgrType>2</ResourceMgrType>"
                     "<ThumbnaiInfo><ResThumbWidth>33</ResThumbWidth></ThumbnaiInfo>"
                     "</ResourceMgr></MoxResourceLib>",
                     80, 60, 80, 60, false},
        SettingsCase{"ZeroAndMissingKeys",
                     "<MoxResourceLib><ResourceMgr><ResourceMgrType>0</ResourceMgrType>"
                     "<ThumbnaiInfo><ResThumbWidth>0</ResThumbWidth><ResThumbHeight>90"
                     "</ResThumbHeight><ClipThumbWidth> 64px</ClipThumbWidth></ThumbnaiInfo>"
                     "</ResourceMgr></MoxResourceLib>",
                     160, 90, 64, 120, false},
        SettingsCase{"FirstEntryWithoutGroupIsPassedOver",
                     "<MoxResourceLib><ResourceMgr><ResourceMgrType>0</ResourceMgrType>"
                     "</ResourceMgr><ResourceMgr><ThumbnaiInfo><ResThumbWidth>40</ResThumbWidth>"
                     "<ResThumbHeight>30</ResThumbHeight><ClipThumbWidth>20</ClipThumbWidth>"
                     "<ClipThumbHeight>10</ClipThumbHeight></ThumbnaiInfo></ResourceMgr>"
                     "</MoxResourceLib>",
                     40, 30, 20, 10, false}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace mediarytest
