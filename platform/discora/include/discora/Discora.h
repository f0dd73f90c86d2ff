// Discora, the disc library the burner calls: the writable drives, the inserted disc, erasing,
// burning a folder onto a disc and writing a folder into an ISO image (libDiscora.so).
//
// Drives are named by letters. libburn's optical drives, sorted by address, are "D:", "E:" ...
// "Y:". When QUELLARY_PSEUDO_DRIVE holds the absolute path of a regular file, or of a file that
// does not exist yet in an existing folder, "Z:" is a pseudo drive over that file (libburn's
// "stdio:" drive): a DVD-RAM (type 9) that is blank while the file is absent or empty, erased by
// truncating the file, whose space is the free space of its file system. Any other kind of file
// (a device node, a folder) is refused: "Z:" is then not a drive.
//
// Images and burn streams are made by genisoimage: a folder holding VIDEO_TS becomes a DVD-Video
// image with the UDF bridge (-dvd-video -udf), any other folder an ISO 9660 image with Joliet,
// Rock Ridge and UDF (-J -R -udf); the label is cut to the 32 bytes a volume name holds. The
// folder's own DiscoraBuildMark (below) is left out.
//
// Every function returns 0 on success or one of the DiscoraResult codes, except the three noted.
// Texts are zero-terminated UTF-16. Handles count from 0x100, so they never equal the user values
// 0 and 1 that the callers give image writes and burns.
#pragma once

#include <cstddef>
#include <cstdint>

#define DISCORA_API __attribute__((visibility("default")))

// The file the program's DVD build leaves in each DVD folder it made whole, so that building the
// same folder again may replace it; it belongs to no disc, and images and burns leave it out.
inline constexpr char DiscoraBuildMark[] = ".quellary-dvd";

extern "C" {

typedef std::uint32_t DiscoraHandle;

// Result codes.
enum DiscoraResult : std::int32_t {
    DiscoraOk = 0,
    DiscoraFailed = 1,              // a child program could not run, or anything else went wrong
    DiscoraInvalidArgument = 3,     // unknown handle, bad path, null record
    DiscoraCancelled = 4,           // DVDBurn_Cancel stopped the run
    DiscoraEjectFailed = 257,       // the tray could not be opened
    DiscoraEraseFailed = 258,       // the erase failed
    DiscoraDiscInfoFailed = 259,    // the disc could not be inquired
    DiscoraNotErasable = 260,       // the disc cannot be erased
    DiscoraWriteFailed = 262,       // the write failed
    DiscoraSpaceFailed = 264,       // the free space could not be read
    DiscoraSizeFailed = 268,        // genisoimage could not size the folder
    DiscoraNoSpace = 269,           // the folder does not fit on the disc
    DiscoraImageFailed = 270,       // the image file could not be written
    DiscoraDeviceInfoFailed = 271,  // the drive could not be inquired
    DiscoraDiscNotBlank = 272,      // a write-once disc already holds data
    DiscoraDiscNotSupported = 273,  // no DVD, or a DVD this library does not write
    DiscoraDeviceNotReady = 274,    // the drive could not be opened
};

// Events given to the callback: the erase started, the write started, progress, the end.
enum DiscoraEvent : std::int32_t {
    DiscoraEventErase = 0,
    DiscoraEventStart = 6,
    DiscoraEventEnd = 7,
    DiscoraEventProgress = 10,
};

// Progress callback: (event, the call's user value, the total bytes, the bytes done). Called on
// the thread that made the call. Its return value is not used; DVDBurn_Cancel stops a run.
typedef std::int32_t (*DiscoraCallback)(std::int32_t event, std::uint32_t user, std::int64_t* total,
                                        std::int64_t* done);

// Disc type codes of TDiscInformation.DiscType.
enum DiscoraDiscType : std::int32_t {
    DiscTypeCdRom = 2,
    DiscTypeCdRewritable = 3,
    DiscTypeDvdRom = 4,
    DiscTypeDvdR = 5,
    DiscTypeDvdRwRestricted = 6,
    DiscTypeDvdRwSequential = 7,
    DiscTypeDvdPlusRw = 8,
    DiscTypeDvdRam = 9,
    DiscTypeDvdPlusR = 13,
    DiscTypeNone = 14,
    DiscTypeDvdPlusRDualLayer = 15,
    DiscTypeDvdRDualLayer = 16,
    DiscTypeOther = 17,
    DiscTypeBdRSequential = 18,
    DiscTypeBdRRandom = 19,
    DiscTypeBdRewritable = 21,
    DiscTypeBdRom = 22,
};

// Disc state codes of TDiscInformation.DiscState.
enum DiscoraDiscState : std::int32_t {
    DiscStateNone = 0,        // no disc, or its state is not known
    DiscStateBlank = 1,       // ready to be written from the start
    DiscStateAppendable = 2,  // written, another session fits
    DiscStateFull = 3,        // written and closed
};

struct TDiscInformation {
    std::int32_t IsErasable;   // non-zero: DVDBurn_Erase can blank it
    std::int32_t IsDiscBlank;  // non-zero: blank
    std::int32_t DiscType;     // DiscoraDiscType
    std::int32_t DiscState;    // DiscoraDiscState
};
static_assert(sizeof(TDiscInformation) == 16);

struct TDiscSpace {
    std::int64_t FreeSpace;       // bytes still writable
    std::int64_t UsedSpace;       // bytes already written
    std::int64_t AvailableSpace;  // bytes a new write can fill
};
static_assert(sizeof(TDiscSpace) == 24);

// What the drive writes: each word non-zero when it writes that medium. Each word is followed by
// a reserved word, as the record's layout spaces them 8 bytes apart.
enum DiscoraDvdWrite {
    DvdWriteR,
    DvdWriteRw,
    DvdWritePlusR,
    DvdWritePlusRw,
    DvdWritePlusRDual,
    DvdWriteRDual,
    DvdWriteRam,
    DvdWriteReserved7,
    DvdWriteReserved8,
    DvdWriteCount
};
enum DiscoraBdWrite { BdWriteR, BdWriteRe, BdWriteReserved2, BdWriteReserved3, BdWriteCount };

struct TDeviceInformation {
    char Address[64];         // 0: libburn's address of the drive (UTF-8, zero-terminated)
    char16_t DeviceName[78];  // 64: vendor and product, zero-terminated
    std::int32_t DvdWrite[DvdWriteCount * 2];  // 220: word 2 x i (DiscoraDvdWrite i)
    std::int32_t Reserved292;
    std::int32_t BdWrite[BdWriteCount * 2 - 1];  // 296: word 2 x i (DiscoraBdWrite i)
};
static_assert(offsetof(TDeviceInformation, DeviceName) == 64);
static_assert(offsetof(TDeviceInformation, DvdWrite) == 220);
static_assert(offsetof(TDeviceInformation, BdWrite) == 296);
static_assert(sizeof(TDeviceInformation) == 324);

// Engines: 0 writes disc-at-once (SAO), 1 track-at-once (TAO).
enum DiscoraEngine : std::int32_t { DiscoraEngineSao = 0, DiscoraEngineTao = 1 };

// Fills `engines[0 .. count - 1]` with the engine numbers (-1 past the last engine); answers how
// many engines there are, 0 for a null array or no room.
DISCORA_API std::int32_t GetDVDBurnEngine(std::int32_t* engines, std::int32_t count);
// Fills `info` for drive "X:"; DiscoraDeviceInfoFailed for a letter that is not a drive.
DISCORA_API std::int32_t JQBurnGetDeviceInformation(const char16_t* drive,
                                                    TDeviceInformation* info);
// 5 (a CD/DVD drive) for a letter that names a drive ("X:", "X:/" or "X:\"), else 1 (no such
// drive).
DISCORA_API std::int32_t JQBurnGetDriveType(const char16_t* root);
// A handle for the engine and drive, 0 for an unknown engine or drive.
DISCORA_API DiscoraHandle DVDBurnCreate(std::int32_t engine, const char16_t* drive);
// Forgets the handle; a run on it is cancelled and ends on its own thread.
DISCORA_API std::int32_t DVDBurnDestroy(DiscoraHandle handle);
DISCORA_API std::int32_t DVDBurn_GetDiscInformation(DiscoraHandle handle, TDiscInformation* info);
DISCORA_API std::int32_t DVDBurn_GetDiscSpace(DiscoraHandle handle, TDiscSpace* space);
// -1 keeps the drive open and its tray locked until 0 unlocks it.
DISCORA_API std::int32_t DVDBurn_TrayLock(DiscoraHandle handle, std::int32_t lock);
// Blanks the disc; events Erase, Progress..., End with `user`.
DISCORA_API std::int32_t DVDBurn_Erase(DiscoraHandle handle, DiscoraCallback callback,
                                       std::uint32_t user);
// Burns `folder` (absolute path) as one closed session labelled `label`; events Start,
// Progress..., End with `user`.
DISCORA_API std::int32_t DVDBurn_FromTreeToDisc(DiscoraHandle handle, const char16_t* folder,
                                                const char16_t* label, DiscoraCallback callback,
                                                std::uint32_t user);
// Writes `folder` into the image `imageFile` (both absolute paths) through a temporary file beside
// it, renamed over it when complete and removed on failure; events Start, Progress..., End with
// `user`.
DISCORA_API std::int32_t DVDBurn_FromTreeToImage(const char16_t* folder, const char16_t* imageFile,
                                                 const char16_t* label, DiscoraCallback callback,
                                                 std::uint32_t user);
DISCORA_API std::int32_t DVDBurn_Eject(DiscoraHandle handle);
// Stops the erase or burn running on `handle`; 0 stops every image write running.
DISCORA_API std::int32_t DVDBurn_Cancel(DiscoraHandle handle);
}
