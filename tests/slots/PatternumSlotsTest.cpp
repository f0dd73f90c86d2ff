/*
 * Pins the vtable slots of the template interface and its manager, both counted from 3 after
 * IUnknown's methods.
 */
#include "InterfaceSlots.h"
#include "patternum/Patternum.h"

using namespace slots;

TEST(InterfaceSlots, TemplateInterfaces) {
    // Reserved9 and Reserved10 are listed because they hold positions: without the two,
    // GetCategory would move from 11 to 9.
    ExpectSlots({
        SLOT(IKQTemplate, SetName, 3),
        SLOT(IKQTemplate, CreateMediaStream, 7),
        SLOT(IKQTemplate, GetGuid, 8),
        SLOT(IKQTemplate, GetDirectory, 9),
        SLOT(IKQTemplate, GetTemplateInfo, 10),
        SLOT(IKQTemplate, GetDescription, 11),
        SLOT(IKQTemplate, IsValid, 12),
        SLOT(IKQTemplate, Reload, 13),

        SLOT(IKQTemplateMgr, Initialize, 3),
        SLOT(IKQTemplateMgr, GetType, 7),
        SLOT(IKQTemplateMgr, AddTemplateFolder, 8),
        SLOT(IKQTemplateMgr, Reserved9, 9),
        SLOT(IKQTemplateMgr, Reserved10, 10),
        SLOT(IKQTemplateMgr, GetCategory, 11),
        SLOT(IKQTemplateMgr, GetCategoryCount, 12),
    });
}
