#!/usr/bin/env python3
"""Writes tema.mid, the demo album's background tune: a gentle waltz in C major,
16 bars of 3/4 at 112 beats per minute (about 26 seconds), for flute, nylon guitar
and a quiet string pad. Standard library only; run it again after changing the notes."""
import os
import struct

TICKS = 480          # per quarter note
TEMPO_BPM = 112
BAR = 3 * TICKS

# The melody, one list per bar: (MIDI note, beats).
MELODY = [
    [(76, 2), (79, 1)], [(81, 2), (79, 1)], [(77, 1), (76, 1), (74, 1)], [(74, 3)],
    [(76, 1), (79, 1), (84, 1)], [(83, 1), (81, 2)], [(77, 1), (81, 1), (79, 1)], [(79, 3)],
    [(81, 2), (84, 1)], [(83, 2), (79, 1)], [(79, 1), (76, 1), (79, 1)], [(81, 3)],
    [(77, 1), (76, 1), (74, 1)], [(71, 1), (74, 1), (79, 1)], [(76, 2), (74, 1)], [(72, 3)],
]
# One chord per bar: the bass note and the chord's notes.
CHORDS = {
    "C": (48, [60, 64, 67]), "Am": (45, [57, 60, 64]), "F": (41, [57, 60, 65]),
    "G": (43, [55, 59, 62]), "Dm": (38, [57, 62, 65]), "Em": (40, [55, 59, 64]),
}
PROGRESSION = ["C", "Am", "F", "G", "C", "Am", "Dm", "G",
               "F", "G", "Em", "Am", "Dm", "G", "C", "C"]


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track(events):
    """events: (tick, order, bytes); order puts note-offs before note-ons at one tick."""
    data = bytearray()
    now = 0
    for tick, _, message in sorted(events, key=lambda e: (e[0], e[1])):
        data += var_len(tick - now) + message
        now = tick
    data += var_len(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def note(events, channel, pitch, start, length, velocity):
    events.append((start, 1, bytes([0x90 | channel, pitch, velocity])))
    events.append((start + length, 0, bytes([0x80 | channel, pitch, 0])))


def main():
    conductor = [(0, 0, b"\xff\x51\x03" + struct.pack(">I", 60_000_000 // TEMPO_BPM)[1:]),
                 (0, 0, b"\xff\x58\x04\x03\x02\x18\x08")]  # 3/4

    flute = [(0, 0, bytes([0xC0, 73])), (0, 0, bytes([0xB0, 7, 96]))]
    for bar, notes in enumerate(MELODY):
        start = bar * BAR
        for pitch, beats in notes:
            length = beats * TICKS
            last_bar = bar == len(MELODY) - 1
            note(flute, 0, pitch, start, length if last_bar else length - 30, 84 if beats == 1 else 92)
            start += length

    guitar = [(0, 0, bytes([0xC1, 24])), (0, 0, bytes([0xB1, 7, 100]))]
    strings = [(0, 0, bytes([0xC2, 48])), (0, 0, bytes([0xB2, 7, 52]))]
    for bar, name in enumerate(PROGRESSION):
        bass, chord = CHORDS[name]
        start = bar * BAR
        last_bar = bar == len(PROGRESSION) - 1
        note(guitar, 1, bass, start, BAR if last_bar else TICKS, 80)
        if last_bar:
            for pitch in chord:
                note(guitar, 1, pitch, start + TICKS // 4, BAR - TICKS // 4, 62)
        else:
            for beat in (1, 2):
                for pitch in chord:
                    note(guitar, 1, pitch, start + beat * TICKS, TICKS - 40, 58)
        for pitch in chord:
            note(strings, 2, pitch - 12, start, BAR, 44)

    tracks = [track(conductor), track(flute), track(guitar), track(strings)]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tema.mid")
    with open(path, "wb") as out:
        out.write(header + b"".join(tracks))
    print(f"{path}: {len(MELODY) * 3 * 60 / TEMPO_BPM:.1f} s")


if __name__ == "__main__":
    main()
