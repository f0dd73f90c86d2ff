// Morphis, the transition manager: a flat function interface over the catalogue of
// picture-to-picture transitions that the modules in the Transitions folder beside libMorphis.so
// register, and the computation of one transition frame from two pictures.
//
// Call InitMorphis first and DeInitMorphis last. An "index" is a position in the transition table
// (index 0 is the built-in plain cut "None", ID -1); a "type" is one transition module ("Alpha",
// "Slide", "D3D"), its index a position in the module table. Queries outside the valid range
// answer neutral values (-1, 0, null, an emptied buffer) and log nothing; before InitMorphis
// they answer 0 or null and leave buffers and parameters as they were, unless said below. The
// table has no lock: the host must not remove, rebuild or free it while another thread computes
// frames.
//
// No library of the system links it: a host program (here the morphis tool) lists the transitions
// and computes frames through these functions. A module is loaded only from a folder and a file
// that neither group nor others may write.
//
// The preview plays a transition between two picture files in a window docked into a window of
// the program, through the window seam (base/media/VideoWindowHost.h): the program installs its
// window host with SetTransitionPreviewHost, and the preview's window, timer and frame computation
// then live on the host's window thread.
#pragma once

#include <cstdint>

#include "base/media/VideoWindowHost.h"
#include "morphis/TransitionRecords.h"

#define MORPHIS_API __attribute__((visibility("default")))

extern "C" {

// The host's log: receives each formatted line (at most 1023 characters); its result is ignored.
using TransitionLogFn = std::int32_t (*)(const char16_t* line);

// Builds the manager: loads the modules and fills the table. 1, or 0 when it cannot be created.
// A second call builds a new table; the one it replaces lives on until DeInitMorphis, so
// records handed out from it stay valid.
MORPHIS_API std::int32_t InitMorphis(TransitionLogFn log);
// Frees the table and the manager; 1.
MORPHIS_API std::int32_t DeInitMorphis();

MORPHIS_API std::int32_t GetTransitionCount();  // "None" included
// The ID of the record at `index`; -1 outside the table.
MORPHIS_API std::int32_t GetTransitionID(std::int32_t index);
// *out = the manager's own record (valid until it is removed, the table is rebuilt or the
// manager freed), or null.
MORPHIS_API void GetTransitionInfo(std::int32_t index, TransitionInfo** out);
// Zero `length` characters of `buffer`, then copy the name cut to length - 1 characters.
MORPHIS_API void GetTransitionNameByIndex(std::int32_t index, char16_t* buffer,
                                          std::int32_t length);
// As ByIndex, for the first record with that ID.
MORPHIS_API void GetTransitionNameByID(std::int32_t id, char16_t* buffer, std::int32_t length);
// The record's param1 and param2 into each non-null pointer; 0 and 0 outside the table.
MORPHIS_API void GetTransitionParameterByIndex(std::int32_t index, std::int32_t* param1,
                                               std::int32_t* param2);
// As ByIndex, for the first record with that ID.
MORPHIS_API void GetTransitionParameterByID(std::int32_t id, std::int32_t* param1,
                                            std::int32_t* param2);

// The size of the module table: every module Morphis knows by name, whether it loaded or not.
MORPHIS_API std::int32_t GetTransitionTypeCount();
// The first ID of the module's range (0, 300, 600); 0 outside the module table.
MORPHIS_API std::int32_t GetTransitionTypeBaseID(std::int32_t typeIndex);
// The unsigned quotient id / 300 (the module index of the shipped list), unchecked; -1 before
// InitMorphis.
MORPHIS_API std::int32_t GetTransitionTypeIndexByID(std::int32_t id);
// Zero the first character of `buffer`, then copy the module's type name cut to length - 1
// characters; the buffer stays empty outside the module table and before InitMorphis.
MORPHIS_API void GetTransitionTypeName(std::int32_t typeIndex, char16_t* buffer,
                                       std::int32_t length);

// Takes a record out of the table (later ones move up; "None" too can go); nothing outside it.
MORPHIS_API void RemoveTransitionByIndex(std::int32_t index);
MORPHIS_API void RemoveTransitionById(std::int32_t id);  // the first record with that ID
// Nothing is saved; 0.
MORPHIS_API std::int32_t SaveTransitionConfig();
// Rebuilds the table from the modules, after whatever now stands at index 0; 0.
MORPHIS_API std::int32_t RestoreTransitionConfig();

// Computes the frame at `position` of `total` into frames->output. ID -1 is the plain cut:
// picture A while position < total / 2, else picture B (pictures of equal size and stride).
// Answers the effect's result (nonzero = output written), 0 on failure.
MORPHIS_API std::int32_t CalcTransitionEffect(const TransitionFrames* frames,
                                              const TransitionParam* param, std::uint32_t position,
                                              std::uint32_t total);

// --- Transition preview ----------------------------------------------------------------------
// Order: InitMorphis, SetTransitionPreviewHost, InitPreviewTransition, ReadyToPlayTransition, then
// Play, Pause, Stop and Seek in any order; DeInitPreviewTransition before DeInitMorphis and before
// the host goes. The calls may come from any thread: each runs its window work on the host's
// window thread (at once when called there), and answers 0 without effect when that thread does
// not take it within 2000 ms. Times are in 100-ns units.

// The window host previews made from now on use (null: none). The program sets it once, before
// InitPreviewTransition, and keeps it alive until DeInitPreviewTransition has returned.
MORPHIS_API void SetTransitionPreviewHost(IVideoWindowHost* host);

// Makes the one preview object, bound to the current manager and window host. 1 when both were
// there; otherwise 0, now and at every later call, until DeInitPreviewTransition removes it.
MORPHIS_API std::int32_t InitPreviewTransition();
// Destroys the preview's window on the window thread, then frees the preview. When the window
// thread does not take the call within 2000 ms the preview stops rendering and stays (its window
// still paints its last frame) until a later DeInitPreviewTransition can destroy the window.
MORPHIS_API void DeInitPreviewTransition();

// Docks the preview into `host` (a child window at the host's client size, taken when that host is
// first given; a second call with the same host logs "Allready set play transition window....")
// and prepares both pictures, fitted into that size on black; the window shows black and the
// next play starts at frame 0. `rate` is in frames per second (0 means 20). 1 when both pictures
// are prepared; 0 for a host that is not a window or a missing or unreadable picture (a missing
// one logs "<A> or <B> don't exist..."), leaving the pictures, rate and current frame of the last
// successful call.
MORPHIS_API std::int32_t ReadyToPlayTransition(HWND host, const char16_t* pathA,
                                               const char16_t* pathB, std::uint32_t rate);
// Plays `transition` (its ID and parameters) over whole seconds of `duration`, one frame per
// timer tick at the frame rate, from the current frame (where a pause or seek left it) through
// the last frame, then stops at frame 0 without showing it. 0 for a null transition. Before the
// first ReadyToPlayTransition there is no window: the transition and frame count are kept, and
// nothing plays.
MORPHIS_API std::int32_t PlayTransition(const TransitionParam* transition, std::int64_t duration);
// Stops play and shows frame 0.
MORPHIS_API std::int32_t StopTransition();
// Stops play, keeping the current frame.
MORPHIS_API std::int32_t PauseTransition();
// Shows the frame at `time` (negative times frame 0; past the end, the last frame) and makes it
// the current frame; returns once it is drawn.
MORPHIS_API std::int32_t SeekTransitionTo(std::int64_t time);
}
