/*
 * Produces a project service with a project loaded in it, either from a project file or from a
 * theme, photos and music. Both ways make a fresh service, do their steps in order and stop at the
 * first refusal, leaving its text in `reason`. An incomplete result counts as a failure: the
 * caller gets a null pointer, and the service is released with the local ComPtr.
 */
#include "ProjectSource.h"

#include "MediaFileList.h"
#include "MissingFiles.h"
#include "ProjectRefusal.h"
#include "TemplateFolder.h"
#include "ToolSupport.h"
#include "win/codepage.h"

namespace quellaryrender {
namespace {

namespace fs = std::filesystem;

ComPtr<IHubrix> NewService(std::string& reason) {
    ComPtr<IHubrix> hubrix;
    // The pointer is tested as well as the result, so a call that succeeds without giving an
    // object is refused too.
    if (FAILED(CreateKQServiceInstance(hubrix.Put())) || !hubrix)
        reason = "the project service cannot be made (libHubrix.so)";
    return hubrix;
}

// The first file that cannot be read or the service could not add; empty when all went in.
std::string RefusedPhoto(IHubrix* hubrix, const std::vector<fs::path>& photos) {
    std::vector<std::u16string> names;
    for (const fs::path& photo : photos) {
        // Each photo is tested before the service sees any, so an unreadable one leaves the
        // project without photos and not with some of them.
        if (std::string refused = toolsupport::ReadRefusal(photo); !refused.empty()) return refused;
        names.push_back(win::Utf8ToUtf16(fs::absolute(photo).string()));
    }
    toolsupport::MediaFileList list(std::move(names));
    if (FAILED(hubrix->AddMediaFiles(&list, 1))) return "the photos cannot be added";
    // The call as a whole can succeed while single files fail; those are collected in the list,
    // and the first one is reported.
    if (!list.Failed().empty()) return list.Failed().front();
    return {};
}

std::string ReplaceMusic(IHubrix* hubrix, const fs::path& music) {
    if (std::string refused = toolsupport::ReadRefusal(music); !refused.empty()) return refused;
    ComPtr<IKQBkAudioClip> clip;
    const std::u16string path = win::Utf8ToUtf16(fs::absolute(music).string());
    // The order of the tests matters: the clip is used only once it has been obtained and is not
    // null.
    if (FAILED(hubrix->GetBkAudioClip(clip.Put())) || !clip ||
        FAILED(clip->SetMusicFile(path.c_str())))
        return music.string() + ": gives no sound";
    return {};
}

}  // namespace

ComPtr<IHubrix> OpenProjectFile(const fs::path& file, std::string& reason) {
    ComPtr<IHubrix> hubrix = NewService(reason);
    if (!hubrix) return {};
    toolsupport::MissingFiles missing;
    hubrix->AddListener(&missing);
    const HRESULT loaded =
        hubrix->LoadProject(win::Utf8ToUtf16(fs::absolute(file).string()).c_str());
    // The listener is a local object, so it is removed before any return; the service handed to
    // the caller would otherwise keep a pointer to a dead one.
    hubrix->RemoveListener(&missing);
    if (FAILED(loaded)) {
        reason = toolsupport::LoadRefusalLine(hubrix.Get(), file.string());
        return {};
    }
    // Loading can succeed although media files are missing, so the listener's lines are checked
    // separately.
    if (!missing.Lines().empty()) {
        reason = file.string() + ": names a media file that cannot be opened, " +
                 missing.Lines().front();
        return {};
    }
    // An empty line means that nothing was left out; it also clears any earlier text in `reason`.
    reason = toolsupport::LeftOutLine(hubrix.Get(), file.string());
    return reason.empty() ? hubrix : ComPtr<IHubrix>();
}

ComPtr<IHubrix> BuildThemeProject(const ThemeProject& project, std::string& reason) {
    // Checked before a service is made, so an unusable theme costs nothing more.
    const ComPtr<IKQTemplate> theme = toolsupport::UsableTheme(project.theme, reason);
    if (!theme) return {};
    ComPtr<IHubrix> hubrix = NewService(reason);
    if (!hubrix) return {};
    if (FAILED(hubrix->OpenTemplate(theme.Get()))) {
        reason = project.theme.string() + ": the theme does not open";
        return {};
    }
    reason = RefusedPhoto(hubrix.Get(), project.photos);
    // The music is replaced only when every photo went in; an empty path skips the step.
    if (reason.empty() && !project.music.empty())
        reason = ReplaceMusic(hubrix.Get(), project.music);
    return reason.empty() ? hubrix : ComPtr<IHubrix>();
}

}  // namespace quellaryrender
