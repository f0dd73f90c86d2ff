/*
 * Fixes the vtable order of the sub-picture, mask and photo frame interfaces. Each table pairs a
 * method with the slot it must occupy, and ExpectSlots receives the whole table at once. A caller
 * built against these interfaces reaches a method by its position and not by its name, so a
 * changed order would send its calls to the wrong method.
 */
#include "InterfaceSlots.h"
#include "overlet/OverletInterfaces.h"

using namespace slots;

TEST(InterfaceSlots, SubPictureInterfaces) {
    // Both interfaces are listed without a gap: the manager from 3 to 12 and the resource from 3
    // to 39, which makes 37 methods after IUnknown's three. A method inserted between SetMask at
    // 23 and GetMask would push GetMask from 24 to 25 and shift everything down to GetGlare, while
    // one declared after GetGlare would take 40 and leave these numbers alone.
    ExpectSlots({
        SLOT(ISubPicResourceMgr, Initialize, 3),
        SLOT(ISubPicResourceMgr, Clear, 4),
        SLOT(ISubPicResourceMgr, GetCount, 5),
        SLOT(ISubPicResourceMgr, GetResource, 6),
        SLOT(ISubPicResourceMgr, GetType, 7),
        SLOT(ISubPicResourceMgr, CreateFromResource, 8),
        SLOT(ISubPicResourceMgr, CreateFromFile, 9),
        SLOT(ISubPicResourceMgr, Add, 10),
        SLOT(ISubPicResourceMgr, Remove, 11),
        SLOT(ISubPicResourceMgr, GetMaskMgr, 12),

        SLOT(ISubPicResource, SetName, 3),
        SLOT(ISubPicResource, GetName, 4),
        SLOT(ISubPicResource, GetType, 5),
        SLOT(ISubPicResource, GetThumbnail, 6),
        SLOT(ISubPicResource, CreateMediaStream, 7),
        SLOT(ISubPicResource, Clone, 8),
        SLOT(ISubPicResource, SetSizeRatio, 9),
        SLOT(ISubPicResource, GetSizeRatio, 10),
        SLOT(ISubPicResource, GetSourceSize, 11),
        SLOT(ISubPicResource, SetTimeRange, 12),
        SLOT(ISubPicResource, GetTimeRange, 13),
        SLOT(ISubPicResource, SetFlipMode, 14),
        SLOT(ISubPicResource, GetFlipMode, 15),
        SLOT(ISubPicResource, SetColorKey, 16),
        SLOT(ISubPicResource, GetColorKey, 17),
        SLOT(ISubPicResource, SetBorder, 18),
        SLOT(ISubPicResource, GetBorder, 19),
        SLOT(ISubPicResource, SetShadow, 20),
        SLOT(ISubPicResource, GetShadow, 21),
        SLOT(ISubPicResource, GetSource, 22),
        SLOT(ISubPicResource, SetMask, 23),
        SLOT(ISubPicResource, GetMask, 24),
        SLOT(ISubPicResource, SetMotion, 25),
        SLOT(ISubPicResource, GetMotion, 26),
        SLOT(ISubPicResource, SetMetaData, 27),
        SLOT(ISubPicResource, GetMetaData, 28),
        SLOT(ISubPicResource, GetResType, 29),
        SLOT(ISubPicResource, GetSourceThumbnail, 30),
        SLOT(ISubPicResource, Render, 31),
        SLOT(ISubPicResource, ReleaseCache, 32),
        SLOT(ISubPicResource, SetPhotoFrame, 33),
        SLOT(ISubPicResource, GetPhotoFrame, 34),
        SLOT(ISubPicResource, SetSourceSize, 35),
        SLOT(ISubPicResource, SetCanvasAspect, 36),
        SLOT(ISubPicResource, Invalidate, 37),
        SLOT(ISubPicResource, SetGlare, 38),
        SLOT(ISubPicResource, GetGlare, 39),
    });
}

TEST(InterfaceSlots, MaskAndPhotoFrameInterfaces) {
    // All four groups name slot 3 and then continue from 7, leaving 4 to 6 unlisted but still
    // counted. Like-named methods need not share a slot across interfaces: Add is 9 in
    // IMaskResourceMgr but 10 in IPhotoFrameMgr, where GetByGUID takes 9. Copying a row from one
    // group to another therefore means counting its number again.
    ExpectSlots({
        SLOT(IMaskResourceMgr, Initialize, 3),
        SLOT(IMaskResourceMgr, GetType, 7),
        SLOT(IMaskResourceMgr, CreateFromFile, 8),
        SLOT(IMaskResourceMgr, Add, 9),

        SLOT(IMaskResource, SetName, 3),
        SLOT(IMaskResource, CreateMediaStream, 7),
        SLOT(IMaskResource, Clone, 8),
        SLOT(IMaskResource, GetPath, 9),
        SLOT(IMaskResource, SetMaskParams, 10),
        SLOT(IMaskResource, GetMaskParams, 11),
        SLOT(IMaskResource, ApplyMask, 12),
        SLOT(IMaskResource, ReleaseCache, 13),

        SLOT(IPhotoFrameMgr, Initialize, 3),
        SLOT(IPhotoFrameMgr, GetType, 7),
        SLOT(IPhotoFrameMgr, CreateFromFile, 8),
        SLOT(IPhotoFrameMgr, GetByGUID, 9),
        SLOT(IPhotoFrameMgr, Add, 10),

        SLOT(IPhotoFrameResource, SetName, 3),
        SLOT(IPhotoFrameResource, CreateMediaStream, 7),
        SLOT(IPhotoFrameResource, Clone, 8),
        SLOT(IPhotoFrameResource, GetPath, 9),
        SLOT(IPhotoFrameResource, GetSize, 10),
        SLOT(IPhotoFrameResource, GetGUID, 11),
        SLOT(IPhotoFrameResource, GetFrameRect, 12),
        SLOT(IPhotoFrameResource, DrawFrame, 13),
        SLOT(IPhotoFrameResource, GetBorderSize, 14),
        SLOT(IPhotoFrameResource, SetBorderSize, 15),
        SLOT(IPhotoFrameResource, GetBlendOpe, 16),
        SLOT(IPhotoFrameResource, SetBlendOpe, 17),
    });
}
