#!/usr/bin/env python3
"""Synthesises the app's tap sounds and background music as 16-bit mono WAV files.

    synth.py click out.wav
    synth.py music out.wav --notes music.txt

Standard library only. Every tap sound is normalised to a peak of -6 dBFS with a few
milliseconds of fade at both ends; the music is rendered so that every note and drum hit
ends at zero inside the loop, which makes the loop's last and first samples silent and the
seam free of clicks without any fade.
"""

import argparse
import array
import math
import random
import sys
import wave

RATE = 44100
TAP_PEAK = 10 ** (-6 / 20)     # -6 dBFS
MUSIC_PEAK = 10 ** (-10 / 20)  # background level, well below the tap sounds
TWO_PI = 2 * math.pi


def buffer(seconds):
    return array.array("d", bytes(8 * int(round(seconds * RATE))))


def note_frequency(name):
    """'A4' -> 440.0, 'C#5', 'Bb3'."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semitone = steps[name[0]]
    rest = name[1:]
    while rest and rest[0] in "#b":
        semitone += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semitone + 12 * (octave - 4)) / 12)


def glide(buf, start, length, f0, f1, partials=((1, 1.0),), envelope=None, vibrato=(0, 0),
          amplitude=1.0, curve=1.0):
    """Adds a tone whose pitch moves from f0 to f1 (exponentially; curve bends the path)."""
    phase = [0.0] * len(partials)
    vib_rate, vib_depth = vibrato
    for i in range(length):
        t = i / length
        f = f0 * (f1 / f0) ** (t ** curve)
        if vib_depth:
            f *= 1 + vib_depth * math.sin(TWO_PI * vib_rate * i / RATE)
        env = envelope(t, i) if envelope else 1.0
        s = 0.0
        for k, (ratio, gain) in enumerate(partials):
            phase[k] += TWO_PI * f * ratio / RATE
            s += gain * math.sin(phase[k])
        idx = start + i
        if 0 <= idx < len(buf):
            buf[idx] += amplitude * env * s


def noise(buf, start, length, envelope, amplitude=1.0, lowpass=None, highpass=None, seed=1):
    """Adds filtered white noise. lowpass/highpass are cut-off functions of t in Hz."""
    rng = random.Random(seed)
    lp = hp_in = hp_out = 0.0
    for i in range(length):
        t = i / length
        x = rng.uniform(-1, 1)
        if lowpass:
            a = 1 - math.exp(-TWO_PI * lowpass(t) / RATE)
            lp += a * (x - lp)
            x = lp
        if highpass:
            c = math.exp(-TWO_PI * highpass(t) / RATE)
            hp_out = c * (hp_out + x - hp_in)
            hp_in = x
            x = hp_out
        idx = start + i
        if 0 <= idx < len(buf):
            buf[idx] += amplitude * envelope(t, i) * x


def pluck(attack, length):
    """Quick rise, exponential fall, forced to exactly zero at the end."""
    attack_samples = max(1, int(attack * RATE))

    def env(t, i):
        rise = min(1.0, i / attack_samples)
        fall = math.exp(-5.0 * t)
        tail = min(1.0, (1 - t) * length / (0.01 * RATE))
        return rise * fall * tail
    return env


def swell(peak_at):
    def env(t, i):
        return (t / peak_at) if t < peak_at else ((1 - t) / (1 - peak_at)) ** 1.5
    return env


def finish_tap(buf, fade_ms=6):
    """Fades both ends with a raised cosine so nothing clicks, then sets the peak to -6 dBFS."""
    fade = int(fade_ms * RATE / 1000)
    n = len(buf)
    for i in range(fade):
        g = math.sin(0.5 * math.pi * i / fade) ** 2
        buf[i] *= g
        buf[n - 1 - i] *= g
    gain = TAP_PEAK / (max(abs(s) for s in buf) or 1.0)
    for i in range(n):
        buf[i] *= gain
    return buf


# --- the tap sounds -----------------------------------------------------------------------

def screen():
    """A soft electric bloop: a round tone that swoops up, with a faint buzz of odd partials."""
    buf = buffer(0.26)
    n = len(buf)
    glide(buf, 0, n, 260, 620, partials=((1, 1.0), (3, 0.12), (5, 0.04)),
          envelope=pluck(0.012, n), vibrato=(30, 0.01), curve=0.5)
    return finish_tap(buf)


def update():
    """A rising swirl: two detuned voices climbing together, circling in and out of phase."""
    buf = buffer(0.5)
    n = len(buf)
    env = swell(0.7)
    glide(buf, 0, n, 300, 1250, partials=((1, 1.0), (2, 0.25)), envelope=env, vibrato=(9, 0.03))
    glide(buf, 0, n, 306, 1270, partials=((1, 0.8),), envelope=lambda t, i: env(t, i) *
          (0.5 + 0.5 * math.sin(TWO_PI * 14 * i / RATE)), vibrato=(7, 0.04))
    noise(buf, 0, n, lambda t, i: 0.15 * env(t, i), lowpass=lambda t: 900 + 5000 * t,
          highpass=lambda t: 400 + 2000 * t, seed=7)
    return finish_tap(buf)


def green():
    """A bouncy giggle: four quick springy boings, each one higher and shorter."""
    buf = buffer(0.42)
    start = 0
    for k, (f0, length) in enumerate([(520, 0.11), (600, 0.10), (690, 0.09), (800, 0.10)]):
        n = int(length * RATE)
        glide(buf, start, n, f0 * 0.8, f0 * 1.35, partials=((1, 1.0), (2, 0.2)),
              envelope=pluck(0.005, n), vibrato=(28, 0.05), curve=0.6)
        start += int(n * 0.95)
    return finish_tap(buf)


def fiolet():
    """A lower, wobbly boing: one deep spring that sags while it wobbles."""
    buf = buffer(0.48)
    n = len(buf)
    glide(buf, 0, n, 260, 150, partials=((1, 1.0), (2, 0.35), (3, 0.1)),
          envelope=pluck(0.008, n), vibrato=(11, 0.12), curve=0.7)
    return finish_tap(buf)


def yellow():
    """A cheerful squeak: two bright upward chirps, the second higher."""
    buf = buffer(0.22)
    for start, f0, f1, length in [(0.0, 1100, 1700, 0.08), (0.095, 1300, 2200, 0.12)]:
        n = int(length * RATE)
        glide(buf, int(start * RATE), n, f0, f1, partials=((1, 1.0), (2, 0.1)),
              envelope=pluck(0.006, n), vibrato=(40, 0.015), curve=0.8)
    return finish_tap(buf)


def kettlebot():
    """A metallic rattle then a beep: clanking inharmonic pings, then a square-ish blip."""
    buf = buffer(0.38)
    metal = ((1, 1.0), (2.76, 0.6), (5.4, 0.35), (8.93, 0.2))
    for k, start in enumerate([0.0, 0.035, 0.07, 0.1, 0.13]):
        n = int(0.05 * RATE)
        f = 620 + 90 * ((k * 3) % 4)
        glide(buf, int(start * RATE), n, f, f * 0.97, partials=metal,
              envelope=lambda t, i: math.exp(-9 * t) * min(1.0, i / 40), amplitude=0.5)
        noise(buf, int(start * RATE), int(0.02 * RATE), lambda t, i: (1 - t) ** 2,
              amplitude=0.25, highpass=lambda t: 2500, seed=k + 3)
    n = int(0.17 * RATE)
    glide(buf, int(0.2 * RATE), n, 880, 880, partials=((1, 1.0), (3, 0.3), (5, 0.15), (7, 0.08)),
          envelope=lambda t, i: min(1.0, i / 200) * min(1.0, (1 - t) * 8), amplitude=0.6)
    return finish_tap(buf)


def streak():
    """A soft whoosh: breathy noise whose colour sweeps up and back down."""
    buf = buffer(0.34)
    n = len(buf)
    noise(buf, 0, n, swell(0.45), lowpass=lambda t: 500 + 2600 * math.sin(math.pi * t),
          highpass=lambda t: 150 + 600 * math.sin(math.pi * t), seed=11)
    return finish_tap(buf, fade_ms=10)


def click():
    """A gentle pop: a tiny drop in pitch, over almost as soon as it starts."""
    buf = buffer(0.11)
    n = len(buf)
    glide(buf, 0, n, 950, 320, partials=((1, 1.0), (2, 0.15)),
          envelope=lambda t, i: min(1.0, i / 60) * math.exp(-9 * t), curve=0.35)
    return finish_tap(buf, fade_ms=4)


# --- the music ----------------------------------------------------------------------------

CHORDS = {
    "C": ("C", "E", "G"), "Am": ("A", "C", "E"), "F": ("F", "A", "C"),
    "G": ("G", "B", "D"), "Em": ("E", "G", "B"), "Dm": ("D", "F", "A"),
}


def read_notes(path):
    """Reads the note file: 'tempo N', 'chords X Y ...', and 'melody NOTE:BEATS ...' per bar."""
    tempo, chords, melody = 120, [], []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].split()
            if not line:
                continue
            key, values = line[0], line[1:]
            if key == "tempo":
                tempo = int(values[0])
            elif key == "chords":
                chords += values
            elif key == "melody":
                bar, beats = [], 0.0
                for token in values:
                    pitch, length = token.split(":")
                    bar.append((pitch, float(length)))
                    beats += float(length)
                if abs(beats - 4) > 1e-9:
                    sys.exit(f"{path}:{number}: a bar of {beats} beats, not 4")
                melody.append(bar)
            else:
                sys.exit(f"{path}:{number}: unknown line '{key}'")
    if len(chords) != len(melody):
        sys.exit(f"{path}: {len(chords)} chords for {len(melody)} bars of melody")
    return tempo, chords, melody


def music(notes_path):
    tempo, chords, melody = read_notes(notes_path)
    # The beat is rounded to whole samples so every bar line falls on a sample exactly.
    beat = int(round(RATE * 60 / tempo))
    bar = 4 * beat
    total = bar * len(chords)
    buf = array.array("d", bytes(8 * total))

    def place(start_beats, length_beats):
        start = int(round(start_beats * beat))
        length = int(round(length_beats * beat))
        return start, min(length, total - start)  # nothing rings past the loop's end

    # Melody: a marimba-like voice (fundamental plus the fourth partial that dies fast).
    for b, notes in enumerate(melody):
        at = 4.0 * b
        for pitch, length in notes:
            if pitch != "r":
                start, n = place(at, length)
                f = note_frequency(pitch)
                glide(buf, start, n, f, f, partials=((1, 1.0), (2, 0.12), (4, 0.18)),
                      envelope=pluck(0.006, n), amplitude=0.5)
            at += length

    for b, name in enumerate(chords):
        root, third, fifth = CHORDS[name]
        at = 4.0 * b
        # Bass: root, a pickup root, the fifth, the root again.
        for offset, length, pitch in [(0, 1.5, root + "2"), (1.5, 0.5, root + "2"),
                                      (2, 1, fifth + "2"), (3, 1, root + "3")]:
            start, n = place(at + offset, length)
            f = note_frequency(pitch)
            if f > 190:
                f /= 2
            glide(buf, start, n, f, f, partials=((1, 1.0), (2, 0.3), (3, 0.08)),
                  envelope=pluck(0.01, n), amplitude=0.45)
        # A light off-beat chime of the chord's tones.
        for k, pitch in enumerate([third, fifth, third + "", root]):
            octave = "5" if pitch == root else "4"
            start, n = place(at + k + 0.5, 0.5)
            f = note_frequency(pitch + octave)
            glide(buf, start, n, f, f, partials=((1, 1.0), (3, 0.05)),
                  envelope=pluck(0.004, n), amplitude=0.12)
        # Drums: soft kick on one and three, a brushed snare on two and four, a shaker on the eighths.
        for k in range(4):
            start, _ = place(at + k, 1)
            if k % 2 == 0:
                n = int(0.16 * RATE)
                glide(buf, start, n, 110, 45, envelope=lambda t, i: min(1.0, i / 30) * (1 - t) ** 3,
                      amplitude=0.55, curve=0.4)
            else:
                n = int(0.11 * RATE)
                noise(buf, start, n, lambda t, i: min(1.0, i / 40) * (1 - t) ** 3, amplitude=0.16,
                      lowpass=lambda t: 5000, highpass=lambda t: 900, seed=b * 4 + k)
            for half in (0, 1):
                s, _ = place(at + k + half * 0.5, 0.5)
                n = int(0.045 * RATE)
                noise(buf, s, n, lambda t, i: min(1.0, i / 30) * (1 - t) ** 4,
                      amplitude=0.05 if half == 0 else 0.08, highpass=lambda t: 6000,
                      seed=1000 + b * 8 + k * 2 + half)

    peak = max(abs(s) for s in buf) or 1.0
    gain = MUSIC_PEAK / peak
    for i in range(total):
        buf[i] *= gain
    return buf


SOUNDS = {
    "screen": screen, "update": update, "green": green, "fiolet": fiolet, "yellow": yellow,
    "kettlebot": kettlebot, "streak": streak, "click": click,
}


def write_wav(path, samples):
    data = array.array("h", (max(-32767, min(32767, int(round(s * 32767)))) for s in samples))
    if sys.byteorder == "big":
        data.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("name", choices=sorted(SOUNDS) + ["music"])
    parser.add_argument("output")
    parser.add_argument("--notes", help="note file of the music")
    args = parser.parse_args()
    if args.name == "music":
        if not args.notes:
            parser.error("music needs --notes")
        samples = music(args.notes)
    else:
        samples = SOUNDS[args.name]()
    write_wav(args.output, samples)


if __name__ == "__main__":
    main()
