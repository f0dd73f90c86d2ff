// The saved-projects list over a scratch projects folder: what it lists and in which order, the
// project resources it hands out, and deleting.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "base/com/Bstr.h"
#include "core/ProjectMgr.h"
#include "core/WideText.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Exceptions.h"

namespace {

namespace fs = std::filesystem;

// Works on real files in a scratch folder, whose ages the tests choose so that the expected order
// is known.
class ProjectMgrTest : public ::testing::Test {
protected:
    QString Folder() const { return QString::fromStdString(m_scratch.Path().string()); }
    QString Path(const char* name) const { return Folder() + '/' + name; }
    // A file with a modification time `age` seconds before a fixed moment.
    void Touch(const char* name, int age) const {
        const fs::path path = m_scratch / name;
        // The file holds its own name as content. It is written before the time is set, because
        // writing would move the modification time to the present.
        testsupport::WriteFileBytes(path, name);
        fs::last_write_time(path, m_now - std::chrono::seconds(age));
    }

private:
    testsupport::ScratchFolder m_scratch;
    // Read once per test, so files touched with the same age get exactly the same time and really
    // tie.
    fs::file_time_type m_now = fs::file_time_type::clock::now();
};

TEST_F(ProjectMgrTest, ListsProjectFilesNewestFirstAndTiesInByteOrder) {
    Touch("old.vxp", 300);
    Touch("b.vxp", 100);
    Touch("a.vxp", 100);
    Touch("new.VXP", 10);
    // The entries with age 0 would head the list if they were accepted: two have other extensions
    // and one is called "vxp" without a dot. The folder below has the right extension but is not a
    // file.
    Touch("notes.txt", 0);
    Touch("new.bmp", 0);
    Touch("vxp", 0);
    fs::create_directory(fs::path(Folder().toStdString()) / "folder.vxp");
    TKQProjectMgr manager(Folder());
    // The manager adds the closing slash when it is missing. A folder given with one keeps it as
    // it is, as the next test shows.
    EXPECT_EQ(manager.Folder(), Folder() + '/');
    EXPECT_EQ(manager.Paths(),
              QStringList({Path("new.VXP"), Path("a.vxp"), Path("b.vxp"), Path("old.vxp")}));
    // The list is a snapshot: the new time moves this file from last to first only once Refresh
    // has read the folder again.
    Touch("old.vxp", 0);
    manager.Refresh();
    EXPECT_EQ(manager.GetCount(), 4);
    EXPECT_EQ(manager.Paths().first(), Path("old.vxp"));
}

TEST_F(ProjectMgrTest, AMissingFolderListsNothing) {
    TKQProjectMgr manager(Path("absent/"));
    EXPECT_EQ(manager.Folder(), Path("absent/"));
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(ProjectMgrTest, AProjectResourceNamesItsFileAndItsPictureBesideIt) {
    // The name has two dots to show that only the last extension is removed, for the name as well
    // as for the picture.
    Touch("My Trip.v1.vxp", 0);
    TKQProjectMgr manager(Folder());
    const auto resource = manager.GetProject(0);
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->GetId(), Path("My Trip.v1.vxp"));
    EXPECT_EQ(resource->GetFilePath(), Path("My Trip.v1.vxp"));
    EXPECT_EQ(resource->GetName(), "My Trip.v1");
    EXPECT_EQ(resource->GetThumbnailPath(), Path("My Trip.v1.bmp"));
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    EXPECT_FALSE(resource->GetThumbnailBits(&header, &bits)) << "consumers load the picture";

    IMoxResource* project = resource->Resource();
    // An arbitrary start value shows that the call reports success without writing a type.
    INT type = 1234;
    EXPECT_EQ(project->GetType(&type), S_OK);
    EXPECT_EQ(type, 1234) << "no type code";
    // These pointers are never followed. They start as non-null so that the checks below prove the
    // call cleared them.
    IMediaStream* video = reinterpret_cast<IMediaStream*>(1);
    IMediaStream* audio = reinterpret_cast<IMediaStream*>(1);
    EXPECT_EQ(project->CreateMediaStream(&video, &audio), S_OK);
    EXPECT_EQ(video, nullptr);
    EXPECT_EQ(audio, nullptr);
    // The call succeeds but has no effect, so callers cannot rename a project this way. SetPath on
    // the thumbnail below behaves alike.
    EXPECT_EQ(project->SetName(u"other"), S_OK);
    EXPECT_EQ(resource->GetName(), "My Trip.v1") << "the name stays the file's";

    ComPtr<IThumbnail> thumbnail;
    ASSERT_EQ(project->GetThumbnail(thumbnail.Put()), S_OK);
    EXPECT_EQ(thumbnail->IsEmpty(), 1);
    BITMAPINFOHEADER held{};
    // Starts at a real header, so a null afterwards can only come from the call.
    BITMAPINFOHEADER* given = &held;
    EXPECT_EQ(thumbnail->GetBitmap(&given, &bits), S_OK);
    EXPECT_EQ(given, nullptr);
    EXPECT_EQ(thumbnail->SetPath(u"/elsewhere.bmp"), S_OK);
    EXPECT_EQ(TextOfCall([&](BSTR* text) { return thumbnail->GetPath(text); }),
              Path("My Trip.v1.bmp"));
    EXPECT_EQ(project->GetThumbnail(nullptr), E_POINTER);
}

TEST_F(ProjectMgrTest, AnIndexOutsideTheListRaisesTheListError) {
    Touch("one.vxp", 0);
    TKQProjectMgr manager(Folder());
    // With one entry only index 0 is valid, and these are its nearest neighbours on both sides.
    for (int index : {-1, 1}) EXPECT_THROW(manager.GetProject(index), EListError) << index;
}

TEST_F(ProjectMgrTest, DeletingRemovesTheFileItsPictureAndItsEntry) {
    Touch("keep.vxp", 100);
    Touch("gone.vxp", 0);
    Touch("gone.bmp", 0);
    TKQProjectMgr manager(Folder());
    // The file gone.vxp is newer than keep.vxp, which puts it at index 0.
    const auto gone = manager.GetProject(0);
    ASSERT_EQ(gone->GetFilePath(), Path("gone.vxp"));
    manager.DeleteProject(gone.get());
    EXPECT_EQ(manager.Paths(), QStringList{Path("keep.vxp")});
    EXPECT_FALSE(QFileInfo::exists(Path("gone.vxp")));
    EXPECT_FALSE(QFileInfo::exists(Path("gone.bmp")));
    EXPECT_TRUE(QFileInfo::exists(Path("keep.vxp")));
    // Without a picture the project file still goes.
    const auto keep = manager.GetProject(0);
    manager.DeleteProject(keep.get());
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(Path("keep.vxp")));
}

TEST_F(ProjectMgrTest, DeletingAProjectNotInTheListRaisesBeforeAnyFileGoes) {
    Touch("listed.vxp", 0);
    TKQProjectMgr manager(Folder());
    // Made after the manager read the folder, so these files exist on disk but have no entry in
    // its list.
    Touch("later.vxp", 0);
    Touch("later.bmp", 0);
    const ComPtr<IKQProject> later(new TKQProject(Path("later.vxp")));
    TKQProjectResource resource(later.Get());
    // The entry is looked up before anything is deleted, so the error leaves both files and the
    // list as they were.
    EXPECT_THROW(manager.DeleteProject(&resource), EListError);
    EXPECT_TRUE(QFileInfo::exists(Path("later.vxp")));
    EXPECT_TRUE(QFileInfo::exists(Path("later.bmp")));
    EXPECT_EQ(manager.GetCount(), 1);
}

// The last extension is replaced whatever its case. A dot in a folder name does not count, so
// "/p.d/trip" has no extension to replace and gets ".bmp" added.
TEST(ProjectThumbnail, ThePictureTakesTheProjectsNameWithBmp) {
    const struct {
        const char* project;
        const char* picture;
    } cases[] = {
        {"/p/trip.vxp", "/p/trip.bmp"},
        {"/p/trip.v2.vxp", "/p/trip.v2.bmp"},
        {"/p.d/trip", "/p.d/trip.bmp"},
        {"trip.VXP", "trip.bmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectThumbnailPath(c.project), c.picture);
}

}  // namespace
