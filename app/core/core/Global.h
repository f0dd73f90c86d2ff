// The small helpers every part of the main program shares: texts, project
// and file names, files and folders, free space and connectivity, stream durations and picture
// sizes, and the removal of posted messages. All of them run on the main thread (the file and
// name helpers on any thread) and report failure by their result.
//
// On this platform paths use '/' only: there are no drive letters, the system drive is "/", the
// special folders are the user's XDG folders, and a folder path ends with '/'. The run's log
// (WriteLog) and the folder helpers (special folders, NormalizeFolderPath, IsFolderReadOnly) come
// with this header.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/AppLog.h"
#include "core/Folders.h"
#include "vcl/Handles.h"

class TComponent;
class TControl;
class TPopupMenu;
struct IMediaStream;

// The project file extension, with its dot.
inline constexpr char kProjectExt[] = ".vxp";

// The text of a language key in the current language; empty when missing.
QString Translate(const QString& key);
// Translates a form, or any other container as a frame.
void LocalizeForm(TComponent* control);

// The open dialog for one existing file, titled `title` (what the file is chosen for), starting
// in `folder` when it exists; the chosen path, or empty when cancelled. Filters are the VCL's
// "Projects|*.vxp|Pictures|*.jpg;*.png" text; their patterns match names without regard to case.
QString SelectOpenFile(const QString& title, const QString& filter, const QString& folder);
// The open dialog for several existing files; the chosen paths, or none when cancelled.
QStringList SelectOpenFiles(const QString& title, const QString& filter, const QString& folder);
// Pops the menu up at the screen point of the button's bottom-left corner.
void PopupMenuUnder(TControl* button, TPopupMenu* menu);

// A rounded rectangle over the control's client area, `inset` pixels inside each edge, with
// corners of `corner` pixels (a window's shape: see SetWindowRgn).
HRGN CreateRoundRegion(TControl* control, int corner, int inset);
// The same over a width x height area (a whole window's, when its frame is part of its shape):
// from (inset, inset) to (width - inset + 1, height - inset + 1), whose last column and row the
// region leaves out as the system's does. The caller owns it (SetWindowRgn takes it over).
HRGN CreateRoundRegion(int width, int height, int corner, int inset);

// When the control's Left is below `left`, moves it there and, when `shrink`, narrows it by the
// distance moved; true when it moved.
bool EnsureControlLeft(TControl* control, int left, bool shrink);

// The stream description's length in seconds; 0 without a stream or description.
double GetStreamDuration(IMediaStream* stream);
double GetMaxStreamDuration(IMediaStream* first, IMediaStream* second);
// The picture's size; any failure leaves the outputs unchanged.
void GetPictureSize(const QString& file, int& width, int& height);

// The extension, lower-cased (ASCII), is ".vxp".
bool IsProjectFile(const QString& path);
// The file exists and an exclusive read-write open of it is refused.
bool IsFileLocked(const QString& path);
// The file name without folder and extension ('\' counts as a separator too).
QString PathToName(const QString& path);
// False for a name that is blank, only dots, has no name part, or holds one of " * / : < > ? \ |.
bool IsValidFileName(const QString& name);

// Takes every posted message `message` for `window` out of the queue, dispatching each unless
// `discard`; true when any was found.
bool ProcessPendingMessages(HWND window, UINT message, bool discard);

// Deletes the folder's contents (sub-folders included; links are removed, never followed) and,
// when `removeFolder` and that succeeded, the folder itself; true on success.
bool EmptyFolder(const QString& folder, bool removeFolder);

// "/": the file system root stands for the system drive.
QString GetSystemDrive();
// The file's size; 0 when it does not exist.
std::int64_t GetFileSizeByName(const QString& path);
// A network interface other than loopback is up and has an address.
bool IsInternetConnected();
// The first four characters packed, the first in the low byte (missing ones are 0).
std::uint32_t StrToFourCC(const QString& text);
// The bytes available to the user on the file system of the nearest existing folder of an
// absolute path; -1 for a relative path or when it cannot be told.
std::int64_t GetDriveFreeSpace(const QString& path);
// "hh:mm:ss" of the seconds plus 0.1, rounded to a whole number (halves to even).
QString FormatSeconds(double seconds);
// A player's time display: "position / duration", each as FormatSeconds writes it.
QString FormatPlayTimes(double position, double duration);
