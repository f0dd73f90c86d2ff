// ClipRenderState: what rendering keeps with one clip, shared by every stream that draws it. The
// render mutex is held while the clip's sub-picture, caption or effect draws (they have no lock of
// their own, and two streams may render one timeline at once); the revision moves on with every
// change of the clip (under the engine's lock, with the change) and every hand-out of an object
// reached through it, so a source picture made from older settings is made again: a picture is
// kept under the revision read with the copy of the settings it was made from. The picture kept is
// the still's source picture S at one size, without a per-frame caption; it is never changed once
// kept, and a frame that draws it holds a reference of its own, so a stream that keeps another S
// (another size or revision) never frees or changes the one a frame of another stream is about to
// draw.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/com/ComPtr.h"
#include "fxomat/EffectInterfaces.h"
#include "pixara/Pixara.h"

// A picture that several streams' frames may hold at once; read-only while shared.
using SharedPicture = std::shared_ptr<PixImage>;

struct ClipRenderState {
    std::mutex drawing;
    std::atomic<std::uint64_t> revision{0};

    // Guarded by `drawing`.
    struct KeptPicture {
        INT width = 0;
        INT height = 0;
        std::uint64_t revision = 0;
        std::uint64_t generation = 0;
        SharedPicture picture;
    } still;
    // Every source picture made for the clip gets a new generation; the sub-picture keeps what it
    // built from the last one it drew, so it is invalidated when another generation comes.
    std::uint64_t lastGeneration = 0;
    std::uint64_t drawnGeneration = 0;
    // The effect object made from the clip's effect resource, and the resource it was made of.
    ComPtr<IFxEffect> effect;
    IEffectResource* effectSource = nullptr;

    void Changed() { revision.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t NewGeneration() { return ++lastGeneration; }
};

using ClipRenderStatePtr = std::shared_ptr<ClipRenderState>;
