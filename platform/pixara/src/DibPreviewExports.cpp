// The names the main program's conversion preview calls the picture operations by. The
// conversion (YUV420ToRGB) and the scaling (ippResize) live beside their kernels.
#include "pixara/Pixara.h"

extern "C" {

PixImage* DICreate() {
    return PixCreate();
}

void DIDestroy(PixImage* image) {
    PixFree(image);
}

INT DISetContent(PixImage* image, INT width, INT height, INT bits) {
    return PixSetSize(image, width, height, bits);
}

INT DIGetWidth(PixImage* image) {
    return PixWidth(image);
}

INT DIGetHeight(PixImage* image) {
    return PixHeight(image);
}
}
