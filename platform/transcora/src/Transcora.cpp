// FCInitPlugins: the encoder set-up's one export.
#include "transcora/Transcora.h"
#include "EncoderCheck.h"
#include "win/guard.h"

extern "C" TRANSCORA_API INT FCInitPlugins(void) {
    return win::GuardedCall(INT(0), [] { return CheckEncoders(&IsEncoderInstalled) ? 1 : 0; });
}
