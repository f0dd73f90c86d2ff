// overlet-art: draws the pictures the sub-picture library ships, run by the build:
//
//   overlet-art masks <folder>     "No Mask.png" and the masks Oval, Heart, Star, Rounded and
//                                  Soft Vignette, each with its "<Name>Thumb.png"
//   overlet-art frames <folder>    the photo frames Wood, Gilded, White Mat and Film Strip
//   overlet-art canvas <file>      the sub-picture preview's canvas (PiPObject/Default.jpg)
//   overlet-art sample <file>      the photo of the shipped sub-picture
//
// Everything is drawn from code; no picture is kept in the source tree.
#include <cstdio>
#include <string>

#include "Art.h"

int main(int argc, char** argv) {
    const std::string command = argc == 3 ? argv[1] : "";
    if (command == "masks") return art::DrawMasks(argv[2]);
    if (command == "frames") return art::DrawPhotoFrames(argv[2]);
    if (command == "canvas") return art::DrawCanvas(argv[2]);
    if (command == "sample") return art::DrawSamplePhoto(argv[2]);
    std::fprintf(stderr,
                 "usage: overlet-art masks <folder>\n"
                 "       overlet-art frames <folder>\n"
                 "       overlet-art canvas <file.jpg>\n"
                 "       overlet-art sample <file.jpg>\n");
    return 2;
}
