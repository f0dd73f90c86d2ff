// The storyboard operations under IHubrix: making items for the user's files, inserting them with
// an instance of the template's next replaceable group, the caption groups around new media, and
// inserting, moving and deleting items. Each operation that changes the storyboard ends with the
// layout (Rebind, ApplyTimings), so the timeline always matches the storyboard.
#pragma once

#include "HubrixObj.h"

// A storyboard item for a picture or video file, given a caption (the layout fits its picture
// into its frame); null when the file cannot be made a picture or video clip.
ComPtr<CKQClipObj> CreateClipForFile(CHubrixObj& hubrix, LPCWSTR path);
// The same for a media-file resource already made; null for none.
ComPtr<CKQClipObj> ClipOverFile(CHubrixObj& hubrix, IAVFileResource* file);
// Gives the item the caption of the template's first picture slot, or the caption library's
// first caption when the template has none.
void AttachCaption(CHubrixObj& hubrix, CKQClipObj& item);
// Inserts the item at `index` (clamped into the storyboard), marked and without mask, with an
// instance of the template's next replaceable media group, and binds the groups again. False
// (nothing changed) for no item or a template without replaceable media group.
bool InsertClip(ProjectState& project, CKQClipObj* item, INT index);
// Appends an instance of the replaceable media group after the last one used; false when the
// template has none.
bool AddPoolGroup(ProjectState& project);
// Surrounds the marked media items with the template's caption groups that follow (and, for the
// first, precede) their groups, then lays the project out.
void AddCaptionGroups(ProjectState& project);
// The unmarked item to mark after the marked ones are deleted; null when there is none.
CKQClipObj* PickFocusClip(const ProjectState& project);
// A new storyboard item over a clone of the group's placeholder; null when there is none.
ComPtr<CKQClipObj> ItemOverPlaceholder(ClipGroup& templateGroup);
// Inserts a marked caption item right after item `after`, with an instance of the template's next
// replaceable caption group; false (nothing changed) when the template has none.
bool InsertCaptionAfter(ProjectState& project, std::size_t after);
// The caption attached to the placeholder of the template's first picture slot; null when there
// is none.
ComPtr<ICaptionResource> PictureSlotCaption(ProjectState& project);
// The item's clips leave their tracks; the layout places it again when it comes back.
void TakeOutOfTracks(ProjectState& project, CKQClipObj& item);
