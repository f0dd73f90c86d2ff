#include "InterfaceSlots.h"
#include "factorion/StageInterfaces.h"

using namespace slots;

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
