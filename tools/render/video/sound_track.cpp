/*
 * Keeps a timeline of segments on the video clock, from which any sample range can be mixed later.
 * Paths go through Prepare first, because Start only looks them up and each segment points at the
 * decoded sound in the map. When a MIDI piece runs out, the platform calls EndMidi, lets the show
 * start a following track, then calls ForgetEnd. Starts and stops still change segments near the
 * current clock, so mixing has to trail it.
 */
#include "sound_track.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "sound_source.h"

bool SoundTrack::Prepare(const std::string& path, std::string& error) {
    const SoundSource source = SoundSourceOf(path);
    if (source == SoundSource::Folder || source == SoundSource::Playlist) {
        const std::vector<std::string> tracks = SoundTracks(path);
        bool any = false;
        // Stays the reason when the list is empty and the loop never runs.
        std::string trackError = "no track to play";
        for (const std::string& track : tracks) {
            if (Prepare(track, trackError)) any = true;
            else std::fprintf(stderr, "brisu-render: a track is left out: %s: %s\n", track.c_str(), trackError.c_str());
        }
        if (!any) error = trackError;
        return any;
    }
    if (Sounds.count(path)) return true;
    DecodedSound sound;
    if (!DecodeSound(path, sound, error)) return false;
    // Map elements keep their address when others are added, so segments may hold pointers to
    // them.
    Sounds.emplace(path, std::move(sound));
    return true;
}

void SoundTrack::Stop(std::vector<Segment>& kind, int64_t at) {
    if (!kind.empty() && kind.back().End == INT64_MAX) kind.back().End = at;
}

void SoundTrack::Start(std::vector<Segment>& kind, const std::string& path, bool loop) {
    int64_t now = Now();
    Stop(kind, now);
    // The show hears of a track's end at the next frame; the next track starts at the end.
    if (&kind == &Midi && ChainAt >= 0 && ChainAt <= now) now = ChainAt;
    ChainAt = -1;
    auto it = Sounds.find(path);
    if (it == Sounds.end() || it->second.Frames() == 0) return;  // not prepared: silence
    Segment segment{&it->second, now, INT64_MAX, loop};
    if (!loop) segment.End = now + it->second.Frames();
    kind.push_back(segment);
}

void SoundTrack::PlayWav(const std::string& path, bool loop) { Start(Wav, path, loop); }
void SoundTrack::StopWav() { Stop(Wav, Now()); }
// A MIDI piece plays once; the show starts it again when it wants it repeated.
void SoundTrack::PlayMidi(const std::string& path) { Start(Midi, path, false); }

void SoundTrack::PlayMusic(const std::string& path, bool loop) { Start(Midi, path, loop); }

bool SoundTrack::MusicPlaying() const { return !Midi.empty() && Ended < Midi.size() && Midi.back().End > Now(); }

void SoundTrack::StopMidi() {
    ChainAt = -1;
    const int64_t now = Now();
    if (!Midi.empty() && Midi.back().End > now) Midi.back().End = now;
    Ended = Midi.size();
}

int64_t SoundTrack::MidiEnd() const {
    if (Midi.empty() || Ended == Midi.size()) return -1;
    return Midi.back().End;
}

void SoundTrack::EndMidi() {
    // Also guards back(): with no segments, Ended and the size are both 0.
    if (Ended != Midi.size()) ChainAt = Midi.back().End;
    Ended = Midi.size();
}

void SoundTrack::Mix(int64_t from, int64_t to, float* out) const {
    std::fill(out, out + (to - from) * kTrackChannels, 0.0f);
    for (const auto* kind : {&Wav, &Midi}) {
        for (const Segment& s : *kind) {
            const int64_t a = std::max(from, s.Start), b = std::min(to, s.End);
            const int64_t length = s.Sound->Frames();
            for (int64_t t = a; t < b; ++t) {
                int64_t i = t - s.Start;
                // Start refuses sounds without frames, so length is not 0 here. With a length of
                // 48000, offset 54000 reads frame 6000.
                if (s.Loop) i %= length;
                else if (i >= length) break;
                float* o = out + (t - from) * kTrackChannels;
                o[0] += s.Sound->Samples[size_t(i) * 2];
                o[1] += s.Sound->Samples[size_t(i) * 2 + 1];
            }
        }
    }
    // Clamped only after both kinds are summed: 0.7 + 0.6 gives 1.0.
    for (int64_t i = 0; i < (to - from) * kTrackChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void ApplyEndFade(float* block, int64_t from, int64_t count, int64_t totalFrames, int64_t fadeFrames) {
    const int64_t fadeStart = totalFrames - fadeFrames;
    // Skips the part of the block before the fade. With a total of 240000 and a fade of 48000, a
    // block from 180000 starts at i = 12000 with gain 1, and sample 216000 gets 0.5.
    for (int64_t i = std::max<int64_t>(0, fadeStart - from); i < count; ++i) {
        const float gain = float(std::max<int64_t>(0, totalFrames - (from + i))) / float(fadeFrames);
        block[i * 2] *= gain;
        block[i * 2 + 1] *= gain;
    }
}
