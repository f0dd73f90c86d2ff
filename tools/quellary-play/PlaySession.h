// One quellary-play run in the program's surroundings: the program folder's skin and English
// texts, the resource library, and the window host the media libraries draw through, made before
// any player or preview. A media file or a project plays in the preview player frame (TfraPlayer)
// on a window of its own whose video area has the size asked for; a transition plays in Morphis's
// preview docked into such a window.
//
// Needs the QApplication; everything runs on the main thread but the player's and the preview's
// own threads.
#pragma once

#include <string>

#include "PlayOptions.h"
#include "PlayRecord.h"

namespace quellaryplay {

// Plays as the options say, recording what happened; writes the picture asked for. False with
// `error` set to one line naming the file and the cause.
bool RunPlay(const PlayOptions& options, PlayRecord& record, std::string& error);
bool RunTransition(const PlayOptions& options, PlayRecord& record, std::string& error);

}  // namespace quellaryplay
