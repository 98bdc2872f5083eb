/*
 * Encodes caller-supplied pixels as HEIF or AVIF through libheif, as JPEG XL through libjxl, and
 * as DNG through libtiff. Colour pixels come in packed as blue, green, red and are reordered to
 * red, green, blue for the libraries; an empty alpha or profile vector means that the file gets
 * none. The HEIF and JPEG XL writers carry one ok flag through a chain of steps, so that the first
 * failure skips the later encoding calls but still reaches the release calls at the end.
 * Orientation is passed on as metadata and the pixels stay unturned.
 */
#include "image/format_fixtures.h"

#include <jxl/encode.h>
#include <libheif/heif.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>

namespace fixtures {

namespace {
bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write, and so that an
    // error while flushing counts as a failure too.
    return std::fclose(f) == 0 && ok;
}
}  // namespace

// Depends on the encoders libheif has at run time. Where this gives false, WriteHeif for the same
// format fails at its first step.
bool CanWriteHeif(bool avif) {
    return heif_have_encoder_for_format(avif ? heif_compression_AV1 : heif_compression_HEVC) != 0;
}

bool WriteHeif(const std::string& path, bool avif, const std::vector<uint8_t>& bgr, int width, int height,
               int orientation, const std::vector<uint8_t>& alpha, int quality, bool fast, int nclxPrimaries,
               const std::vector<uint8_t>& icc) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    // Each step runs only if those before it succeeded. A handle that was never made stays null,
    // which the release code at the end tests for.
    bool ok = heif_context_get_encoder_for_format(context, avif ? heif_compression_AV1 : heif_compression_HEVC,
                                                  &encoder).code == heif_error_Ok;
    const bool hasAlpha = !alpha.empty();
    ok = ok && heif_image_create(width, height, heif_colorspace_RGB,
                                 hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image).code == heif_error_Ok;
    ok = ok && heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        const int bytes = hasAlpha ? 4 : 3;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* in = &bgr[(size_t(y) * width + x) * 3];
                // Rows are stride bytes apart, which may be more than width * bytes because
                // libheif can pad them; stepping by width alone would skew the picture.
                uint8_t* out = plane + y * stride + x * bytes;
                out[0] = in[2], out[1] = in[1], out[2] = in[0];
                if (hasAlpha) out[3] = alpha[size_t(y) * width + x];
            }
        heif_encoder_set_lossy_quality(encoder, quality);
        // The option names belong to the encoder behind each format, hence the two branches. The
        // results are not looked at, so an encoder that lacks the option still encodes, just at
        // its usual speed.
        if (fast && avif) heif_encoder_set_parameter_integer(encoder, "speed", 8);
        if (fast && !avif) heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->image_orientation = heif_orientation(orientation);
        heif_color_profile_nclx* nclx = nullptr;
        if (nclxPrimaries) {
            nclx = heif_nclx_color_profile_alloc();
            heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(nclxPrimaries));
            heif_nclx_color_profile_set_transfer_characteristics(nclx, 13);
            heif_nclx_color_profile_set_matrix_coefficients(nclx, 6);
            nclx->full_range_flag = 1;
            heif_image_set_nclx_color_profile(image, nclx);
            // The options only point at the profile, so it has to live until the encoding is done
            // and is freed separately after the options.
            options->output_nclx_profile = nclx;
            options->macOS_compatibility_workaround_no_nclx_profile = 0;  // write the nclx box
        }
        if (!icc.empty()) heif_image_set_raw_color_profile(image, "prof", icc.data(), icc.size());
        ok = heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok;
        heif_encoding_options_free(options);
        if (nclx) heif_nclx_color_profile_free(nclx);
    }
    // The file is written only here, so a failed encoding leaves nothing new at path.
    ok = ok && heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

bool WriteJxl(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height, int orientation,
              const std::vector<uint8_t>& alpha, bool container, float distance, bool fast,
              const std::vector<uint8_t>& icc) {
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    if (!encoder) return false;
    const bool hasAlpha = !alpha.empty();
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(width), info.ysize = uint32_t(height);
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.orientation = JxlOrientation(orientation);
    // Lossless coding needs the original profile kept; without it libjxl converts the pixels to
    // its own colour space, which loses exactness. A distance of exactly 0 picks lossless here and
    // again at the frame settings below.
    info.uses_original_profile = distance == 0 ? JXL_TRUE : JXL_FALSE;
    // Alpha counts as an extra channel, not a colour channel, so num_color_channels stays 3
    // although four samples a pixel are handed over.
    if (hasAlpha) info.num_extra_channels = 1, info.alpha_bits = 8;
    bool ok = JxlEncoderUseContainer(encoder, container) == JXL_ENC_SUCCESS &&
              JxlEncoderSetBasicInfo(encoder, &info) == JXL_ENC_SUCCESS;
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    // The colour description has to be set after the basic info and before the first frame. It is
    // either the given ICC profile or plain sRGB, never both.
    if (icc.empty()) ok = ok && JxlEncoderSetColorEncoding(encoder, &srgb) == JXL_ENC_SUCCESS;
    else ok = ok && JxlEncoderSetICCProfile(encoder, icc.data(), icc.size()) == JXL_ENC_SUCCESS;
    // The settings belong to the encoder and go away with it, so they have no release call of
    // their own.
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    if (fast) ok = ok && JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 3) == JXL_ENC_SUCCESS;
    if (distance == 0) ok = ok && JxlEncoderSetFrameLossless(settings, JXL_TRUE) == JXL_ENC_SUCCESS;
    else ok = ok && JxlEncoderSetFrameDistance(settings, distance) == JXL_ENC_SUCCESS;
    const int channels = hasAlpha ? 4 : 3;
    std::vector<uint8_t> rgb(size_t(width) * height * channels);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        rgb[i * channels] = bgr[3 * i + 2], rgb[i * channels + 1] = bgr[3 * i + 1], rgb[i * channels + 2] = bgr[3 * i];
        if (hasAlpha) rgb[i * channels + 3] = alpha[i];
    }
    const JxlPixelFormat format{uint32_t(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    ok = ok && JxlEncoderAddImageFrame(settings, &format, rgb.data(), rgb.size()) == JXL_ENC_SUCCESS;
    // Tells the encoder that no more frames will come. Without this the output loop could not end
    // in JXL_ENC_SUCCESS with a finished file.
    JxlEncoderCloseInput(encoder);
    std::vector<uint8_t> out(4096);
    uint8_t* next = out.data();
    size_t room = out.size();
    JxlEncoderStatus status = JXL_ENC_NEED_MORE_OUTPUT;
    while (ok && (status = JxlEncoderProcessOutput(encoder, &next, &room)) == JXL_ENC_NEED_MORE_OUTPUT) {
        // Growing the vector may move it, so the write position is kept as an offset and next is
        // rebuilt from it. With 4090 of 4096 bytes used, the vector grows to 8192 and room becomes
        // 4102.
        const size_t used = size_t(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        room = out.size() - used;
    }
    ok = ok && status == JXL_ENC_SUCCESS;
    // Cuts off the unused tail, so that only bytes the encoder produced are saved. After an
    // earlier failure the loop has not run and this leaves an empty vector, which is not written.
    out.resize(size_t(next - out.data()));
    JxlEncoderDestroy(encoder);
    return ok && Save(path, out);
}

// Writes the sensor data as the only directory, or, when a preview is given, the preview as the
// main directory with the sensor data in a sub-directory. A non-empty jpeg takes precedence over
// preview and previewJpeg and is stored byte for byte, so previewWidth and previewHeight have to
// match it.
bool WriteDng(const std::string& path, const std::vector<uint16_t>& raw, int width, int height, int orientation,
              const std::vector<uint8_t>& preview, int previewWidth, int previewHeight, bool previewJpeg,
              const std::vector<uint8_t>& jpeg) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    static const uint8_t version[4] = {1, 4, 0, 0};
    static const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    static const float neutral[3] = {1, 1, 1};
    // Camera-wide tags, called once for the first directory in either layout; the sub-directory
    // does not repeat them.
    auto common = [&] {
        TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
        TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, version);
        TIFFSetField(tif, TIFFTAG_MAKE, "Brisu");
        TIFFSetField(tif, TIFFTAG_MODEL, "Test Camera");
        TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Brisu Test Camera");
        TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(orientation));
        TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
        TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
        TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21));  // D65
    };
    // Sets all its own fields because TIFFWriteDirectory starts the next directory empty. Its
    // result is false if a row or the directory itself could not be written.
    auto sensor = [&] {
        static const uint16_t dims[2] = {2, 2};
        // Colours by position in each 2 x 2 cell, with 0 red, 1 green and 2 blue: even rows go
        // red, green and odd rows green, blue.
        static const uint8_t rggb[4] = {0, 1, 1, 2};
        // Samples take 16 bits but white is declared as 4095, the largest 12-bit value, so raw
        // should stay within 0-4095 to avoid clipping.
        const float white = 4095;
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
        TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dims);
        TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, rggb);
        TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
        bool ok = true;
        std::vector<uint16_t> row(static_cast<size_t>(width));
        for (int y = 0; y < height && ok; ++y) {
            // libtiff asks for a writable buffer, so each row goes through a copy and the caller's
            // raw data stays untouched.
            std::memcpy(row.data(), &raw[size_t(y) * width], row.size() * 2);
            ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
        }
        return ok && TIFFWriteDirectory(tif);
    };
    bool ok = true;
    if (preview.empty() && jpeg.empty()) {
        common();
        ok = sensor();
    } else {
        common();
        uint64_t subifd = 0;
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(previewWidth));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(previewHeight));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        if (!jpeg.empty()) {
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        } else if (previewJpeg) {
            // One strip holding a whole JPEG with its own tables, as a camera's preview.
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            // The JPEG fields exist only once COMPRESSION_JPEG is set, so they must come after it.
            // JPEGCOLORMODE_RGB lets the rows below be handed over as RGB while the strip itself
            // holds YCbCr.
            TIFFSetField(tif, TIFFTAG_JPEGTABLESMODE, 0);
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        } else {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        }
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(previewHeight));
        // Announces one sub-directory; the zero is a placeholder. libtiff puts the next directory
        // written there and fills in its offset, so sensor() has to run directly after the
        // preview's TIFFWriteDirectory.
        TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &subifd);
        if (!jpeg.empty()) {
            // A raw strip bypasses libtiff's JPEG encoder, so the given stream lands in the file
            // unchanged. The early return keeps the row loop below from reading preview, which may
            // be empty here.
            ok = TIFFWriteRawStrip(tif, 0, const_cast<uint8_t*>(jpeg.data()), tmsize_t(jpeg.size())) >= 0 &&
                 TIFFWriteDirectory(tif) && sensor();
            TIFFClose(tif);
            return ok;
        }
        std::vector<uint8_t> row(size_t(previewWidth) * 3);
        for (int y = 0; y < previewHeight && ok; ++y) {
            for (int x = 0; x < previewWidth; ++x) {
                const uint8_t* p = &preview[(size_t(y) * previewWidth + x) * 3];
                row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
            }
            ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
        }
        ok = ok && TIFFWriteDirectory(tif) && sensor();
    }
    TIFFClose(tif);
    return ok;
}

}  // namespace fixtures
