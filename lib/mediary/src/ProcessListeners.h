// The process-wide listener list of the media-file library: the listeners registered through the
// manager's IEventHandle. Every new media-file resource copies the list when it is made, and
// before it calls a copied listener checks that the listener is still registered here, so a
// listener removed from the manager (and perhaps freed) is never called. The list holds no
// references. Used on one thread at a time, as the manager is.
#pragma once

#include <vector>

#include "base/resource/ResourceInterfaces.h"

HRESULT AddProcessListener(IEventListener* listener);
HRESULT RemoveProcessListener(IEventListener* listener);  // every occurrence
const std::vector<IEventListener*>& ProcessListeners();
bool IsProcessListener(IEventListener* listener);
