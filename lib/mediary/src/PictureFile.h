// Pictures of the media-file library: loading a picture file the way every part of the library
// does (the library's own bitmap reader first, then the image library), making pictures, and
// flattening a picture onto opaque black so that its transparent parts show black.
#pragma once

#include <memory>
#include <string>

#include "pixara/Pixara.h"

// A new 32-bit picture of the file's content: LoadBmpFile, else the image library's PixLoad; a
// bitmap of another depth is converted to 32 bits. Null when neither can read the file.
OwnedPicture LoadPictureFile(const std::u16string& path);

// The same, for a caller that fits the picture into a boxWidth x boxHeight box keeping its aspect
// ratio: a JPEG may come reduced (the image library's PixLoadToFit), never below the size of its
// fit. It is loaded into `picture` (made when null), the caller's decode buffer: photo after photo
// of one size reuse its memory. `wholeWidth` and `wholeHeight` receive the size of the whole
// picture, as LoadPictureFile would give it. False when neither reader can read the file; the
// picture's pixels are then not to be used.
bool LoadPictureFileToFit(const std::u16string& path, INT boxWidth, INT boxHeight,
                          OwnedPicture& picture, INT& wholeWidth, INT& wholeHeight);

// Why the calling thread's last LoadPictureFile or LoadPictureFileToFit failed, as the
// MEDIARY_E_ code CreateFromFile answers (the image library tells it).
HRESULT PictureLoadFailure();

// A new picture of the same size: opaque black with the picture drawn over it.
OwnedPicture FlattenedOnBlack(PixImage* picture);

// A new picture of that size into which the picture is resampled with the image library's
// filter (0 one step, 1 the thumbnail quality); null on failure.
OwnedPicture ScaledPicture(PixImage* picture, INT width, INT height, INT filter);

// True when the path names a regular file that this process may open for reading (a FIFO or a
// device is not waited on).
bool CanOpenForReading(const std::u16string& path);

// The MEDIARY_E_ code of why the file at the path cannot be read: missing (a link to nothing
// too), a folder, not a file at all, else MEDIARY_E_UNREADABLE.
HRESULT UnreadableReason(const std::u16string& path);
