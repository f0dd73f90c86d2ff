// What the stand-in says about the streams of an opened media file: their lengths, how a video
// is turned to be shown upright, and their StreamDesc records. The probe and the decoding streams
// both describe streams through these, so a stream's description never differs from the probe's.
#pragma once

#include <vector>

#include "MediaInput.h"
#include "base/media/StreamRecords.h"

// Each stream's length in seconds (0 when it cannot be known). When the container only estimates
// lengths from the bit rate (sound files without an index, such as a VBR MP3 without a header),
// the file's packets are read to the end and the lengths come from their time stamps.
std::vector<double> MeasureStreamLengths(const CMediaInput& input);

// The length of the whole file: the container's own, else the longest stream's.
double MeasureMediaLength(const CMediaInput& input, const std::vector<double>& streamLengths);

// Clockwise quarter turns (0 to 3) that show the stream's pictures upright, from the display
// matrix a phone writes for a video taken upright.
int DisplayQuarterTurns(const AVStream* stream);

// The width and height of the stream's pictures as they are shown (after the turns above).
void ShownPictureSize(const AVStream* stream, int* width, int* height);

// A stream's FourCC: the container's tag, else the AVI tag of its codec, else 0.
INT StreamFourCC(const AVStream* stream);

StreamDesc DescribeVideoStream(const CMediaInput& input, int streamIndex, double length);
StreamDesc DescribeAudioStream(const CMediaInput& input, int streamIndex, double length);
