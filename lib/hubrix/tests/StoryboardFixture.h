// What the tests of the storyboard operations, the project file and the template change share:
// the program's file list for AddMediaFiles, a short description of the storyboard and the
// layout's invariants.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HubrixFixture.h"

namespace hubrixtest {

// The program's list of files: records the calls the service makes and can cancel after a
// number of handled files.
class FileList final : public IAddClipsParams {
public:
    explicit FileList(std::vector<std::optional<std::u16string>> names)
        : m_names(std::move(names)) {}

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetFileCount(INT* count) override;
    HRESULT GetFileName(INT index, LPCWSTR* name) override;
    HRESULT OnProgress(INT handled) override;
    HRESULT AddFailed(BSTR name) override;
    HRESULT GetCancelled(INT* cancelled) override;

    std::optional<INT> cancelAfter;  // handled files after which the list answers cancelled
    std::vector<INT> asked;          // indexes in the order GetFileName was called
    std::vector<INT> progress;
    std::vector<std::optional<std::u16string>> failed;  // nullopt for a null BSTR

private:
    std::vector<std::optional<std::u16string>> m_names;
};

class StoryboardTest : public HubrixTest {
protected:
    // Opens the standard theme as a new project.
    void OpenStandard();
    // Adds picture files (written at 64x36) named as given at `index`; the list used.
    FileList AddPictures(const std::vector<std::string>& names, INT index);
    // Each item as a word: the file name of a picture or video, "caption" for a caption item of a
    // replaceable group, "opening" / "closing" for the fixed items.
    std::vector<std::string> Describe();
    std::vector<int> MarkedIndexes();
    void MarkOnly(const std::vector<int>& indexes);
    // Every item bound to a group of its own that is one of the used groups, groups in storyboard
    // order, each item's group starting where the previous one ended.
    void ExpectLaidOut();
};

}  // namespace hubrixtest
