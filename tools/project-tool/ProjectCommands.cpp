/*
 * Runs one project command from its arguments to its exit status. RunProjectCommand checks the
 * name, prepares the resources and registers the theme folders before a project or theme is
 * opened, then hands over to NewCommand, InfoCommand or ChangeProject. For a changing command,
 * EditOf turns the arguments into a closure that ChangeProject runs between loading and saving, so
 * an edit neither opens nor writes the project file itself. Failures travel as reason strings,
 * empty for success, until Fail or Refuse prints them and supplies the status.
 */
#include "ProjectCommands.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include "MediaFileList.h"
#include "MissingFiles.h"
#include "ProjectRefusal.h"
#include "ProjectReport.h"
#include "ToolSupport.h"
#include "asseta/Asseta.h"
#include "base/com/Bstr.h"
#include "hubrix/Hubrix.h"
#include "win/codepage.h"

namespace projecttool {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;
// An edit of the open project: the reason it failed, or empty.
using Edit = std::function<std::string(IHubrix*)>;

void RegisterTemplates(const fs::path& root) {
    std::error_code error;
    // With the error code given, a root that cannot be opened yields an empty range instead of an
    // exception, so no theme is registered from it.
    for (const auto& entry : fs::directory_iterator(root, error))
        if (entry.is_directory() && fs::exists(entry.path() / "Template.ini"))
            FindTemplate(fs::weakly_canonical(entry.path(), error));
}

std::string AddFiles(IHubrix* hubrix, INT index, const Arguments& files) {
    std::vector<std::u16string> names;
    for (const std::string& file : files) names.push_back(win::Utf8ToUtf16(file));
    toolsupport::MediaFileList list(std::move(names));
    if (FAILED(hubrix->AddMediaFiles(&list, index))) return "the files cannot be added";
    // The call can succeed while single files are refused, so the list is asked afterwards.
    // Refusals A and B give "cannot add A; cannot add B". One refusal is enough for a non-empty
    // reason, which keeps the callers from saving, even if the other files went in.
    std::string reason;
    for (const std::string& refused : list.Failed())
        reason += (reason.empty() ? "cannot add " : "; cannot add ") + refused;
    return reason;
}

ComPtr<IKQBkAudioClip> MusicOf(IHubrix* hubrix) {
    ComPtr<IKQBkAudioClip> music;
    hubrix->GetBkAudioClip(music.Put());
    return music;
}

// Marks exactly the items of the indexes; the reason when one is outside the storyboard.
std::string MarkOnly(IHubrix* hubrix, const Arguments& indexes) {
    INT count = 0;
    hubrix->GetClipCount(&count);
    std::map<INT, bool> marked;
    // All indexes are checked before the first mark changes, so a wrong one leaves the marks as
    // they were. An index given twice falls on the same map key and counts once.
    for (const std::string& text : indexes) {
        INT index = -1;
        if (!toolsupport::ParseNumber(text, index) || index < 0 || index >= count)
            return "no item " + text + " (the storyboard has " + std::to_string(count) + ")";
        marked[index] = true;
    }
    // Unlisted items are set to 0 too, since a mark left from before would be removed or moved
    // along. With 5 items and the indexes 1 and 3, the marks become 0, 1, 0, 1, 0.
    for (INT index = 0; index < count; ++index) {
        ComPtr<IKQClip> item;
        if (SUCCEEDED(hubrix->GetClip(item.Put(), index))) item->SetMark(marked[index] ? 1 : 0);
    }
    return {};
}

// A service with the project of `file` loaded; the reason (and any missing media) on failure.
// What a damaged file left out goes to `leftOut` (empty when it opened whole).
ComPtr<IHubrix> LoadProject(const fs::path& file, std::string& reason,
                            toolsupport::MissingFiles& missing, std::string& leftOut) {
    ComPtr<IHubrix> hubrix;
    if (FAILED(CreateKQServiceInstance(hubrix.Put()))) {
        reason = "the project service cannot be made";
        return {};
    }
    // The listener is registered for the load alone and taken off before the result is looked at,
    // so a failed load does not leave it behind either.
    hubrix->AddListener(&missing);
    const HRESULT loaded = hubrix->LoadProject(win::Utf8ToUtf16(file.string()).c_str());
    hubrix->RemoveListener(&missing);
    if (FAILED(loaded)) {
        // The refusal is read from the service that failed, so this has to happen before the
        // return releases it.
        reason = toolsupport::LoadRefusalLine(hubrix.Get(), file.string());
        if (hubrix->GetLastRefusal(nullptr) == HUBRIX_E_THEME_MISSING)
            reason += " (see --templates)";
        return {};
    }
    // Damage is no failure here: the caller decides. ChangeProject stops on it, while InfoCommand
    // still shows what did open.
    leftOut = toolsupport::LeftOutLine(hubrix.Get(), file.string());
    return hubrix;
}

// The storyboard is printed only after a successful save, so a listing on stdout means the file
// was written.
int SaveAndShow(IHubrix* hubrix, const fs::path& file) {
    if (const HRESULT saved = hubrix->SaveProject(win::Utf8ToUtf16(file.string()).c_str());
        FAILED(saved))
        return Fail(file.string() + " cannot be written" +
                    toolsupport::WriteFailureCause(saved, file));
    PrintStoryboard(hubrix);
    return 0;
}

int ChangeProject(const fs::path& file, const Edit& edit) {
    std::string reason;
    toolsupport::MissingFiles missing;
    std::string leftOut;
    const ComPtr<IHubrix> hubrix = LoadProject(file, reason, missing, leftOut);
    if (!hubrix) return Fail(reason);
    // Writing the project back would make what its damage left out lost for good.
    if (!leftOut.empty()) return Fail(leftOut + "; nothing is written");
    // The edit changes only the loaded project in memory. If it gives a reason, the file stays
    // untouched, even when part of the edit had already taken effect.
    reason = edit(hubrix.Get());
    if (!reason.empty()) return Fail(reason);
    return SaveAndShow(hubrix.Get(), file);
}

int NewCommand(const Arguments& arguments) {
    // The smallest valid form is a theme, "-o" and an output. The size is tested first because
    // size() - 2 would wrap around on a shorter list.
    if (arguments.size() < 3 || arguments[arguments.size() - 2] != "-o") return kWrongCommand;
    const fs::path folder = fs::absolute(arguments[0]);
    const fs::path output = fs::absolute(arguments.back());
    std::string reason;
    const ComPtr<IKQTemplate> theme = UsableTheme(folder, reason);
    if (!theme) return Fail(reason);
    ComPtr<IHubrix> hubrix;
    if (FAILED(CreateKQServiceInstance(hubrix.Put())) || FAILED(hubrix->OpenTemplate(theme.Get())))
        return Fail(ThemeDoesNotOpen(folder));
    // The media are what lies between the theme and "-o": of "theme a b -o out" the range takes a
    // and b, and of the smallest form nothing. Index 1 places them after the opening item, which
    // is item 0.
    const std::string refused =
        AddFiles(hubrix.Get(), 1, Arguments(arguments.begin() + 1, arguments.end() - 2));
    if (!refused.empty()) return Fail(refused);
    // Checked once the media are in, because the output is compared with the files the project
    // uses by then. This ends with status 2, where the other failures here give 1.
    if (const std::string over = toolsupport::OutputRefusal(hubrix.Get(), {}, output.string());
        !over.empty())
        return Refuse(over);
    return SaveAndShow(hubrix.Get(), output);
}

// Takes the file name from the project's music clip but the pieces from audio track 1 of the
// timeline, so the listing shows how the music is really laid out. Without that track nothing is
// printed, not even the length.
void PrintMusic(IHubrix* hubrix) {
    ComPtr<ITimeline> timeline;
    ComPtr<ITrackList> audio;
    ComPtr<ITrack> music;
    if (FAILED(hubrix->GetTimeline(timeline.Put())) ||
        FAILED(timeline->GetAudioTracks(audio.Put())) || FAILED(audio->GetTrack(1, music.Put())))
        return;
    Bstr file;
    MusicOf(hubrix)->GetMusicFile(file.Put());
    INT count = 0;
    music->GetClipCount(&count);
    std::printf("music: %s, %d pieces\n", file ? win::Utf16ToUtf8(file.Get()).c_str() : "none",
                count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IClip> piece;
        LONGLONG at = 0, trimIn = 0, trimOut = 0;
        if (FAILED(music->GetClip(index, piece.Put()))) continue;
        // The position belongs to the track and the trims to the piece, hence the two objects
        // asked.
        music->GetClipTime(piece.Get(), &at);
        piece->GetTrimIn(&trimIn);
        piece->GetTrimOut(&trimOut);
        std::printf("  at %lld ms, trims %lld-%lld ms\n", static_cast<long long>(at),
                    static_cast<long long>(trimIn), static_cast<long long>(trimOut));
    }
    // This is the length of the whole timeline, not of the music.
    LONGLONG length = 0;
    timeline->GetLength(&length);
    std::printf("length: %lld ms\n", static_cast<long long>(length));
}

int InfoCommand(const fs::path& file) {
    std::string reason;
    toolsupport::MissingFiles missing;
    std::string leftOut;
    const ComPtr<IHubrix> hubrix = LoadProject(file, reason, missing, leftOut);
    if (!hubrix) return Fail(reason);
    ComPtr<IKQTemplate> theme;
    hubrix->GetTemplate(theme.Put());
    Bstr guid;
    Bstr name;
    theme->GetGuid(guid.Put());
    theme->GetName(name.Put());
    std::printf("template: %s %s\n", win::Utf16ToUtf8(guid.View()).c_str(),
                win::Utf16ToUtf8(name.View()).c_str());
    PrintStoryboard(hubrix.Get());
    PrintMusic(hubrix.Get());
    for (const std::string& line : missing.Lines()) std::printf("unusable: %s\n", line.c_str());
    // Stdout may be buffered while stderr is not; the flush keeps the listing ahead of the damage
    // line when both go to one place.
    std::fflush(stdout);
    // A damaged project is listed and still ends with status 1. Unusable media alone leave the
    // status at 0.
    return leftOut.empty() ? 0 : Fail(leftOut);
}

Edit AddEdit(INT index, const Arguments& files) {
    // Captured by value, as in the other edits: the closure runs after EditOf has returned and its
    // local argument list is gone.
    return [index, files](IHubrix* hubrix) { return AddFiles(hubrix, index, files); };
}

Edit RemoveEdit(const Arguments& indexes) {
    return [indexes](IHubrix* hubrix) {
        std::string reason = MarkOnly(hubrix, indexes);
        // Compared with S_OK rather than tested by SUCCEEDED, so a success code such as S_FALSE
        // also counts as a refusal and nothing is saved.
        if (reason.empty() && hubrix->RemoveMarkedClips() != S_OK)
            reason = "the opening and closing items cannot be removed";
        return reason;
    };
}

// The target index is not checked here, unlike the marked ones; the service judges it when the
// marked items move.
Edit MoveEdit(INT to, const Arguments& indexes) {
    return [to, indexes](IHubrix* hubrix) {
        std::string reason = MarkOnly(hubrix, indexes);
        if (reason.empty() && hubrix->MoveMarkedClips(to) != S_OK)
            reason = "nothing moves: items go between the opening and closing items";
        return reason;
    };
}

Edit CaptionEdit(INT index) {
    return [index](IHubrix* hubrix) -> std::string {
        if (FAILED(hubrix->InsertTextClip(0, index)))
            return "no caption can go there (index 1 to the item count; the theme needs a "
                   "replaceable caption group)";
        return {};
    };
}

Edit MusicEdit(const std::string& choice) {
    return [choice](IHubrix* hubrix) -> std::string {
        const ComPtr<IKQBkAudioClip> music = MusicOf(hubrix);
        // The word is taken before any file of that name; a music file called "default" has to be
        // given as "./default".
        if (choice == "default")
            return music->RestoreDefault() == S_OK ? "" : "the theme has no music of its own";
        const std::string path = fs::absolute(choice).string();
        // Readability is tested first so that the message can name the cause; SetMusicFile then
        // judges whether the content is usable.
        if (std::string refused = toolsupport::ReadRefusal(path); !refused.empty()) return refused;
        if (FAILED(music->SetMusicFile(win::Utf8ToUtf16(path).c_str())))
            return path + " gives no music";
        return {};
    };
}

Edit VolumeEdit(INT volume) {
    return [volume](IHubrix* hubrix) {
        MusicOf(hubrix)->SetVolume(volume);
        return std::string();
    };
}

Edit FitEdit(LONGLONG length) {
    return [length](IHubrix* hubrix) {
        MusicOf(hubrix)->FitToLength(length);
        return std::string();
    };
}

Edit ChangeEdit(const fs::path& folder) {
    return [folder](IHubrix* hubrix) -> std::string {
        std::string reason;
        // The theme is looked up only when the edit runs, with the project already loaded.
        // UsableTheme gives its own reason; ThemeDoesNotOpen covers a theme that passes there but
        // fails in ChangeTemplate.
        const ComPtr<IKQTemplate> theme = UsableTheme(folder, reason);
        if (!theme) return reason;
        if (FAILED(hubrix->ChangeTemplate(theme.Get()))) return ThemeDoesNotOpen(folder);
        return {};
    };
}

// The edit a changing command makes; none for wrong arguments.
std::optional<Edit> EditOf(const std::string& command, const Arguments& rest) {
    INT number = 0;
    // Tried for every command, even where the first argument is a path; only the commands that
    // need a number look at hasNumber. For "add 2 a.jpg b.jpg", number is 2 and after holds the
    // two files.
    const bool hasNumber = !rest.empty() && toolsupport::ParseNumber(rest[0], number);
    // The empty case is handled apart because begin() + 1 would step past the end.
    const Arguments after(rest.empty() ? rest.end() : rest.begin() + 1, rest.end());
    if (command == "add" && hasNumber && !after.empty()) return AddEdit(number, after);
    if (command == "remove" && !rest.empty()) return RemoveEdit(rest);
    if (command == "move" && hasNumber && !after.empty()) return MoveEdit(number, after);
    if (command == "caption" && hasNumber && after.empty()) return CaptionEdit(number);
    if (command == "music" && rest.size() == 1) return MusicEdit(rest[0]);
    if (command == "volume" && hasNumber && after.empty() && number >= 0 && number <= 100)
        return VolumeEdit(number);
    // -1 stands for "no length given", so a negative number from the user must not get through:
    // "fit -5" matches neither line and ends as wrong arguments.
    if (command == "fit" && rest.empty()) return FitEdit(-1);
    if (command == "fit" && hasNumber && after.empty() && number >= 0) return FitEdit(number);
    if (command == "change" && rest.size() == 1) return ChangeEdit(fs::absolute(rest[0]));
    return std::nullopt;
}

}  // namespace

int Fail(const std::string& reason) {
    std::fprintf(stderr, "project-tool: %s\n", reason.c_str());
    return 1;
}

int Refuse(const std::string& reason) {
    Fail(reason);
    return 2;
}

std::string ThemeDoesNotOpen(const fs::path& folder) {
    return "the theme " + folder.string() +
           " does not open: its Template.xml names a file the editing engine cannot open, holds "
           "what the engine refuses, or has a group without placeholder or background clip";
}

int RunProjectCommand(const std::string& command, const Arguments& arguments,
                      const fs::path& templates) {
    static const std::vector<std::string> kCommands{
        "new", "info", "add", "remove", "move", "caption", "music", "volume", "fit", "change"};
    // An unknown name is turned down before the resources are set up, so a mistyped command brings
    // the usage and not a complaint about the resource folder.
    if (std::find(kCommands.begin(), kCommands.end(), command) == kCommands.end())
        return kWrongCommand;
    if (command != "new" && arguments.empty()) return kWrongCommand;
    if (!InitializeResources()) return Fail("no resource folder (set QUELLARY_RESOURCE_DIR)");
    // Must come before a project is loaded, since the load fails when the project's theme is not
    // found.
    if (!templates.empty()) RegisterTemplates(templates);
    if (command == "new") return NewCommand(arguments);
    const fs::path file = fs::absolute(arguments[0]);
    if (command == "info") return arguments.size() == 1 ? InfoCommand(file) : kWrongCommand;
    // The arguments are judged before the file is opened, so wrong ones never cost a load.
    const std::optional<Edit> edit =
        EditOf(command, Arguments(arguments.begin() + 1, arguments.end()));
    if (!edit) return kWrongCommand;
    return ChangeProject(file, *edit);
}

}  // namespace projecttool
