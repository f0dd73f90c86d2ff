// OverletFiles: the file and folder work of the sub-picture library, at the system boundary
// (UTF-16 paths in, UTF-8 at the system calls): the program folder and its "Masks",
// "PhotoFrame" and "PiPObject" folders, sorted folder listings, the copies of a sub-picture's
// mask and picture into its folder, and the deletion of a removed sub-picture's folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace overlet {

inline constexpr char16_t kMasksFolder[] = u"Masks";
inline constexpr char16_t kPhotoFrameFolder[] = u"PhotoFrame";
inline constexpr char16_t kPiPObjectFolder[] = u"PiPObject";

// The folder of the running program (no trailing '/'), empty when it cannot be had.
std::u16string ProgramFolder();
// The program folder + "/" + `folder` + "/" + `name`.
std::u16string ProgramFile(std::u16string_view folder, std::u16string_view name);

// The part before the last '/' (empty when there is none) and after it (the whole path then).
std::u16string FolderPart(std::u16string_view path);
std::u16string NamePart(std::u16string_view path);
// The text up to its last '.', the whole text when it has none.
std::u16string WithoutExtension(std::u16string_view name);
// `folder` + "/" + `name`.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

bool IsRegularFile(std::u16string_view path);  // a readable regular file
bool IsFolder(std::u16string_view path);

struct FolderEntry {
    std::u16string name;
    bool folder;
};
// The entries of a folder sorted by name ("." and ".." left out); false when it cannot be listed.
bool ListFolder(std::u16string_view folder, std::vector<FolderEntry>& entries);

bool MakeFolder(std::u16string_view path);
// A copy of a file by its bytes: Read takes a whole regular file, Write puts the bytes into a new
// file, never over an existing one (Exists). False when that cannot be done.
bool Exists(std::u16string_view path);
bool ReadWholeFile(std::u16string_view path, std::string& bytes);
bool WriteNewFile(std::u16string_view path, std::string_view bytes);
// Deletes the regular files of a folder and then the folder (which stays when it still holds
// anything else); false when the folder remains.
bool DeleteFolderFiles(std::u16string_view folder);

// A file looked for as given (a full path), then by its name in each folder in turn; empty when
// none holds it.
std::u16string FindFile(std::u16string_view path, const std::vector<std::u16string>& folders);

}  // namespace overlet
