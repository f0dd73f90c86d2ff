/*
 * Detects once whether the processor has AVX2 and returns that cached answer afterwards.
 */
#include "win/vectorwidth.h"

namespace win {

VectorWidth WidestVectorWidth() {
    static const VectorWidth widest = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? VectorWidth::k256 : VectorWidth::k128;
    }();
    return widest;
}

}  // namespace win
