#!/usr/bin/env python3
"""Makes the media the deliverables' style folders name: background pictures
(PNG), short sounds (WAV) and animation files with their element pictures,
into styles/<module>/<module>/ beside each deliverable's sources.

The output is committed; run this again only to change the media. Everything is
drawn with integer arithmetic and written with the standard library, so the
files repeat byte for byte (the styles tests check that they do):

    scripts/make-style-media.py           write into styles/
    scripts/make-style-media.py --check   compare with what styles/ holds
"""
import filecmp
import os
import struct
import sys
import tempfile
import wave

from pngfile import write_png

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))

# ---- sounds

RATE = 11025


def write_wav(path, seconds, tone):
    """tone(i) -> a sample in [-32767, 32767] for sample i; 16-bit mono."""
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, tone(i)))) for i in range(int(seconds * RATE)))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def triangle(i, period):
    phase = i % period
    half = period // 2
    return (phase * 4 * 16000) // period - 16000 if phase < half else 48000 - (phase * 4 * 16000) // period


def chime(i):
    """A bell tone dying away over a second and a half."""
    decay = max(0, RATE * 3 // 2 - i)
    return triangle(i, 50) * decay // (RATE * 3 // 2)


def beat(i):
    """Four thumps a second."""
    within = i % (RATE // 4)
    return triangle(i, 180) * max(0, 2000 - within) // 2000


def projector(i):
    """The rattle of a film projector: a clicking pulse at 24 a second."""
    within = i % (RATE // 24)
    noise = ((i * 1103515245 + 12345) >> 8) % 6000 - 3000
    return noise + (9000 if within < 40 else 0)


# ---- animation files (the reader is titles/animreader.h)


def record(kind, body):
    return struct.pack("<II", kind, len(body)) + body


def matrix(x=0.0, y=0.0, scale=1.0):
    return struct.pack("<6d", scale, scale, 0.0, 0.0, x, y)


def keyframe(time, symbol, x, y, scale=1.0, alpha=None):
    fields = struct.pack("<diBB", time, symbol, 1, 0) + record(3, matrix(x, y, scale))
    if alpha is not None:
        fields += record(4, struct.pack("<4f4i", 1.0, 1.0, 1.0, alpha, 0, 0, 0, 0))
    return struct.pack("<II", 0x4B455946, len(fields)) + fields


def track(begin, end, keyframes, children=(), depth=0):
    body = struct.pack("<idd", depth, begin, end) + struct.pack("<i", len(keyframes)) + b"".join(keyframes)
    return body + struct.pack("<i", len(children)) + b"".join(children)


def symbol(symbol_id, width, height, elements):
    body = struct.pack("<i4d", symbol_id, 0.0, 0.0, float(width), float(height))
    body += struct.pack("<i", len(elements))
    return body + b"".join(struct.pack("<i", e) + matrix() for e in elements)


def write_animation(path, symbols, root):
    body = b"".join(record(5, s) for s in symbols) + record(6, bytes((0, 0, 0, 1))) + record(1, root)
    with open(path, "wb") as out:
        out.write(struct.pack("<II", 0xBABEB00B, 8 + len(body)) + body)


def spelled(text, fill):
    """A picture whose first eight pixels spell the text in their red, green and
    blue bytes: the animation player puts a video where it finds one."""
    codes = [ord(c) for c in text] + [0] * (24 - len(text))

    def pixel(x, y):
        if y == 0 and x < 8:
            return tuple(codes[3 * x:3 * x + 3])
        return fill
    return pixel


def disc(colour, background=(0, 0, 0)):
    def pixel(x, y):
        return colour if (x - 16) ** 2 + (y - 16) ** 2 < 144 else background
    return pixel


# ---- pictures


def vertical(top, bottom, height):
    return lambda x, y: tuple(top[i] + (bottom[i] - top[i]) * y // (height - 1) for i in range(3))


def letterbox(x, y):
    if y < 12 or y >= 60:
        return (0, 0, 0)
    return (20 + x // 2, 30 + y, 90 + x // 4)


def velvet(x, y):
    ripple = ((x * 7 + y * 3) % 32) - 16
    return (90 + ripple, 20, 80 + ripple // 2)


def silver(x, y):
    level = 60 + (x + y) * 150 // 198
    return (level, level, level)


# ---- the style folders


def pellory(folder):
    pass


def mirandel(folder):
    write_png(os.path.join(folder, "dawn.png"), 128, 72, vertical((250, 200, 150), (120, 150, 210), 72))
    write_wav(os.path.join(folder, "chime.wav"), 1.5, chime)


def wendlow(folder):
    write_png(os.path.join(folder, "sky.png"), 128, 72, vertical((40, 90, 180), (200, 225, 250), 72))


def tamblin(folder):
    pictures = os.path.join(folder, "pulse")
    os.makedirs(pictures, exist_ok=True)
    write_png(os.path.join(pictures, "1.png"), 32, 32, disc((255, 80, 40)))
    write_png(os.path.join(pictures, "2.png"), 32, 32, disc((255, 200, 40)))
    write_png(os.path.join(pictures, "3.png"), 64, 36, spelled("VIDEO - A", (0, 0, 0)))
    beats = [keyframe(t * 0.5, 1 + t % 2, 100.0, 60.0, 1.0 + (t % 2) * 0.5) for t in range(10)]
    write_animation(os.path.join(folder, "pulse.tsk"),
                    [symbol(1, 32, 32, [1]), symbol(2, 32, 32, [2]), symbol(3, 64, 36, [3])],
                    track(0.0, 5.0, [keyframe(0.0, 3, 0.0, 0.0)],
                          [track(0.0, 5.0, beats, depth=1), track(0.5, 4.5, [keyframe(0.5, 2, 20.0, 20.0, 0.5, 0.5)], depth=2)]))
    write_wav(os.path.join(folder, "beat.wav"), 1.0, beat)


def dorrance(folder):
    write_png(os.path.join(folder, "letterbox.png"), 128, 72, letterbox)


def quenby(folder):
    pictures = os.path.join(folder, "stripes")
    os.makedirs(pictures, exist_ok=True)
    write_png(os.path.join(pictures, "1.png"), 64, 8, lambda x, y: (255, 255, 255) if x % 16 < 8 else (255, 120, 0))
    write_png(os.path.join(pictures, "2.png"), 64, 8, lambda x, y: (0, 180, 255) if x % 16 < 8 else (255, 255, 255))
    sweep = [keyframe(t * 0.25, 1 + t % 2, -64.0 + t * 24.0, 200.0) for t in range(16)]
    write_animation(os.path.join(folder, "stripes.tsk"), [symbol(1, 64, 8, [1]), symbol(2, 64, 8, [2])],
                    track(0.0, 4.0, sweep))


def casseril(folder):
    write_png(os.path.join(folder, "velvet.png"), 128, 72, velvet)


def harlowe(folder):
    write_wav(os.path.join(folder, "projector.wav"), 1.0, projector)


def orrisdale(folder):
    pictures = os.path.join(folder, "countdown")
    os.makedirs(pictures, exist_ok=True)
    for number, shade in ((1, 200), (2, 160), (3, 120)):
        write_png(os.path.join(pictures, "%d.png" % number), 32, 32, disc((shade, shade, shade), (40, 30, 20)))
    write_png(os.path.join(pictures, "4.png"), 48, 27, spelled("MASKED-VIDEO-A", (0, 0, 0)))
    leader = [keyframe(float(s), 3 - s % 3, 160.0, 120.0) for s in range(6)]
    write_animation(os.path.join(folder, "countdown.tsk"),
                    [symbol(s, 32, 32, [s]) for s in (1, 2, 3)] + [symbol(4, 48, 27, [4])],
                    track(0.0, 6.0, [keyframe(0.0, 4, 0.0, 0.0)], [track(0.0, 6.0, leader, depth=1)]))
    write_wav(os.path.join(folder, "projector.wav"), 1.0, projector)


def lisket(folder):
    pass


def fennick(folder):
    write_png(os.path.join(folder, "silver.png"), 128, 72, silver)


STYLES = {
    "S52598_Pellory": pellory,
    "S52599_Mirandel": mirandel,
    "S52600_Wendlow": wendlow,
    "S52601_Tamblin": tamblin,
    "S52602_Dorrance": dorrance,
    "S52603_Quenby": quenby,
    "S52604_Casseril": casseril,
    "S52605_Harlowe": harlowe,
    "S52606_Orrisdale": orrisdale,
    "S52607_Lisket": lisket,
    "S52608_Fennick": fennick,
}


def make(root):
    for module, draw in STYLES.items():
        folder = os.path.join(root, module, module)
        os.makedirs(folder, exist_ok=True)
        draw(folder)


def media_files(root):
    """The files make() writes under root, as paths relative to root."""
    found = []
    for module in STYLES:
        base = os.path.join(root, module, module)
        for folder, _, files in os.walk(base):
            found += [os.path.relpath(os.path.join(folder, f), root) for f in files if not f.endswith(".xml")]
    return sorted(found)


def check(root):
    with tempfile.TemporaryDirectory() as scratch:
        make(scratch)
        made = media_files(scratch)
        problems = [f for f in made if not os.path.isfile(os.path.join(root, f))
                    or not filecmp.cmp(os.path.join(scratch, f), os.path.join(root, f), shallow=False)]
        problems += [f for f in media_files(root) if f not in made]
    for problem in problems:
        print("differs from what make-style-media.py makes: " + problem)
    return 1 if problems else 0


def main():
    root = os.path.join(ROOT, "styles")
    if sys.argv[1:] == ["--check"]:
        return check(root)
    if sys.argv[1:]:
        print(__doc__.strip().splitlines()[-2].strip(), file=sys.stderr)
        return 2
    make(root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
