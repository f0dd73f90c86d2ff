/*
 * Checks that the listed Sendoraer operations fill vtable slots 0 to 19 in order, so that a call
 * made by position reaches the intended one.
 */
#include "InterfaceSlots.h"
#include "sendora/Sendoraer.h"

using namespace slots;

// The uploader has no IUnknown: its own operations start at slot 0.
TEST(InterfaceSlots, UploaderInterface) {
    // Entries run two to a row, read left to right. Giving the class an IUnknown base would raise
    // every number by three, moving StartUpload from 13 to 16.
    ExpectSlots({
        SLOT(Sendoraer, SetCallBack, 0),     SLOT(Sendoraer, SetDeveloperKey, 1),
        SLOT(Sendoraer, SetAppName, 2),      SLOT(Sendoraer, SetRetry, 3),
        SLOT(Sendoraer, SetAccount, 4),      SLOT(Sendoraer, SetFileName, 5),
        SLOT(Sendoraer, SetTitle, 6),        SLOT(Sendoraer, SetDescription, 7),
        SLOT(Sendoraer, SetKeywords, 8),     SLOT(Sendoraer, SetCategory, 9),
        SLOT(Sendoraer, SetPrivate, 10),     SLOT(Sendoraer, GetVideoUrl, 11),
        SLOT(Sendoraer, StartLogin, 12),     SLOT(Sendoraer, StartUpload, 13),
        SLOT(Sendoraer, Pause, 14),          SLOT(Sendoraer, Resume, 15),
        SLOT(Sendoraer, Cancel, 16),         SLOT(Sendoraer, WaitForFinish, 17),
        SLOT(Sendoraer, SetServiceUrls, 18), SLOT(Sendoraer, GetSiteRefusal, 19),
    });
}
