/*
 * Pins the positions of the virtual functions through which frame metadata files and the resources
 * over their records are called. Both interfaces are listed without gaps from 3 to 10, so a new
 * operation that is to leave these numbers alone has to be declared after the last one.
 */
#include "InterfaceSlots.h"
#include "framelog/MetaDataInterfaces.h"

using namespace slots;

TEST(InterfaceSlots, FrameMetadataInterfaces) {
    ExpectSlots({
        SLOT(IMetaDataFile, GetFirstRecord, 3),
        SLOT(IMetaDataFile, GetEndRecord, 4),
        SLOT(IMetaDataFile, FindFrame, 5),
        SLOT(IMetaDataFile, GetRecordCount, 6),
        SLOT(IMetaDataFile, GetLastFrame, 7),
        SLOT(IMetaDataFile, CreateResource, 8),
        SLOT(IMetaDataFile, GetHeader, 9),
        SLOT(IMetaDataFile, GetGroupTimeRange, 10),

        SLOT(IMetaDataResource, SetFrameOffset, 3),
        SLOT(IMetaDataResource, GetFrameOffset, 4),
        SLOT(IMetaDataResource, SetEndFrame, 5),
        SLOT(IMetaDataResource, GetEndFrame, 6),
        SLOT(IMetaDataResource, GetCurrentFrame, 7),
        SLOT(IMetaDataResource, SeekFrame, 8),
        SLOT(IMetaDataResource, GetRecord, 9),
        SLOT(IMetaDataResource, SetGroup, 10),
    });
}
