// Our HEVC decoder for libheif: libde265 with its worker threads. libheif's own libde265
// decoder runs every picture on one worker thread, so that a 12-megapixel HEIC takes well
// over a second; ours hands the picture the cores, and is chosen by libheif before its own
// (a higher priority). The pictures it gives libheif are those of libheif's own decoder,
// sample for sample: the same planes, chroma, bit depth and the stream's colour values.
#pragma once

namespace decoders {

// Registers the decoder with libheif; once per process whatever the number of calls and of
// plug-ins carrying it, from any thread. Called before a file's pictures are decoded.
void RegisterHevcDecoder();

// While one lives, the HEVC pictures libheif decodes on this thread (a single-picture
// image, its alpha) use up to `threads` of libde265's worker threads; pictures decoded
// anywhere else (the tiles of a grid, on libheif's own threads, one per core) take one
// each, as libheif's decoder does, so that tiles and workers together stay near the cores.
class HevcThreadsHere {
public:
    explicit HevcThreadsHere(int threads);
    ~HevcThreadsHere();
    HevcThreadsHere(const HevcThreadsHere&) = delete;
    HevcThreadsHere& operator=(const HevcThreadsHere&) = delete;

private:
    int Previous;
};

// For measuring and the tests: whether libheif chooses our decoder once it is registered
// (on: the start); off, HEVC pictures go to libheif's own, from the next decode on.
void UseOwnHevcDecoder(bool use);

}  // namespace decoders
