// Where the resource managers keep their data: the resource folder (a tester's folder, or the
// user's copy of the shipped one) and the folders shipped beside the library.
#pragma once

#include <filesystem>
#include <optional>

// The folder of libAsseta.so itself (empty when it cannot be found).
std::filesystem::path LibraryFolder();

// The resource folder: $QUELLARY_RESOURCE_DIR when set (a relative name is taken from the working
// folder and answered absolute), else $XDG_DATA_HOME/Quellary/Resource ($HOME/.local/share/...
// without XDG_DATA_HOME); either is made when missing and seeded from `shipped`. None when the
// folder cannot be had.
std::optional<std::filesystem::path> FindResourceFolder(const std::filesystem::path& shipped);

// Copies into `user` every regular file of `shipped` (and its sub-folders) that `user` lacks, and
// every plug-in module ("*.so") whose bytes differ; other files the user has are kept. A file
// that cannot be copied is skipped with a trace line. What is made here is not writable by the
// group or others (plug-ins are loaded only from such places).
void SeedResourceFolder(const std::filesystem::path& shipped, const std::filesystem::path& user);
