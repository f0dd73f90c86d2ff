/*
 * Hands the engine's lookups by type straight on to FindRootManager.
 */
#include "RootManagers.h"

#include "asseta/RootManager.h"

ComPtr<IMoxResourceMgr> RootManager(INT type) {
    return FindRootManager(type);
}
