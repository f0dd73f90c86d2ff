// Every interface keeps its documented slot numbers: QueryInterface 0, AddRef 1, Release 2, then
// the interface's own operations in order, parent operations before the child's. Objects made by
// one library are called by slot from another, so a reordered declaration is a broken contract.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/ClassLoader.h"
#include "base/DibImage.h"
#include "base/MediaFileInterfaces.h"
#include "base/MediaInfoInterfaces.h"
#include "base/ResourceInterfaces.h"
#include "base/StreamInterfaces.h"
#include "framelog/MetaDataInterfaces.h"
#include "lyricon/SubTitleDemux.h"
#include "mediary/Mediary.h"
#include "sonivar/Sonivar.h"

namespace {

// The slot of a virtual member function, read from its pointer-to-member value: in this ABI the
// value is 1 + the function's byte offset in the table of virtual functions.
template <class Member>
long SlotOf(Member member) {
    // Mirrors the two words of a member function pointer. adjustment plays no part in the result
    // but must be there for the sizes to agree.
    struct Representation {
        std::uintptr_t value;
        std::ptrdiff_t adjustment;
    };
    // A compiler that gives member pointers another size stops the build here, before memcpy could
    // copy the wrong bytes.
    static_assert(sizeof(Member) == sizeof(Representation));
    Representation representation;
    std::memcpy(&representation, &member, sizeof representation);
    // Bit 0 marks a virtual function. The -1 returned otherwise matches no expected slot, so an
    // operation that stops being virtual fails its row.
    if ((representation.value & 1) == 0) return -1;  // not a virtual function
    // With 8-byte pointers, slot 3 lies at offset 24 and is stored as 25: (25 - 1) / 8 = 3.
    return static_cast<long>((representation.value - 1) / sizeof(void*));
}

struct Slot {
    std::string name;
    long actual;
    long expected;
};

Slot MakeSlot(const char* name, long actual, long expected) {
    return {name, actual, expected};
}

// A macro because the operation is needed both as text for the message and as a member to take the
// address of. An overloaded name would make that address ambiguous. For an operation declared only
// in a parent, the slot read is that of the parent's table.
#define SLOT(Interface, Operation, number) \
    MakeSlot(#Interface "::" #Operation, SlotOf(&Interface::Operation), number)

// The three slots a COM interface begins with, which is why the COM tables below start at 3.
std::vector<Slot> UnknownSlots() {
    return {SLOT(IUnknown, QueryInterface, 0), SLOT(IUnknown, AddRef, 1),
            SLOT(IUnknown, Release, 2)};
}

// EXPECT_EQ goes on after a mismatch, so a single inserted operation reports each row it shifted
// by name, not just the first.
void ExpectSlots(const std::vector<Slot>& slots) {
    for (const Slot& slot : slots) EXPECT_EQ(slot.actual, slot.expected) << slot.name;
}

}  // namespace

TEST(InterfaceSlots, Unknown) {
    ExpectSlots(UnknownSlots());
}

// Numbers belong to one interface: GetType is 7 in IMoxResourceMgr but 5 in IMoxResource.
// Reserved7 and Reserved8 have rows because they take up table entries, and dropping them would
// move whatever a derived interface adds.
TEST(InterfaceSlots, ResourceInterfaces) {
    ExpectSlots({
        SLOT(IMoxResourceMgr, Initialize, 3),
        SLOT(IMoxResourceMgr, Clear, 4),
        SLOT(IMoxResourceMgr, GetCount, 5),
        SLOT(IMoxResourceMgr, GetResource, 6),
        SLOT(IMoxResourceMgr, GetType, 7),

        SLOT(IMoxResource, SetName, 3),
        SLOT(IMoxResource, GetName, 4),
        SLOT(IMoxResource, GetType, 5),
        SLOT(IMoxResource, GetThumbnail, 6),
        SLOT(IMoxResource, CreateMediaStream, 7),

        SLOT(ISerialize, SaveToFile, 3),
        SLOT(ISerialize, LoadFromFile, 4),
        SLOT(ISerialize, Save, 5),
        SLOT(ISerialize, Load, 6),
        SLOT(ISerialize, Reserved7, 7),
        SLOT(ISerialize, Reserved8, 8),

        SLOT(IThumbnail, IsEmpty, 3),
        SLOT(IThumbnail, MakeFromSample, 4),
        SLOT(IThumbnail, SetPath, 5),
        SLOT(IThumbnail, SetFromBitmap, 6),
        SLOT(IThumbnail, GetPath, 7),
        SLOT(IThumbnail, GetBitmap, 8),
        SLOT(IThumbnail, GetSize, 9),
        SLOT(IThumbnail, SaveToFile, 10),

        SLOT(IEventHandle, Add, 3),
        SLOT(IEventHandle, Remove, 4),
        SLOT(IEventListener, OnEvent, 3),
    });
}

// An operation inserted before GetBitrate in IStreamInfo would make five rows fail, from
// GetBitrate with 11 for 10 to GetPtsOffset with 15 for 14. IStreamInfoSrc starts again at 3, so
// its table doesn't continue that of IStreamInfo.
TEST(InterfaceSlots, StreamInterfaces) {
    ExpectSlots({
        SLOT(IMediaStream, GetStreamInfo, 3),
        SLOT(IMediaStream, SetFormat, 4),
        SLOT(IMediaStream, Seek, 5),
        SLOT(IMediaStream, GetSample, 6),
        SLOT(IMediaStream, Next, 7),
        SLOT(IMediaStream, Position, 8),

        SLOT(IVideoInput, SetInput, 3),
        SLOT(IAudioInput, SetInput, 3),
        SLOT(IAudioOutput, GetOutput, 3),

        SLOT(IStreamInfo, GetType, 3),
        SLOT(IStreamInfo, GetId, 4),
        SLOT(IStreamInfo, GetFourCC, 5),
        SLOT(IStreamInfo, GetState, 6),
        SLOT(IStreamInfo, GetName, 7),
        SLOT(IStreamInfo, GetDescription, 8),
        SLOT(IStreamInfo, GetLength, 9),
        SLOT(IStreamInfo, GetBitrate, 10),
        SLOT(IStreamInfo, GetAudioInfo, 11),
        SLOT(IStreamInfo, GetVideoInfo, 12),
        SLOT(IStreamInfo, GetPtsStart, 13),
        SLOT(IStreamInfo, GetPtsOffset, 14),

        SLOT(IStreamInfoSrc, GetSourceVideoInfo, 3),
        SLOT(IStreamInfoSrc, GetExtraValue1, 4),
        SLOT(IStreamInfoSrc, GetExtraValue2, 5),
    });
}

// Exchanging neighbours such as SetFrameOffset and GetFrameOffset would leave the later slots as
// they are; it shows up here as two failures, 4 for 3 and 3 for 4.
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
// GetLength and GetBitrate sit at 6 and 7 in IMediaInfo but one lower in IProgramInfo, so calling
// slot 6 through the wrong one of the two reaches another operation. The three collections share
// one shape but are separate types, so each has its own rows.
TEST(InterfaceSlots, MediaInfoInterfaces) {
    ExpectSlots({
        SLOT(IMediaInfo, GetFourCC, 3),
        SLOT(IMediaInfo, GetFileName, 4),
        SLOT(IMediaInfo, GetDescription, 5),
        SLOT(IMediaInfo, GetLength, 6),
        SLOT(IMediaInfo, GetBitrate, 7),
        SLOT(IMediaInfo, GetPrograms, 8),
        SLOT(IMediaInfo, GetAVScanType, 9),

        SLOT(IProgramInfo, GetNumber, 3),
        SLOT(IProgramInfo, GetID, 4),
        SLOT(IProgramInfo, GetLength, 5),
        SLOT(IProgramInfo, GetBitrate, 6),
        SLOT(IProgramInfo, GetTimeStampReferenceStreamID, 7),
        SLOT(IProgramInfo, GetVideoStreams, 8),
        SLOT(IProgramInfo, GetAudioStreams, 9),
        SLOT(IProgramInfo, GetSubPicStreams, 10),

        SLOT(ISubPicStreamInfo, GetType, 3),
        SLOT(ISubPicStreamInfo, GetStreamID, 4),
        SLOT(ISubPicStreamInfo, GetFourCC, 5),
        SLOT(ISubPicStreamInfo, GetLanguage, 6),
        SLOT(ISubPicStreamInfo, GetDescription, 7),

        SLOT(IProgramInfos, Count, 3),
        SLOT(IProgramInfos, Item, 4),
        SLOT(IStreamInfos, Count, 3),
        SLOT(IStreamInfos, Item, 4),
        SLOT(ISubPicStreamInfos, Count, 3),
        SLOT(ISubPicStreamInfos, Item, 4),
    });
}

// SetName at 3 and CreateMediaStream at 7 repeat the numbers of IMoxResource, and GetMediaInfo
// follows at 8; slots 4 to 6 have no row here. IImageFileResource starts at 3 instead, so its
// operations don't come after those of IMoxResource.
TEST(InterfaceSlots, MediaFileInterfaces) {
    ExpectSlots({
        SLOT(IAVFileResource, SetName, 3),
        SLOT(IAVFileResource, CreateMediaStream, 7),
        SLOT(IAVFileResource, GetMediaInfo, 8),
        SLOT(IAVFileResource, GetFilePath, 9),
        SLOT(IAVFileResource, GetClipThumbnail, 10),
        SLOT(IAVFileResource, SetDecMod, 11),
        SLOT(IAVFileResource, GetDecMod, 12),

        SLOT(IImageFileResource, GetImageSize, 3),
        SLOT(IImageFileResource, GetSavedImagePath, 4),
        SLOT(IImageFileResource, MarkRemoved, 5),

        SLOT(IMediaStreamFactory, CreateStream, 3),
        SLOT(IMediaStreamFactory, GetMediaInfo, 4),

        SLOT(IThumbExtractor, Prepare, 3),
        SLOT(IThumbExtractor, GetThumbnail, 4),
    });
}

// The first five rows repeat IMoxResourceMgr, so code that knows only those operations finds them
// in the same slots. One more entry ahead of CreateFromFile would push the other five to 9 through
// 13.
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

// DibImage is handed to the image library as a picture, which calls Create through slot 0.
TEST(InterfaceSlots, DibImage) {
    // Slot 0 means that no IUnknown operations come first. A virtual function or destructor
    // declared ahead of Create would take that place.
    ExpectSlots({SLOT(DibImage, Create, 0)});
}

// SetRate has no getter beside it. Adding one there would move the four tempo and pitch operations
// of ISonivar by one, while an operation added after GetPitchSemiTones moves none.
TEST(InterfaceSlots, SubtitleAndAudioFilterInterfaces) {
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

// CreateInstance before LockServer is the order COM itself sets for IClassFactory, so these
// numbers can't be chosen anew.
TEST(InterfaceSlots, ClassFactory) {
    ExpectSlots({
        SLOT(IClassFactory, CreateInstance, 3),
        SLOT(IClassFactory, LockServer, 4),
    });
}
