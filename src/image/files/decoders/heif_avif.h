// Our AV1 decoder for libheif: dav1d, as libheif's own AV1 decoder runs it, with one thing
// more. libheif converts every decoded colour picture to red, green and blue planes in one
// pass on one core (some 130 ms for 12 megapixels); while an RgbAv1Here lives, the picture
// decoded on that thread is converted here instead, in bands across the cores, to the same
// samples (heif_colour.h), and libheif, finding it already RGB, converts nothing. Elsewhere
// the decoder gives libheif what its own gives: the YCbCr planes and the stream's colours.
#pragma once

#include "decode.h"
#include "heif_colour.h"

struct heif_image_handle;
struct heif_image;

namespace decoders {

// Registers the decoder with libheif (chosen before libheif's own: a higher priority); once
// per process whatever the number of calls and of plug-ins carrying it, from any thread.
void RegisterAv1Decoder();

// While one lives, the first AV1 picture libheif decodes on this thread that is the size of
// `handle`'s coded picture (its "ispe", either way round: not a grid's tile) and 8-bit colour comes to
// libheif as RGB planes, converted with the colours libheif would use: the handle's nclx
// box when it has one, else the stream's. Made only for a handle whose picture is all libheif
// decodes in the call (no alpha picture beside it), and only when the handle's colours, if
// it has them, are ones heif_colour converts; otherwise it does nothing.
//
// Given a target the picture's size (24 bits), and when the handle's size is its coded
// picture's (no cut), the picture goes straight into the target's rows instead, as blue,
// green, red, and libheif gets a 2 x 2 stand-in whose samples show whether it then turned or
// mirrored it: TookTarget tells whether the target holds the picture as libheif would have
// given it (else the caller decodes again without a target).
class RgbAv1Here {
public:
    explicit RgbAv1Here(const heif_image_handle* handle, const Target* direct = nullptr);
    ~RgbAv1Here();
    RgbAv1Here(const RgbAv1Here&) = delete;
    RgbAv1Here& operator=(const RgbAv1Here&) = delete;

    // Whether the picture was converted here (for the tests).
    bool Converted() const;
    // Whether `decoded`, what libheif made of the picture, is the stand-in as it was given:
    // the target then holds the picture, and nothing else needs doing.
    bool TookTarget(const heif_image* decoded) const;
    // Whether the picture was written into the target (whatever libheif then did).
    bool WroteTarget() const;

    struct Request;  // what the decoder is asked for, on this thread

private:
    Request* Previous;
    Request* Own;
};

// For the tests: how many pictures the process has converted here so far.
int RgbAv1Conversions();

// For measuring and the tests: whether libheif chooses our decoder once it is registered
// (on: the start); off, AV1 pictures go to libheif's own, from the next decode on.
void UseOwnAv1Decoder(bool use);

}  // namespace decoders
