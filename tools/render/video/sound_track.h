// The show's background sound in video time: the player the show core starts and stops,
// which records when each sound plays instead of playing it, and mixes the track from
// the recording. WAV files are decoded (and resampled) with libavformat, MIDI files
// rendered with FluidSynth and a General MIDI soundfont; a MIDI piece ends, in video
// time, when its rendering ends, so the show can start it again at the next slide change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "show_platform.h"

constexpr int kTrackRate = 48000;  // samples per second per channel
constexpr int kTrackChannels = 2;

// A whole sound, interleaved stereo at kTrackRate.
struct DecodedSound {
    std::vector<float> Samples;
    int64_t Frames() const { return int64_t(Samples.size()) / kTrackChannels; }
};

// The sound of `path` by its ending (".mid" rendered, any other decoded), or false with a reason.
bool DecodeSound(const std::string& path, DecodedSound& out, std::string& error);

class SoundTrack : public SoundPlayer {
public:
    // `now` gives the video clock in samples.
    explicit SoundTrack(std::function<int64_t()> now) : Now(std::move(now)) {}

    // Decodes the sound the show will ask for ahead of time (every track of a folder or
    // playlist); false (with a reason) when none can be read: the show then runs silent,
    // as the program's would.
    bool Prepare(const std::string& path, std::string& error);

    void PlayWav(const std::string& path, bool loop) override;
    void StopWav() override;
    void PlayMidi(const std::string& path) override;
    void StopMidi() override;
    // Music and the tracks of a list share the MIDI slot, and end like a MIDI piece; a
    // track started as the last one ends follows it without a gap.
    void PlayMusic(const std::string& path, bool loop) override;
    void StopMusic() override { StopMidi(); }
    bool MusicPlaying() const override;

    // The sample at which the MIDI piece playing now ends, or -1; EndMidi reports that end
    // as reached (the piece then plays no more).
    int64_t MidiEnd() const;
    void EndMidi();
    // After the show has heard of the end: a track started later begins when it is started.
    void ForgetEnd() { ChainAt = -1; }

    // Mixes samples [from, to) of the track into `out` (interleaved, (to - from) * 2 values).
    void Mix(int64_t from, int64_t to, float* out) const;

private:
    struct Segment {
        const DecodedSound* Sound;
        int64_t Start, End;  // End: INT64_MAX while it plays on
        bool Loop;
    };
    void Start(std::vector<Segment>& kind, const std::string& path, bool loop);
    static void Stop(std::vector<Segment>& kind, int64_t at);

    std::function<int64_t()> Now;
    std::map<std::string, DecodedSound> Sounds;  // prepared, by path
    std::vector<Segment> Wav, Midi;
    size_t Ended = 0;  // MIDI segments whose end has been reported or that were stopped
    int64_t ChainAt = -1;  // the end just reported, where a following track begins
};

// Fades the last `fadeFrames` of a track of `totalFrames` out: scales the block starting at
// sample `from` (interleaved stereo, `count` samples) by the fade's gain.
void ApplyEndFade(float* block, int64_t from, int64_t count, int64_t totalFrames, int64_t fadeFrames);
