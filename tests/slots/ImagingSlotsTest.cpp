// Slot numbers of the byte-stream interface pictures are read through and GDI+'s image-bytes
// interface: the program's stream adapter offers both, and they are called by these slots.
#include "gdiplus/GdiPlus.h"
#include "win/stream.h"

#include "InterfaceSlots.h"

using namespace slots;

TEST(ImagingSlots, IStreamKeepsItsSlots) {
    std::vector<Slot> expected = UnknownSlots();
    const std::vector<Slot> own = {
        SLOT(IStream, Read, 3),    SLOT(IStream, Write, 4),       SLOT(IStream, Seek, 5),
        SLOT(IStream, SetSize, 6), SLOT(IStream, CopyTo, 7),      SLOT(IStream, Commit, 8),
        SLOT(IStream, Revert, 9),  SLOT(IStream, LockRegion, 10), SLOT(IStream, UnlockRegion, 11),
        SLOT(IStream, Stat, 12),   SLOT(IStream, Clone, 13),      SLOT(IStream, QueryInterface, 0),
        SLOT(IStream, AddRef, 1),  SLOT(IStream, Release, 2),
    };
    expected.insert(expected.end(), own.begin(), own.end());
    ExpectSlots(expected);
}

TEST(ImagingSlots, ImageBytesKeepsItsSlots) {
    ExpectSlots({SLOT(ImageBytes, QueryInterface, 0), SLOT(ImageBytes, AddRef, 1),
                 SLOT(ImageBytes, Release, 2), SLOT(ImageBytes, CountBytes, 3),
                 SLOT(ImageBytes, LockBytes, 4), SLOT(ImageBytes, UnlockBytes, 5)});
}
