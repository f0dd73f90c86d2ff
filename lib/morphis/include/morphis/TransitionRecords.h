// The records and function types that pass between the transition manager (libMorphis) and the
// transition modules in its Transitions folder. Morphis and every module include this one header;
// nothing else crosses that boundary.
//
// A module exports one C function, RegisterTransition(TransitionModuleInfo*,
// TransitionModuleLogFn), which fills the enumerator and lookup fields of the block and answers
// nonzero. Morphis then calls the enumerator with its add function; the enumerator hands over one
// TransitionInfo per transition (Morphis copies it, so the module may reuse its record). At frame
// time Morphis calls the effect function of a transition with three picture descriptors and the
// transition's parameters.
//
// Records that hold pointers keep their documented field order in the natural 64-bit layout;
// TransitionParam holds none and keeps its 12 bytes. Every function here is a plain C function and
// lets no C++ exception out.
//
// Pictures are 32-bit pixels, bytes blue, green, red, alpha. `pixels` points at the top row of the
// picture as it is shown; `stride` is the signed byte distance from one row to the next below it
// (a bottom-up buffer is described by its last row in memory and a negative stride).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::int32_t kTransitionNameLength = 64;  // characters, terminator included
inline constexpr std::int32_t kTransitionNoneId = -1;      // the built-in plain cut
inline constexpr std::int32_t kTransitionIdsPerModule = 300;

extern "C" {

struct TransitionImage {
    void* pixels;            // first pixel row
    std::int32_t width;      // pixels
    std::int32_t height;     // rows
    std::int32_t stride;     // signed bytes from one row to the next
    std::int32_t reserved1;  // not read
    std::int32_t reserved2;  // not read
};

struct TransitionFrames {
    TransitionImage a;       // picture A, shown at position 0
    TransitionImage b;       // picture B, shown at position = total
    TransitionImage output;  // written by the effect
};

// Which transition to compute, and its two values (the host takes them from the transition's
// record; what they mean is the effect's own).
struct TransitionParam {
    std::int32_t id;  // kTransitionNoneId selects the plain cut
    std::int32_t param1;
    std::int32_t param2;
};

// Computes the frame at `position` of `total` into frames->output; nonzero when it was written.
using TransitionEffectFn = std::int32_t (*)(const TransitionFrames* frames,
                                            const TransitionParam* param, std::uint32_t position,
                                            std::uint32_t total);

struct TransitionInfo {
    char16_t name[kTransitionNameLength];  // UTF-16, terminated
    std::int32_t id;      // the module's base ID (0, 300, 600) plus its number, 0 to 299
    std::int32_t param1;  // the transition's default values, handed back in TransitionParam
    std::int32_t param2;
    TransitionEffectFn effect;  // or null: the module's lookup function supplies it
};

// Morphis's add function: appends a copy of *info to the table. 1 when added; 0 when info or
// context is null or the table is full. `context` is the value the enumerator received.
using TransitionAddFn = std::int32_t (*)(const TransitionInfo* info, void* context);

// A module's enumerator: calls add(info, context) once per transition it offers.
using TransitionEnumeratorFn = void (*)(TransitionAddFn add, void* context);

// A module's lookup: the effect function for an ID of the module, or null.
using TransitionLookupFn = TransitionEffectFn (*)(std::int32_t id);

struct TransitionModuleInfo {
    char16_t typeName[kTransitionNameLength];  // written by Morphis: "Alpha", "Slide" or "D3D"
    TransitionEnumeratorFn enumerator;         // filled by the module
    TransitionLookupFn lookup;                 // filled by the module
};

// The log function Morphis gives a module: a printf-style wide format (%s and %ls take
// const char16_t*) and its arguments; the line goes to the host's log.
using TransitionModuleLogFn = void (*)(const char16_t* format, ...);

// The one export of a transition module; 0 refuses the registration, and Morphis then uses
// nothing of the module.
using RegisterTransitionFn = std::int32_t (*)(TransitionModuleInfo* info,
                                              TransitionModuleLogFn log);

}  // extern "C"

static_assert(sizeof(TransitionParam) == 12);
static_assert(offsetof(TransitionParam, param1) == 4 && offsetof(TransitionParam, param2) == 8);
static_assert(offsetof(TransitionImage, width) == 8 && offsetof(TransitionImage, height) == 12);
static_assert(offsetof(TransitionImage, stride) == 16 &&
              offsetof(TransitionImage, reserved2) == 24);
static_assert(sizeof(TransitionImage) == 32);
static_assert(offsetof(TransitionFrames, b) == 32 && offsetof(TransitionFrames, output) == 64);
static_assert(sizeof(TransitionFrames) == 96);
static_assert(offsetof(TransitionInfo, id) == 128 && offsetof(TransitionInfo, param1) == 132);
static_assert(offsetof(TransitionInfo, param2) == 136 && offsetof(TransitionInfo, effect) == 144);
static_assert(sizeof(TransitionInfo) == 152);
static_assert(offsetof(TransitionModuleInfo, enumerator) == 128);
static_assert(offsetof(TransitionModuleInfo, lookup) == 136);
static_assert(sizeof(TransitionModuleInfo) == 144);
