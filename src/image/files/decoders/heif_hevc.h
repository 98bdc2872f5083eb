// Our HEVC decoder for libheif. libheif's own libde265 decoder runs every picture on one
// worker thread, so that a 12-megapixel HEIC takes well over a second; ours decodes with
// libavcodec (faster per core, a picture's wavefront rows on slice threads), and with
// libde265 on its worker threads wherever libavcodec does not decode a stream cleanly. It
// is chosen by libheif before its own (a higher priority). The pictures it gives libheif
// are those of libheif's own decoder, sample for sample: the same planes, chroma, bit depth
// and the stream's colour values.
#pragma once

namespace decoders {

// Registers the decoder with libheif; once per process whatever the number of calls and of
// plug-ins carrying it, from any thread. Called before a file's pictures are decoded.
void RegisterHevcDecoder();

// While one lives, the HEVC pictures libheif decodes on this thread (a single-picture
// image, its alpha) use up to `threads` threads; pictures decoded
// anywhere else (the tiles of a grid, on libheif's own threads, side by side) take one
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

// For measuring and the tests: on, our decoder tries libavcodec first for every picture
// (its module loaded now); off, it decodes with libde265 alone. Until either is called it
// tries libavcodec once a large HEIC picture has had the module loaded.
void UseAvcodecForHevc(bool use);

// For the tests: how many pictures our decoder has handed libheif since the process
// started, from libavcodec and from libde265.
struct HevcPictureCounts {
    long long Avcodec = 0;
    long long Libde265 = 0;
};
HevcPictureCounts HevcPicturesDecoded();

}  // namespace decoders
