/*
 * Pins the positions of the virtual functions of effect resources, effects and the glare effect,
 * using the shared SLOT rows and ExpectSlots.
 */
#include "InterfaceSlots.h"
#include "fxomat/EffectInterfaces.h"

using namespace slots;

// IEffectResource repeats the names and slots 3 to 7 of IMoxResource and adds its own operations
// from 8. IFxEffect has no rows for 4 to 7, but Unused8 fails if their count changes.
TEST(InterfaceSlots, EffectManagerInterfaces) {
    ExpectSlots({
        SLOT(IEffectResource, SetName, 3),
        SLOT(IEffectResource, GetName, 4),
        SLOT(IEffectResource, GetType, 5),
        SLOT(IEffectResource, GetThumbnail, 6),
        SLOT(IEffectResource, CreateMediaStream, 7),
        SLOT(IEffectResource, GetEffectGuid, 8),
        SLOT(IEffectResource, GetEffectId, 9),
        SLOT(IEffectResource, CreateEffect, 10),

        SLOT(IFxEffect, Unused3, 3),
        SLOT(IFxEffect, Unused8, 8),
        SLOT(IFxEffect, GetParams, 9),
        SLOT(IFxEffect, Unused10, 10),
        SLOT(IFxEffect, GetParamCount, 11),
        SLOT(IFxEffect, Unused12, 12),
        SLOT(IFxEffect, GetParamInfo, 13),
        SLOT(IFxEffect, SetParams, 14),
        SLOT(IFxEffect, Apply, 15),
        SLOT(IFxEffect, ReleaseCache, 16),

        SLOT(IGlareEffect, SetGlarePath, 3),
        SLOT(IGlareEffect, GetGlarePath, 4),
    });
}
