// The caption work of the template change: which titles of a caption item the user edited, and
// carrying those titles and the new template's caption style over to the new project's items.
#pragma once

#include "ProjectState.h"

// For a caption item: bit k (mod 32) set when title k of its caption differs, case and all, from
// title k of its template placeholder's caption (titles compared while both captions have one).
// Other items keep their mask.
void ComputeEditedMask(CKQClipObj& item);
// Sets the text of every title of `from` marked in its edited mask on the same title of `to`;
// titles beyond the shorter caption are left alone.
void CopyEditedTitles(const CKQClipObj& from, CKQClipObj& to);
// Gives title 0 of the item's attached caption the fill, shadow and border of the first character
// of the caption on the template's first picture slot; nothing changes when either is missing.
void RestyleCaption(ProjectState& project, CKQClipObj& item);
