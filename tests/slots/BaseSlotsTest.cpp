/*
 * Checks at run time that virtual functions of the base library's interfaces sit at fixed
 * positions in their function tables. SLOT pairs the position SlotOf reads from a member pointer
 * with the number the callers rely on, and ExpectSlots compares the two row by row.
 * QueryInterface, AddRef and Release are checked once, on IUnknown, so the lists of interfaces
 * built on it begin at 3. The tests share no state and can run in any order.
 */
#include "InterfaceSlots.h"
#include "base/media/MediaInfoInterfaces.h"
#include "base/media/StreamInterfaces.h"
#include "base/picture/DibImage.h"
#include "base/resource/ClassLoader.h"
#include "base/resource/MediaFileInterfaces.h"
#include "base/resource/ResourceInterfaces.h"

using namespace slots;

// With 8-byte pointers the three member pointers hold 1, 9 and 17, which SlotOf turns into 0, 1
// and 2. The number 3 that opens the other lists rests on IUnknown having exactly these three
// functions in front.
TEST(InterfaceSlots, Unknown) {
    ExpectSlots(UnknownSlots());
}

// A slot number belongs to one interface, not to an operation's name: GetType is 7 in
// IMoxResourceMgr but 5 in IMoxResource. Take the number from the interface's own rows when adding
// or moving one.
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

// An operation added in the middle of an interface moves those declared after it. One put before
// GetLength in IStreamInfo would push GetLength from 9 to 10, and the rows from GetLength to
// GetPtsOffset would fail together; one added after GetPtsOffset would move none of them.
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
        SLOT(IVideoOutput, GetOutput, 3),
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

// The three collection interfaces share one shape, Count at 3 and Item at 4, but are checked
// separately because each has its own declaration that could change alone.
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

// Slots 3 and 7 are the two ends of the block listed for IMoxResource in ResourceInterfaces, so
// IAVFileResource's further operations begin at 8. IImageFileResource starts again at 3 and does
// not continue that block.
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

// DibImage is handed to the image library as a picture, which calls Create through slot 0.
TEST(InterfaceSlots, DibImage) {
    // Slot 0 is where the COM interfaces have QueryInterface. A virtual function there has the
    // pointer value 1, whose low bit is set, so SlotOf gives (1 - 1) / 8 = 0 and not the -1 it
    // returns for a function that is not virtual.
    ExpectSlots({SLOT(DibImage, Create, 0)});
}

TEST(InterfaceSlots, ClassFactory) {
    ExpectSlots({
        SLOT(IClassFactory, CreateInstance, 3),
        SLOT(IClassFactory, LockServer, 4),
    });
}
