/*
 * Asks about every name in EncoderNames() without stopping at a miss, so one run traces all the
 * gaps. FCInitPlugins passes IsEncoderInstalled as the question.
 */
#include "EncoderCheck.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <string>

#include "EncoderCodes.h"
#include "base/com/Trace.h"

bool CheckEncoders(const std::function<bool(const char* encoder)>& installed) {
    bool complete = true;
    for (const char* encoder : EncoderNames()) {
        if (installed(encoder)) continue;
        complete = false;
        const std::string name(encoder);
        // Widens byte by byte, which is right only for ASCII names.
        const std::u16string wide(name.begin(), name.end());
        TRACE_LINE(u"The encoder %s is not installed", wide.c_str());
    }
    return complete;
}

bool IsEncoderInstalled(const char* encoder) {
    return avcodec_find_encoder_by_name(encoder) != nullptr;
}
