/*
 * Pins the vtable positions of the motion interfaces by passing pairs of method and expected slot
 * to ExpectSlots. Numbering starts at 3 for each interface because IUnknown's QueryInterface,
 * AddRef and Release take slots 0 to 2.
 */
#include "InterfaceSlots.h"
#include "kinetra/MotionInterfaces.h"

using namespace slots;

TEST(InterfaceSlots, MotionInterfaces) {
    // The first two groups jump from 3 to 7. Slots 4 to 6 are not listed, yet they still count:
    // GetType lands on 7 only with three entries between it and Initialize.
    ExpectSlots({
        SLOT(IMotionResMgr, Initialize, 3),         SLOT(IMotionResMgr, GetType, 7),
        SLOT(IMotionResMgr, AddCustomMotion, 8),    SLOT(IMotionResMgr, RemoveCustomMotion, 9),

        SLOT(IMotionResource, SetName, 3),          SLOT(IMotionResource, CreateMediaStream, 7),
        SLOT(IMotionResource, GetKeyFrameCount, 8), SLOT(IMotionResource, GetSegment, 9),
        SLOT(IMotionResource, SetSegment, 10),      SLOT(IMotionResource, InsertKeyFrame, 11),
        SLOT(IMotionResource, DeleteKeyFrame, 12),  SLOT(IMotionResource, GetPathPoints, 13),
        SLOT(IMotionResource, GetGUID, 14),         SLOT(IMotionResource, DoMotion, 15),
        SLOT(IMotionResource, Clone, 16),           SLOT(IMotionResource, GetMotionResType, 17),

        SLOT(IThrDimenSetting, GetItemCount, 3),    SLOT(IThrDimenSetting, GetItem, 4),
        SLOT(IThrDimenSetting, SetItem, 5),         SLOT(IThrDimenSetting, AddItem, 6),
        SLOT(IThrDimenSetting, DeleteItem, 7),
    });
}
