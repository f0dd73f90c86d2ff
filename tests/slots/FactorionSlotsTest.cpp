/*
 * Pins the positions of the virtual functions of the processing stages, the converter, the player
 * and the DVD builder, with one test for each of these groups. SlotOf reads a position from the
 * declaration alone, so no converter, player or disc builder has to be created. Rows with names
 * such as Unused4 are checked like the others, because the functions after them depend on their
 * place.
 */
#include "InterfaceSlots.h"
#include "factorion/ConverterInterfaces.h"
#include "factorion/DVDInterfaces.h"
#include "factorion/PlayerInterfaces.h"
#include "factorion/StageInterfaces.h"

using namespace slots;

// Unused4 and Unused6 keep the numbers of their neighbours: without Unused4 in IVideoResizer,
// SetResizeStyle would slide from 5 to 4. Removing the declaration also stops this test from
// compiling, since its row names the function.
TEST(InterfaceSlots, ObjectFactoryStageInterfaces) {
    ExpectSlots({
        SLOT(IVideoResizer, SetSize, 3),
        SLOT(IVideoResizer, Unused4, 4),
        SLOT(IVideoResizer, SetResizeStyle, 5),
        SLOT(IVideoResizer, Unused6, 6),
        SLOT(IVideoResizer, SetInterpolation, 7),

        SLOT(IVideoSlider, SetFrameRate, 3),

        SLOT(IAudioProcess, SetSampleRate, 3),
        SLOT(IAudioProcess, Unused4, 4),
        SLOT(IAudioProcess, SetChannels, 5),

        SLOT(IVolumeSetting, SetVolume, 3),
        SLOT(IVolumeSetting, GetVolume, 4),
    });
}

// IMediaEncParam has no rows for slots 5 to 7. Unused8 at 8 shows that three functions still stand
// between it and Unused4, which keeps SetStreamParams at 9.
TEST(InterfaceSlots, ObjectFactoryConverterInterfaces) {
    ExpectSlots({
        SLOT(IMediaConverter, SetOutputFile, 3),
        SLOT(IMediaConverter, GetEncParam, 4),
        SLOT(IMediaConverter, SetRange, 5),
        SLOT(IMediaConverter, GetState, 6),
        SLOT(IMediaConverter, SetCallback, 7),
        SLOT(IMediaConverter, LockFrameRecord, 8),
        SLOT(IMediaConverter, Start, 9),
        SLOT(IMediaConverter, Pause, 10),
        SLOT(IMediaConverter, Resume, 11),
        SLOT(IMediaConverter, Stop, 12),

        SLOT(IMediaEncParam, SetContainer, 3),
        SLOT(IMediaEncParam, Unused4, 4),
        SLOT(IMediaEncParam, Unused8, 8),
        SLOT(IMediaEncParam, SetStreamParams, 9),

        SLOT(ICheckEncParams, Check, 3),
    });
}

// Rows run left to right, two to a line. The player's control block is not in the converter's
// order: Stop is 8 here, before Play at 9, while IMediaConverter has Start at 9 and Stop at 12.
TEST(InterfaceSlots, ObjectFactoryPlayerInterfaces) {
    ExpectSlots({
        SLOT(IMediaPlayer, GetDuration, 3),  SLOT(IMediaPlayer, SetRange, 4),
        SLOT(IMediaPlayer, SetCallback, 5),  SLOT(IMediaPlayer, GetViewManager, 6),
        SLOT(IMediaPlayer, GetState, 7),     SLOT(IMediaPlayer, Stop, 8),
        SLOT(IMediaPlayer, Play, 9),         SLOT(IMediaPlayer, Pause, 10),
        SLOT(IMediaPlayer, Resume, 11),      SLOT(IMediaPlayer, Seek, 12),
        SLOT(IMediaPlayer, GetPosition, 13), SLOT(IMediaPlayer, Unused14, 14),
        SLOT(IMediaPlayer, Unused15, 15),    SLOT(IMediaPlayer, Redraw, 16),
        SLOT(IMediaPlayer, SaveFrame, 17),

        SLOT(IPlayerViewMgr, CreateView, 3), SLOT(IPlayerViewMgr, GetViewCount, 4),
        SLOT(IPlayerViewMgr, RemoveView, 5),

        SLOT(IPlayerView, SetInput, 3),      SLOT(IPlayerView, GetIndex, 4),
        SLOT(IPlayerView, Unused5, 5),       SLOT(IPlayerView, Unused8, 8),
        SLOT(IPlayerView, GetWindow, 9),
    });
}

// For example, operation 4 of the build helper is GetVideoSettings at slot 6, and operation 16 is
// Build at 18. Only some slots have rows, so a new row needs its number counted from the
// declaration and not from the row above it.
TEST(InterfaceSlots, ObjectFactoryDvdInterfaces) {
    // The helper's operations sit at their number plus 2.
    ExpectSlots({
        SLOT(IDVDBuildHelper, GetVideoSettings, 6),
        SLOT(IDVDBuildHelper, GetAudioSettings, 7),
        SLOT(IDVDBuildHelper, SetChapterInterval, 9),
        SLOT(IDVDBuildHelper, AddTitle, 15),
        SLOT(IDVDBuildHelper, SetCallback, 17),
        SLOT(IDVDBuildHelper, Build, 18),

        SLOT(IDVDVideoSettings, SetTvStandard, 4),
        SLOT(IDVDVideoSettings, SetVideoMode, 6),

        SLOT(IDVDAudioSettings, SetFormat, 4),
        SLOT(IDVDAudioSettings, SetChannels, 6),
        SLOT(IDVDAudioSettings, SetSampleRate, 12),
        SLOT(IDVDAudioSettings, SetLanguage, 14),

        SLOT(IDVDTitle, GetFile, 3),

        SLOT(IDVDBuildCallback, Progress, 3),
        SLOT(IDVDBuildCallback, Finished, 4),
    });
}
