// Folder helpers the settings and the application object share: the user's standard folders,
// folder-path normalisation and the writability probe. Paths use '/' and folder paths end with
// one.
#pragma once

#include <QString>

#include <cstdint>

// The shell folders the program asks for, by their system numbers.
inline constexpr std::int32_t CSIDL_PERSONAL = 5;     // documents
inline constexpr std::int32_t CSIDL_MYMUSIC = 13;     // music
inline constexpr std::int32_t CSIDL_MYPICTURES = 39;  // pictures

// The XDG folder of that number with a trailing "/"; "/" for an unknown number or when the user
// has none.
QString GetSpecialFolder(std::int32_t csidl);
QString GetDocumentsFolder();

// Doubled separators collapsed, then a trailing "/" added; empty stays empty.
QString NormalizeFolderPath(const QString& path);

// True when a probe file cannot be created in the folder, or cannot be removed again.
bool IsFolderReadOnly(const QString& folder);
