/*
 * Checks the binary layout of the subtitle and Sonivar interfaces, with each method's expected
 * vtable slot counted from 3, after IUnknown's three.
 */
#include "InterfaceSlots.h"
#include "lyricon/SubTitleDemux.h"
#include "sonivar/Sonivar.h"

using namespace slots;

TEST(InterfaceSlots, SubtitleAndAudioFilterInterfaces) {
    // Both runs are contiguous, so a method inserted in the middle moves the later ones off their
    // numbers.
    ExpectSlots({
        SLOT(ISubTitleDemux, Load, 3),
        SLOT(ISubTitleDemux, Save, 4),
        SLOT(ISubTitleDemux, GetCount, 5),
        SLOT(ISubTitleDemux, GetItem, 6),
        SLOT(ISubTitleDemux, AddItem, 7),
        SLOT(ISubTitleDemux, RemoveItem, 8),
        SLOT(ISubTitleDemux, ReadLine, 9),
        SLOT(ISubTitleDemux, WriteLine, 10),

        SLOT(ISonivar, SetRate, 3),
        SLOT(ISonivar, SetTempo, 4),
        SLOT(ISonivar, GetTempo, 5),
        SLOT(ISonivar, SetPitchSemiTones, 6),
        SLOT(ISonivar, GetPitchSemiTones, 7),
    });
}
