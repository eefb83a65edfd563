#!/usr/bin/env python3
"""Synthesises the game's sound effects and music into assets/sounds/ (22.05 kHz mono 16-bit WAV).

Standard library only; deterministic (fixed random seeds), so running it again gives the same files.

    python3 tools/synth.py [output-folder]

Loops (engine_loop, tyre_screech, ambient, level_music) are built to join end to start without a click:
their tones have a whole number of cycles over the loop and their noise is filtered circularly.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
TAU = 2 * math.pi


# --- building blocks ------------------------------------------------------------------------------------

def silence(seconds):
    return [0.0] * int(seconds * RATE)


def noise(n, seed):
    r = random.Random(seed)
    return [r.uniform(-1, 1) for _ in range(n)]


def lowpass(x, cutoff, circular=False):
    """One-pole low-pass; circular: run twice so the end state feeds the start (seamless loops)."""
    a = 1 - math.exp(-TAU * cutoff / RATE)
    y = 0.0
    passes = 2 if circular else 1
    out = [0.0] * len(x)
    for _ in range(passes):
        for i, v in enumerate(x):
            y += a * (v - y)
            out[i] = y
    return out


def highpass(x, cutoff, circular=False):
    low = lowpass(x, cutoff, circular)
    return [a - b for a, b in zip(x, low)]


def bandpass(x, lo, hi, circular=False):
    return lowpass(highpass(x, lo, circular), hi, circular)


def normalise(x, peak=0.8):
    m = max(1e-9, max(abs(v) for v in x))
    return [v * peak / m for v in x]


def fade(x, fade_in=0.005, fade_out=0.01):
    n = len(x)
    a, b = int(fade_in * RATE), int(fade_out * RATE)
    out = list(x)
    for i in range(min(a, n)):
        out[i] *= i / a
    for i in range(min(b, n)):
        out[n - 1 - i] *= i / b
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    out = [0.0] * n
    for t in tracks:
        for i, v in enumerate(t):
            out[i] += v
    return out


def engine(n, freq_at, seed, roughness=0.35, phase0=0.0):
    """An engine: a pulse train at the firing frequency, its harmonics and some combustion noise.
    freq_at(i) gives the firing frequency (Hz) at sample i."""
    grit = lowpass(noise(n, seed), 900)
    out = [0.0] * n
    ph = phase0
    for i in range(n):
        ph += freq_at(i) / RATE
        p = ph % 1.0
        # A firing pulse: sharp rise, exponential decay, plus a sub-harmonic for the "lumpy" idle.
        pulse = math.exp(-7 * p) - 0.15
        sub = 0.35 * math.sin(TAU * ph * 0.5)
        tone = 0.45 * math.sin(TAU * ph) + 0.25 * math.sin(TAU * ph * 2 + 0.3) + 0.12 * math.sin(TAU * ph * 3)
        out[i] = pulse * 0.6 + sub + tone + roughness * grit[i] * (0.5 + pulse)
    return lowpass(out, 2500)


# --- the sounds -----------------------------------------------------------------------------------------

def engine_loop():
    # 1 s loop at a steady 48 Hz firing rate: 48 whole cycles (the sub-harmonic makes it 24), so it loops.
    n = RATE
    x = engine(n, lambda i: 48.0, seed=1)
    # Circular grit: blend the last 20 ms into the first 20 ms.
    k = int(0.02 * RATE)
    for i in range(k):
        w = i / k
        x[i] = x[i] * w + x[n - k + i] * (1 - w)
    x = x[: n - k]
    return normalise(x, 0.7)


def engine_start():
    # Starter motor cranking (whine + slow cranks) for 0.6 s, then the engine catches and settles.
    crank = int(0.6 * RATE)
    run = int(1.0 * RATE)
    whine = [0.25 * math.sin(TAU * (380 + 40 * math.sin(TAU * 3 * i / RATE)) * i / RATE) for i in range(crank)]
    cranks = [0.6 * max(0.0, math.sin(TAU * 6 * i / RATE)) ** 6 for i in range(crank)]
    starter = [w * (0.6 + c) + c * 0.4 for w, c in zip(whine, cranks)]
    revs = lambda i: 48 + 60 * math.exp(-3.5 * i / RATE) * min(1.0, i / (0.08 * RATE))
    caught = engine(run, revs, seed=2)
    x = starter + [0.0] * run
    for i, v in enumerate(caught):
        x[crank - int(0.05 * RATE) + i] += v * min(1.0, i / (0.05 * RATE))
    return fade(normalise(x, 0.75), 0.005, 0.15)


def acceleration():
    # Revving up from idle to high revs over 1.5 s.
    n = int(1.5 * RATE)
    revs = lambda i: 48 + 110 * (1 - math.exp(-2.2 * i / n * 1.5))
    x = engine(n, revs, seed=3, roughness=0.45)
    return fade(normalise(x, 0.75), 0.01, 0.2)


def tyre_screech():
    # 1 s loop: a squeal near 1.1 kHz with wobble (whole cycles over the loop) over band-passed hiss.
    n = RATE
    hiss = bandpass(noise(n, 4), 1500, 4000, circular=True)
    out = [0.0] * n
    ph = 0.0
    for i in range(n):
        t = i / RATE
        f = 1100 + 60 * math.sin(TAU * 7 * t) + 25 * math.sin(TAU * 13 * t)
        ph += f / RATE
        out[i] = 0.5 * math.sin(TAU * ph) + 0.2 * math.sin(TAU * ph * 2.01) + 0.9 * hiss[i]
    # The wobbled phase does not end on a whole cycle: cross-fade the seam.
    k = int(0.03 * RATE)
    tail = out[n - k:]
    out = out[: n - k]
    for i in range(k):
        w = i / k
        out[i] = out[i] * w + tail[i] * (1 - w)
    return normalise(out, 0.6)


def gear_shift():
    # A mechanical clunk: a low thump and a short metallic click.
    n = int(0.25 * RATE)
    thump = [0.9 * math.sin(TAU * 70 * i / RATE) * math.exp(-28 * i / RATE) for i in range(n)]
    clk = bandpass(noise(n, 5), 2000, 6000)
    click = [clk[i] * 3.0 * math.exp(-120 * i / RATE) for i in range(n)]
    ring = [0.15 * math.sin(TAU * 1800 * i / RATE) * math.exp(-40 * i / RATE) for i in range(n)]
    return fade(normalise(mix(thump, click, ring), 0.7), 0.001, 0.03)


def button_click():
    n = int(0.06 * RATE)
    tick = [math.sin(TAU * 1600 * i / RATE) * math.exp(-90 * i / RATE) for i in range(n)]
    body = [0.5 * math.sin(TAU * 420 * i / RATE) * math.exp(-60 * i / RATE) for i in range(n)]
    return fade(normalise(mix(tick, body), 0.6), 0.0005, 0.01)


def ambient():
    # 6 s loop of wind: low-passed noise with slow swells (whole cycles over the loop) and a faint hum.
    n = 6 * RATE
    wind = lowpass(lowpass(noise(n, 6), 500, circular=True), 900, circular=True)
    out = []
    for i in range(n):
        t = i / RATE
        swell = 0.6 + 0.3 * math.sin(TAU * t / 6) + 0.1 * math.sin(TAU * t / 2)
        out.append(wind[i] * swell + 0.02 * math.sin(TAU * 110 * t))
    return normalise(out, 0.4)


def level_music():
    # 24 s loop at 120 bpm: 12 bars of 4/4 over a i-VI-III-VII progression in A minor, with a bass line,
    # an arpeggio lead, kick, snare and hats. Every note ends before its step does, so the loop is clean.
    bpm = 120
    beat = 60 / bpm
    bars = 12
    n = int(bars * 4 * beat * RATE)
    out = [0.0] * n

    def midi(m):
        return 440 * 2 ** ((m - 69) / 12)

    def note(start, length, freq, vol, shape):
        s = int(start * RATE)
        ln = int(length * RATE)
        for i in range(ln):
            if s + i >= n:
                break
            t = i / RATE
            env = min(1.0, i / 80) * math.exp(-3.0 * t / length)
            if shape == "square":
                v = 1.0 if math.sin(TAU * freq * t) >= 0 else -1.0
                v = 0.6 * v + 0.4 * math.sin(TAU * freq * t)
            elif shape == "saw":
                v = 2 * ((freq * t) % 1.0) - 1
            else:
                v = math.sin(TAU * freq * t)
            out[s + i] += vol * env * v

    chords = [(57, [57, 60, 64]), (53, [53, 57, 60]), (60, [60, 64, 67]), (55, [55, 59, 62])]  # Am F C G
    r = random.Random(7)
    hat_noise = highpass(noise(int(0.05 * RATE), 8), 5000)
    snare_noise = bandpass(noise(int(0.15 * RATE), 9), 800, 5000)
    for bar in range(bars):
        root, triad = chords[bar % 4]
        t0 = bar * 4 * beat
        # Bass: root on the beats, octave on the off-beats.
        for b in range(8):
            m = root - 24 + (12 if b % 2 else 0)
            note(t0 + b * beat / 2, beat / 2 * 0.9, midi(m), 0.32, "saw")
        # Arpeggio: sixteenth notes over the triad, up an octave in the second half of the phrase.
        lift = 12 if (bar // 4) % 3 == 1 else 0
        for s16 in range(16):
            m = triad[s16 % 3] + 12 + lift + (12 if s16 % 8 == 7 else 0)
            note(t0 + s16 * beat / 4, beat / 4 * 0.8, midi(m), 0.12, "square")
        # A simple melody on the last bar of each four.
        if bar % 4 == 3:
            for k, m in enumerate([69, 67, 64, 62]):
                note(t0 + k * beat, beat * 0.9, midi(m + r.choice([0, 0, 12])), 0.14, "sine")
        # Drums.
        for b in range(4):
            s = int((t0 + b * beat) * RATE)
            for i in range(int(0.18 * RATE)):  # kick: falling sine
                t = i / RATE
                if s + i < n:
                    out[s + i] += 0.7 * math.sin(TAU * (50 + 90 * math.exp(-30 * t)) * t) * math.exp(-14 * t)
            if b % 2 == 1:
                for i, v in enumerate(snare_noise):
                    if s + i < n:
                        out[s + i] += 0.35 * v * math.exp(-22 * i / RATE)
            for half in (0, 1):
                hs = s + int(half * beat / 2 * RATE)
                for i, v in enumerate(hat_noise):
                    if hs + i < n:
                        out[hs + i] += 0.12 * v * math.exp(-90 * i / RATE)
    # Soft saturation keeps peaks round, then normalise.
    out = [math.tanh(1.2 * v) for v in out]
    return normalise(out, 0.8)


SOUNDS = {
    "engine_loop.wav": engine_loop,
    "engine_start.wav": engine_start,
    "acceleration.wav": acceleration,
    "tyre_screech.wav": tyre_screech,
    "gear_shift.wav": gear_shift,
    "button_click.wav": button_click,
    "ambient.wav": ambient,
    "level_music.wav": level_music,
}


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "sounds")
    os.makedirs(out_dir, exist_ok=True)
    for name, fn in SOUNDS.items():
        samples = fn()
        write_wav(os.path.join(out_dir, name), samples)
        print(f"{name}: {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()
