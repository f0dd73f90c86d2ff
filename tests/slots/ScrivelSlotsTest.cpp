/*
 * Checks the vtable layout of the three caption interfaces, passing one table of methods and
 * expected slots to ExpectSlots. Each interface is listed as an unbroken run from 3, the first
 * slot after IUnknown's, so a method added, removed or moved inside a run displaces those behind
 * it.
 */
#include "InterfaceSlots.h"
#include "scrivel/CaptionInterfaces.h"

using namespace slots;

TEST(InterfaceSlots, CaptionInterfaces) {
    // The interface in each entry matters as much as the method: GetEffectInfo is 9 in IScrivel
    // but 4 in IMoxTitle. Pairs do not all put the setter first either, since GetThumbnailPath at
    // 21 precedes SetThumbnailPath at 22, and swapping them for neatness would change the layout.
    ExpectSlots({
        SLOT(IScrivel, Initialize, 3),
        SLOT(IScrivel, Clear, 4),
        SLOT(IScrivel, GetCount, 5),
        SLOT(IScrivel, GetResource, 6),
        SLOT(IScrivel, GetType, 7),
        SLOT(IScrivel, GetEffectCount, 8),
        SLOT(IScrivel, GetEffectInfo, 9),
        SLOT(IScrivel, AddResource, 10),
        SLOT(IScrivel, RemoveUserTemplate, 11),
        SLOT(IScrivel, SaveUserTemplate, 12),

        SLOT(ICaptionResource, SetName, 3),
        SLOT(ICaptionResource, GetName, 4),
        SLOT(ICaptionResource, GetType, 5),
        SLOT(ICaptionResource, GetThumbnail, 6),
        SLOT(ICaptionResource, CreateMediaStream, 7),
        SLOT(ICaptionResource, GetGUID, 8),
        SLOT(ICaptionResource, RenderFrame, 9),
        SLOT(ICaptionResource, AddTitleItem, 10),
        SLOT(ICaptionResource, RemoveTitleItem, 11),
        SLOT(ICaptionResource, GetFirstTitleItem, 12),
        SLOT(ICaptionResource, GetNextTitleItem, 13),
        SLOT(ICaptionResource, SetBackImage, 14),
        SLOT(ICaptionResource, GetBackImage, 15),
        SLOT(ICaptionResource, Clone, 16),
        SLOT(ICaptionResource, IsUserTemplate, 17),
        SLOT(ICaptionResource, MakeThumbnail, 18),
        SLOT(ICaptionResource, GetTemplateStyle, 19),
        SLOT(ICaptionResource, FreeImages, 20),
        SLOT(ICaptionResource, GetThumbnailPath, 21),
        SLOT(ICaptionResource, SetThumbnailPath, 22),
        SLOT(ICaptionResource, AreTitlesEmpty, 23),

        SLOT(IMoxTitle, SetEffectInfo, 3),
        SLOT(IMoxTitle, GetEffectInfo, 4),
        SLOT(IMoxTitle, GetTitleManager, 5),
        SLOT(IMoxTitle, SetEffectParam, 6),
        SLOT(IMoxTitle, GetEffectParam, 7),
        SLOT(IMoxTitle, SetMotion, 8),
        SLOT(IMoxTitle, GetMotion, 9),
        SLOT(IMoxTitle, RenderAt, 10),
    });
}
