// JPEG XL through libjxl: the first frame (animations coalesced by libjxl), turned and
// mirrored by libjxl as its orientation says, SDR pictures in the colour space they were
// made from (as the format's own decoder gives them), HDR ones converted to sRGB and
// tone-mapped to an SDR display's 255 nits, 8 bits a
// sample (libjxl rounds deeper samples to the nearest level), transparency composed over
// black. libjxl's parallel work runs on the program's row-band threads.
#include <jxl/decode.h>
#include <jxl/parallel_runner.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "decode.h"
#include "library_limits.h"
#include "parallel_rows.h"

namespace decoders {
namespace {

// A JPEG XL file rarely needs fewer than a byte for a thousand pixels.
constexpr int64_t kPixelsPerByte = 1024;

// libjxl's runner over the row-band threads: one share per thread, each taking the next
// value of [start, end) as long as there is one (a thread that the machine keeps waiting
// takes fewer), share r running as libjxl's thread r.
JxlParallelRetCode RunOnBands(void*, void* opaque, JxlParallelRunInit init, JxlParallelRunFunction run, uint32_t start,
                              uint32_t end) {
    if (end <= start) return 0;
    const uint32_t shares = std::min<uint32_t>(end - start, uint32_t(ParallelThreads()));
    if (init(opaque, shares) != 0) return -1;
    std::atomic<uint64_t> next{start};
    ParallelRows(int(shares), 1, [&](int first, int) {
        for (uint64_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < end;) run(opaque, uint32_t(i), size_t(first));
    });
    return 0;
}

bool Probe(const uint8_t* h, size_t n) {
    static constexpr uint8_t container[12] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    return (n >= 2 && h[0] == 0xFF && h[1] == 0x0A) || (n >= 12 && std::memcmp(h, container, 12) == 0);
}

struct Decoder {
    JxlDecoder* Handle = JxlDecoderCreate(nullptr);
    ~Decoder() {
        if (Handle) JxlDecoderDestroy(Handle);
    }
};

// The curves of HDR pictures.
bool IsHdr(const JxlColorEncoding& c) {
    return c.transfer_function == JXL_TRANSFER_FUNCTION_PQ || c.transfer_function == JXL_TRANSFER_FUNCTION_HLG;
}

// The delivered size (after orientation) from the basic information.
bool SizeOf(const JxlBasicInfo& info, int64_t fileBytes, int& width, int& height) {
    const bool swapped = info.orientation >= JXL_ORIENT_TRANSPOSE;
    width = int(std::min<uint32_t>(swapped ? info.ysize : info.xsize, 1u << 30));
    height = int(std::min<uint32_t>(swapped ? info.xsize : info.ysize, 1u << 30));
    return WithinWork(width, height, fileBytes, kPixelsPerByte);
}

// Decodes the header and, with `rgba`, the first frame as 8-bit RGBA rows.
bool Decode(const Bytes& d, int& width, int& height, std::vector<uint8_t>* rgba, bool* premultiplied) {
    Decoder dec;
    if (!dec.Handle || d.empty()) return false;
    const int events = JXL_DEC_BASIC_INFO | (rgba ? JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE : 0);
    if (JxlDecoderSubscribeEvents(dec.Handle, events) != JXL_DEC_SUCCESS) return false;
    // On one core no runner at all: libjxl 0.7 decodes a photo some 30 % slower through
    // even a runner that runs everything in order.
    if (rgba && ParallelThreads() > 1 && JxlDecoderSetParallelRunner(dec.Handle, RunOnBands, nullptr) != JXL_DEC_SUCCESS)
        return false;
    if (JxlDecoderSetInput(dec.Handle, d.data(), d.size()) != JXL_DEC_SUCCESS) return false;
    JxlDecoderCloseInput(dec.Handle);
    JxlBasicInfo info{};
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (;;) {
        switch (JxlDecoderProcessInput(dec.Handle)) {
            case JXL_DEC_BASIC_INFO:
                if (JxlDecoderGetBasicInfo(dec.Handle, &info) != JXL_DEC_SUCCESS ||
                    !SizeOf(info, int64_t(d.size()), width, height))
                    return false;
                if (!rgba) return true;
                if (premultiplied) *premultiplied = info.alpha_bits != 0 && info.alpha_premultiplied;
                break;
            case JXL_DEC_COLOR_ENCODING: {
                // An SDR picture stays in the colour space it was made from, as the
                // format's own decoder gives it. A file recorded with a pure 2.2 curve
                // (cjxl makes that of an sRGB photo written with a 1/2.2 gamma chunk) is
                // still an sRGB photo's values: converting that curve to sRGB's moved dark
                // and middle tones by up to 9 levels. HDR pictures (the PQ and HLG curves)
                // are converted to sRGB and tone-mapped to an SDR display's 255 nits.
                JxlColorEncoding own{};
                if (JxlDecoderGetColorAsEncodedProfile(dec.Handle, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &own) !=
                        JXL_DEC_SUCCESS ||
                    !IsHdr(own))
                    break;
                JxlColorEncoding srgb{};
                srgb.color_space = info.num_color_channels == 1 ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
                srgb.white_point = JXL_WHITE_POINT_D65;
                srgb.primaries = JXL_PRIMARIES_SRGB;
                srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
                srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
                JxlDecoderSetPreferredColorProfile(dec.Handle, &srgb);
                JxlDecoderSetDesiredIntensityTarget(dec.Handle, 255.0f);
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                size_t bytes = 0;
                if (JxlDecoderImageOutBufferSize(dec.Handle, &format, &bytes) != JXL_DEC_SUCCESS ||
                    bytes != size_t(width) * size_t(height) * 4)
                    return false;
                rgba->assign(bytes, 0);
                if (JxlDecoderSetImageOutBuffer(dec.Handle, &format, rgba->data(), bytes) != JXL_DEC_SUCCESS) return false;
                break;
            }
            case JXL_DEC_FULL_IMAGE:
                return !rgba->empty();  // the first frame is all we show
            default:  // an error, input cut short, or the end without a picture
                return false;
        }
    }
}

bool ReadHeader(const Source& source, Info& info) {
    if (!Decode(source.ReadAll(), info.Width, info.Height, nullptr, nullptr)) return false;
    info.Type = ZISM_24BIT;
    return true;
}

bool ReadPixels(const Source& source, const Target& t) {
    int width = 0, height = 0;
    bool premultiplied = false;
    std::vector<uint8_t> rgba;
    if (t.BitCount != 24 || !Decode(source.ReadAll(), width, height, &rgba, &premultiplied) || width != t.Width ||
        height != t.Height)
        return false;
    // Bands of some 256 K pixels across the cores.
    ParallelRows(height, std::max(1, (1 << 18) / std::max(width, 1)), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uint8_t* in = rgba.data() + size_t(y) * size_t(width) * 4;
            uint8_t* out = t.Row(y);
            if (premultiplied) {
                for (int x = 0; x < width; ++x, in += 4, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
            } else {
                for (int x = 0; x < width; ++x, in += 4, out += 3)
                    out[0] = OverBlack(in[2], in[3]), out[1] = OverBlack(in[1], in[3]), out[2] = OverBlack(in[0], in[3]);
            }
        }
    });
    return true;
}
}  // namespace

namespace {
// The colour space of the pixels as delivered. SDR pictures come in the colour space they
// were made from: sRGB (a pure 2.2 curve on sRGB's primaries counts as sRGB, as a PNG's
// gAMA 0.45455 does) is shown as it is, any other is described by its ICC profile (libjxl
// makes one of an encoded colour space). HDR pictures are converted to sRGB by libjxl.
bool ReadColour(const Source& source, ColourDescription& colour) {
    const Bytes d = source.ReadAll();
    Decoder dec;
    if (!dec.Handle || d.empty() || JxlDecoderSubscribeEvents(dec.Handle, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec.Handle, d.data(), d.size()) != JXL_DEC_SUCCESS)
        return false;
    JxlDecoderCloseInput(dec.Handle);
    for (;;) {
        switch (JxlDecoderProcessInput(dec.Handle)) {
            case JXL_DEC_BASIC_INFO:
                break;
            case JXL_DEC_COLOR_ENCODING: {
                colour = ColourDescription();
                JxlColorEncoding own{};
                const bool encoded = JxlDecoderGetColorAsEncodedProfile(dec.Handle, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                                                        &own) == JXL_DEC_SUCCESS;
                if (encoded && IsHdr(own)) return true;  // made sRGB by the decode
                JxlColorEncoding data{};
                if (JxlDecoderGetColorAsEncodedProfile(dec.Handle, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &data) == JXL_DEC_SUCCESS) {
                    const bool srgbCurve = data.transfer_function == JXL_TRANSFER_FUNCTION_SRGB ||
                                           data.transfer_function == JXL_TRANSFER_FUNCTION_709 ||
                                           (data.transfer_function == JXL_TRANSFER_FUNCTION_GAMMA &&
                                            std::fabs(data.gamma - 0.45455) < 0.0005);
                    if (data.white_point == JXL_WHITE_POINT_D65 && srgbCurve &&
                        (data.color_space == JXL_COLOR_SPACE_GRAY || data.primaries == JXL_PRIMARIES_SRGB))
                        return true;  // sRGB
                }
                size_t bytes = 0;
                if (JxlDecoderGetICCProfileSize(dec.Handle, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &bytes) != JXL_DEC_SUCCESS ||
                    bytes == 0 || bytes > (size_t(32) << 20))
                    return true;
                std::vector<uint8_t> profile(bytes);
                if (JxlDecoderGetColorAsICCProfile(dec.Handle, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, profile.data(), bytes) ==
                    JXL_DEC_SUCCESS) {
                    colour.Kind = ColourKind::Profile;
                    colour.Profile = std::move(profile);
                }
                return true;
            }
            default:
                return false;
        }
    }
}
}  // namespace

const Format& JxlFormat() {
    static const Format format{"jxl", Probe, ReadHeader, ReadPixels, nullptr, nullptr, ReadColour};
    return format;
}

}  // namespace decoders
