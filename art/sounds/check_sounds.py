#!/usr/bin/env python3
"""Checks the generated sounds the way a listener would notice faults, by measuring them.

    check_sounds.py RESOURCES_DIR

Each file is decoded with ffmpeg, which honours the encoder delay and padding recorded in
the LAME header, as the app's gapless decoders do. Tap sounds must be short, gentle (peak
near -6 dBFS, no clipping), start and end in silence, and differ from one another. The
music must run at least 30 s at a low level and meet itself at the loop seam in silence.
"""

import array
import math
import subprocess
import sys

RATE = 44100
TAPS = ["screen", "update", "green", "fiolet", "yellow", "kettlebot", "streak", "click"]


def decode(path):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "1",
                          "-ar", str(RATE), "-"], check=True, capture_output=True).stdout
    data = array.array("h", raw)
    if sys.byteorder == "big":
        data.byteswap()
    return [s / 32768 for s in data]


def db(x):
    return 20 * math.log10(max(x, 1e-9))


def edges(samples, count=16):
    return max(abs(s) for s in samples[:count] + samples[-count:])


def features(samples):
    """Duration, loudness and brightness (zero crossings a second), enough to tell sounds apart."""
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    rms = math.sqrt(sum(s * s for s in samples) / len(samples))
    seconds = len(samples) / RATE
    return seconds, db(rms), crossings / seconds


def main():
    directory = sys.argv[1]
    faults = []
    seen = {}
    for name in TAPS:
        samples = decode(f"{directory}/{name}.mp3")
        seconds, loudness, brightness = features(samples)
        peak = max(abs(s) for s in samples)
        print(f"{name}: {seconds:.3f} s, peak {db(peak):.1f} dBFS, rms {loudness:.1f} dBFS, "
              f"{brightness:.0f} crossings/s, edges {edges(samples):.4f}")
        if not 0.1 <= seconds <= 0.6:
            faults.append(f"{name}: lasts {seconds:.3f} s")
        if not -8.5 <= db(peak) <= -4.5:
            faults.append(f"{name}: peak {db(peak):.1f} dBFS")
        if edges(samples) > 0.02:
            faults.append(f"{name}: starts or ends with a click ({edges(samples):.4f})")
        for other, (s2, l2, b2) in seen.items():
            if abs(seconds - s2) < 0.02 and abs(brightness - b2) / max(brightness, b2) < 0.1:
                faults.append(f"{name}: too much like {other}")
        seen[name] = (seconds, loudness, brightness)

    music = decode(f"{directory}/music.mp3")
    seconds, loudness, _ = features(music)
    peak = max(abs(s) for s in music)
    seam = edges(music, 8)
    print(f"music: {seconds:.3f} s, peak {db(peak):.1f} dBFS, rms {loudness:.1f} dBFS, seam {seam:.4f}")
    if seconds < 30:
        faults.append(f"music: only {seconds:.3f} s")
    if db(peak) > -6 or loudness > -18:
        faults.append(f"music: too loud (peak {db(peak):.1f}, rms {loudness:.1f} dBFS)")
    if seam > 0.01:
        faults.append(f"music: the loop seam jumps ({seam:.4f})")
    # Silence at the seam must be a zero crossing, not a gap: the music sounds right up to it.
    tail = music[-RATE // 2:]
    head = music[:RATE // 2]
    for part, where in [(head, "first"), (tail, "last")]:
        if max(abs(s) for s in part) < 0.05:
            faults.append(f"music: its {where} half second is (nearly) silent, a gap at the loop")

    for fault in faults:
        print("FAULT", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
