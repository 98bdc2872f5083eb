// Reading the background sound into samples: WAV (and whatever else libavformat reads)
// decoded and resampled to the track's rate; MIDI rendered offline with FluidSynth.
#include <fluidsynth.h>
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <memory>

#include "sound_track.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {
// The last three characters in capitals, without looking for a dot: song.mid gives MID, and a path
// shorter than three gives an empty string. The cast is needed because toupper is undefined for
// negative char values, which bytes of UTF-8 names can be.
std::string Ending(const std::string& path) {
    std::string kind = path.size() >= 3 ? path.substr(path.size() - 3) : "";
    for (char& c : kind) c = char(std::toupper(static_cast<unsigned char>(c)));
    return kind;
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Decodes the best audio stream and appends it to out.Samples as interleaved stereo floats at
// kTrackRate. It does not clear out itself; DecodeSound does that beforehand.
bool DecodeWithLibav(const std::string& path, DecodedSound& out, std::string& error) {
    AVFormatContext* format = nullptr;
    // The path comes from the settings file: it names a local file, never a URL or one of
    // libavformat's other protocols.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // libavformat takes the part before a colon for a protocol, so a file called a:b.wav would not
    // open. The prefix makes the rest a plain path.
    const std::string local = path.find(':') != std::string::npos ? "file:" + path : path;
    int rc = avformat_open_input(&format, local.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = AvError(rc);
        return false;
    }
    // The guard is set up only now because avformat_open_input frees the context itself when it
    // fails. The guards cover each early return below and run in reverse order: resampler,
    // decoder, container.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> formatGuard(format, [](AVFormatContext* f) { avformat_close_input(&f); });
    if ((rc = avformat_find_stream_info(format, nullptr)) < 0) {
        error = AvError(rc);
        return false;
    }
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) {
        error = "no sound in the file";
        return false;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> contextGuard(context, [](AVCodecContext* c) { avcodec_free_context(&c); });
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    if ((rc = avcodec_open2(context, codec, nullptr)) < 0) {
        error = AvError(rc);
        return false;
    }
    SwrContext* resampler = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Some files give only a number of channels and no arrangement. The resampler needs one, so
    // the usual one for that number is assumed, such as stereo for 2.
    if (context->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&context->ch_layout, context->ch_layout.nb_channels);
    rc = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, kTrackRate, &context->ch_layout, context->sample_fmt,
                             context->sample_rate, 0, nullptr);
    if (rc < 0 || swr_init(resampler) < 0) {
        swr_free(&resampler);
        error = "cannot convert its samples";
        return false;
    }
    std::unique_ptr<SwrContext, void (*)(SwrContext*)> resamplerGuard(resampler, [](SwrContext* s) { swr_free(&s); });
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // With flush false this takes frames until the decoder has no more for now. With flush true it
    // makes a single call without input, which brings out the samples the resampler still holds.
    auto drain = [&](bool flush) {
        while (true) {
            if (!flush && avcodec_receive_frame(context, frame) < 0) return;
            const int in = flush ? 0 : frame->nb_samples;
            // An upper bound that includes what the resampler has stored, plus a little spare. The
            // vector grows by this room and is cut back to what was made: with room for 1100 and
            // 1088 made, 12 frames are dropped again.
            const int room = swr_get_out_samples(resampler, in) + 16;
            const size_t at = out.Samples.size();
            out.Samples.resize(at + size_t(room) * kTrackChannels);
            // Taken after the resize, which may move the vector's storage.
            uint8_t* target = reinterpret_cast<uint8_t*>(out.Samples.data() + at);
            const int made = swr_convert(resampler, &target, room, flush ? nullptr : const_cast<const uint8_t**>(frame->extended_data), in);
            // A failed conversion returns a negative number, which counts as 0, so the vector goes
            // back to its earlier length.
            out.Samples.resize(at + size_t(std::max(made, 0)) * kTrackChannels);
            if (flush) return;
        }
    };
    // Packets of other streams are passed over, and so is one that the decoder refuses: a damaged
    // spot costs its own sound and not the rest of the file.
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0) drain(false);
        av_packet_unref(packet);
    }
    // The null packet tells the decoder that the input has ended. The order of the next two calls
    // matters: first the decoder's held frames go through the resampler, then the resampler gives
    // up its own remainder.
    avcodec_send_packet(context, nullptr);
    drain(false);
    drain(true);
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (out.Samples.empty()) {
        error = "no sound in the file";
        return false;
    }
    return true;
}

// The first font that exists wins, so the order of the list is the order of preference. The result
// is a string constant that nobody has to free, or null when none is there.
const char* FindSoundFont() {
    static const char* kFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                   "/usr/share/sounds/sf2/TimGM6mb.sf2"};
    for (const char* path : kFonts) {
        struct stat info {};
        if (stat(path, &info) == 0) return path;
    }
    return nullptr;
}

bool RenderMidi(const std::string& path, DecodedSound& out, std::string& error) {
    const char* font = FindSoundFont();
    if (!font) {
        error = "no General MIDI soundfont in /usr/share/sounds/sf2";
        return false;
    }
    if (!fluid_is_midifile(path.c_str())) {
        error = "not a MIDI file";
        return false;
    }
    // FluidSynth's own warnings (a soundfont's oddities) are not the user's business here.
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) fluid_set_log_function(level, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kTrackRate);
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    // The player follows the samples rendered, not the wall clock: rendering is offline.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    // Leaves the soundfont's samples pageable; locking them in memory matters for live playing,
    // not for rendering offline.
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_player_t* player = synth ? new_fluid_player(synth) : nullptr;
    // The chain stops at the first step that fails, and a null synth gives a null player. The
    // loops below test ok, so a failure skips straight to the clean-up at the end.
    bool ok = player && fluid_synth_sfload(synth, font, 1) != FLUID_FAILED && fluid_player_add(player, path.c_str()) == FLUID_OK &&
              fluid_player_play(player) == FLUID_OK;
    if (!ok) error = "cannot render it";
    constexpr int kBlock = 1024;
    float left[kBlock], right[kBlock];
    auto render = [&] {
        // Each channel goes to an array of its own, from offset 0 in steps of 1; the loop then
        // interleaves them as the track expects.
        fluid_synth_write_float(synth, kBlock, left, 0, 1, right, 0, 1);
        for (int i = 0; i < kBlock; ++i) {
            out.Samples.push_back(left[i]);
            out.Samples.push_back(right[i]);
        }
    };
    // Up to an hour of music, then the release of the last notes until they are silent
    // (at most 3 s).
    const int64_t limit = int64_t(3600) * kTrackRate;
    while (ok && fluid_player_get_status(player) == FLUID_PLAYER_PLAYING && out.Frames() < limit) render();
    // Counted in whole blocks, rounded down: at a rate of 48000 this would be 144000 / 1024 = 140
    // blocks, just under 3 s.
    for (int tail = 0; ok && tail < 3 * kTrackRate / kBlock; ++tail) {
        render();
        float peak = 0;
        for (int i = 0; i < kBlock; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        // The threshold is 80 dB below full scale, tested on the louder channel. The quiet block
        // has already been appended, so the sound ends on it.
        if (peak < 1e-4f) break;
    }
    // Taken down in the reverse order of creation, because the player uses the synth and the synth
    // uses the settings.
    if (player) delete_fluid_player(player);
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return ok && !out.Samples.empty();
}
}  // namespace

// Chooses the reader by the ending alone, in capitals or not. out is emptied first, so earlier
// samples never mix with the new ones. After a failure error holds the reason, and out should not
// be used, as it may hold part of the sound.
bool DecodeSound(const std::string& path, DecodedSound& out, std::string& error) {
    out.Samples.clear();
    const std::string kind = Ending(path);
    if (kind == "MID") return RenderMidi(path, out, error);
    if (kind == "WAV") return DecodeWithLibav(path, out, error);
    error = "neither a .wav nor a .mid file";
    return false;
}
