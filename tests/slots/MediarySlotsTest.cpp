/*
 * Holds the media file manager and the media list file interfaces to fixed vtable slots, one table
 * per test, so that a reordered declaration shows up as a mismatch.
 */
#include "InterfaceSlots.h"
#include "mediary/Mediary.h"

using namespace slots;

TEST(InterfaceSlots, MediaFileManager) {
    ExpectSlots({
        SLOT(IAVFileResourceMgr, Initialize, 3),
        SLOT(IAVFileResourceMgr, Clear, 4),
        SLOT(IAVFileResourceMgr, GetCount, 5),
        SLOT(IAVFileResourceMgr, GetResource, 6),
        SLOT(IAVFileResourceMgr, GetType, 7),
        SLOT(IAVFileResourceMgr, CreateFromFile, 8),
        SLOT(IAVFileResourceMgr, CreateFromXml, 9),
        SLOT(IAVFileResourceMgr, Add, 10),
        SLOT(IAVFileResourceMgr, Remove, 11),
        SLOT(IAVFileResourceMgr, Save, 12),
    });
}

TEST(InterfaceSlots, MediaListFile) {
    // The count starts again at 3 because slots are numbered per interface, whatever the table
    // above holds.
    ExpectSlots({
        SLOT(IMediaListFile, GetListPath, 3),
        SLOT(IMediaListFile, GetListFault, 4),
        SLOT(IMediaListFile, LockList, 5),
        SLOT(IMediaListFile, UnlockList, 6),
        SLOT(IMediaListFile, InitializeUnread, 7),
    });
}
