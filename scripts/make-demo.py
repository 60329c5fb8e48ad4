#!/usr/bin/env python3
"""Makes the demo project: examples/demo/pictures/*.png and examples/demo/project.json,
and the small test pictures under tests/data/host/.

The output is committed; run this again only to change the demo. It draws
simple scenes pixel by pixel and writes PNG files with the standard library,
so it needs nothing but Python 3.
"""
import json
import math
import os
import random

from pngfile import write_png

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))
DEMO = os.path.join(ROOT, "examples", "demo")


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def harbour_sunset(x, y, w=320, h=240):
    horizon = h * 0.58
    if y < horizon:
        colour = mix((255, 170, 60), (90, 40, 120), 1 - y / horizon)
        if math.hypot(x - 210, y - horizon + 10) < 28:
            colour = (255, 230, 150)
        return colour
    colour = mix((60, 50, 110), (20, 30, 70), (y - horizon) / (h - horizon))
    if int(y) % 9 < 2 and abs(x - 210) < 40 - (y - horizon) * 0.2:
        colour = (240, 170, 90)
    if 60 < x < 120 and horizon - 18 < y < horizon + 6:
        colour = (30, 25, 35)
    return colour


def forest_path(x, y, w=240, h=320):
    colour = mix((200, 230, 200), (40, 110, 60), y / h)
    for cx in (30, 90, 170, 215):
        top = 60 + (cx % 50)
        if y > top and abs(x - cx) < (y - top) * 0.35 and y < top + 150:
            colour = (20, 80 + cx % 40, 40)
    half = 10 + (y - 160) * 0.45
    if y > 160 and abs(x - w / 2 - (y - 160) * 0.1) < half:
        colour = (170, 140, 100)
    return colour


def city_night(x, y, w=320, h=240):
    colour = mix((10, 15, 40), (40, 40, 90), y / h)
    buildings = [(10, 70, 90), (75, 120, 60), (130, 170, 120), (185, 240, 75), (250, 310, 100)]
    for left, right, top in buildings:
        if left <= x < right and y >= top:
            colour = (25, 25, 35)
            if (x - left) % 12 in (4, 5, 6) and (y - top) % 14 in (5, 6, 7, 8) and (x * 7 + y * 3) % 5:
                colour = (250, 220, 120)
    if math.hypot(x - 40, y - 30) < 12:
        colour = (240, 240, 220)
    return colour


def mountain_lake(x, y, w=320, h=214):
    water = h * 0.62
    sy = y if y < water else 2 * water - y
    colour = mix((130, 180, 240), (220, 235, 255), sy / water)
    for peak, height, spread in ((90, 40, 1.2), (200, 20, 1.0), (280, 60, 1.4)):
        if sy > height + abs(x - peak) * spread:
            colour = (90, 100, 120) if sy > height + 30 + abs(x - peak) * spread * 0.2 else (245, 245, 250)
    if sy > water * 0.8:
        colour = mix(colour, (40, 90, 50), 0.7)
    if y >= water:
        colour = mix(colour, (30, 70, 110), 0.45)
    return colour


def beach_umbrellas(x, y, w=320, h=240):
    if y < 80:
        colour = mix((120, 190, 250), (190, 225, 250), y / 80)
    elif y < 120:
        colour = (40, 130, 180) if int(y + x * 0.1) % 7 else (200, 230, 240)
    else:
        colour = mix((240, 215, 160), (220, 190, 130), (y - 120) / 120)
    for cx, hue in ((70, (230, 60, 60)), (170, (250, 200, 40)), (260, (60, 120, 220))):
        dy = y - 140
        if -25 < dy < 0 and abs(x - cx) < 40 + dy:
            colour = hue if (x // 8) % 2 else (250, 250, 250)
        if 0 <= dy < 45 and abs(x - cx) < 2:
            colour = (90, 70, 50)
    return colour


def flower_portrait(x, y, w=240, h=300):
    colour = mix((90, 150, 80), (40, 90, 40), y / h)
    for cx, cy, r, petal in ((70, 90, 34, (240, 120, 170)), (160, 150, 40, (250, 220, 60)),
                             (90, 220, 30, (200, 80, 220)), (180, 250, 24, (250, 250, 250))):
        d = math.hypot(x - cx, y - cy)
        angle = math.atan2(y - cy, x - cx)
        if d < r * (0.75 + 0.25 * math.cos(6 * angle)):
            colour = petal
        if d < r * 0.28:
            colour = (250, 170, 30)
    return colour


PICTURES = [
    ("harbour-sunset.png", 320, 240, harbour_sunset),
    ("forest-path.png", 240, 320, forest_path),
    ("city-night.png", 320, 240, city_night),
    ("mountain-lake.png", 320, 214, mountain_lake),
    ("beach-umbrellas.png", 320, 240, beach_umbrellas),
    ("flower-portrait.png", 240, 300, flower_portrait),
]

VIDEOS = [
    ("arrival-at-the-harbour", 24.0),
    ("boat-trip", 41.5),
    ("fish-market", 18.2),
    ("lighthouse-climb", 33.0),
    ("picnic-on-the-cliffs", 27.4),
    ("kids-on-the-beach", 45.0),
    ("old-town-walk", 22.6),
    ("street-musicians", 15.8),
    ("sunset-from-the-pier", 19.0),
    ("night-market", 29.3),
    ("morning-swim", 12.5),
    ("ferry-home", 36.1),
]


def r2(value):
    return round(value, 2)


def make_video(rng, name, duration):
    video = {"type": "video", "path": "clips/%s.mp4" % name, "duration": duration}
    start, end = 0.0, duration
    if rng.random() < 0.4:
        start = r2(rng.uniform(0.5, 2.0))
        end = r2(duration - rng.uniform(0.5, 2.5))
        video["start"], video["end"] = start, end
    shots, t = [], start
    while True:
        t += rng.uniform(2.5, 8.0)
        if t > end - 1.5:
            break
        shots.append(r2(t))
    video["shots"] = shots
    exclusions = []
    if rng.random() < 0.3 and end - start > 15:
        a = r2(rng.uniform(start + 3, end - 6))
        exclusions.append([a, r2(a + rng.uniform(1.0, 3.0))])
        video["exclusions"] = exclusions
    # The analysis drops a little shaky footage at the start and the end of
    # every piece it keeps.
    usable, piece_start = [], start
    for a, b in exclusions + [[end, end]]:
        s, e = r2(piece_start + rng.uniform(0.2, 0.8)), r2(a - rng.uniform(0.2, 0.8))
        if e - s > 1.0:
            usable.append([s, e])
        piece_start = b
    video["usable"] = usable
    highlights = []
    for _ in range(rng.choice((0, 1, 1, 2))):
        s, e = usable[rng.randrange(len(usable))]
        if e - s > 4:
            a = r2(rng.uniform(s, e - 3))
            highlights.append([a, r2(a + rng.uniform(1.0, 2.5))])
    if highlights:
        video["highlights"] = sorted(highlights)
    video["ownSound"] = rng.random() < 0.75
    slices, t = [], 0.0
    while t < duration - 0.01:
        e = min(duration, r2(t + 2.0))
        slices.append({
            "start": r2(t),
            "end": e,
            "features": [r2(rng.random()) for _ in range(5)],
            "signature": [rng.randrange(0, 4096) for _ in range(8)],
        })
        t = e
    video["slices"] = slices
    return video


def make_pictures_media():
    media = [
        {"type": "picture", "path": "pictures/harbour-sunset.png"},
        {"type": "picture", "path": "pictures/forest-path.png",
         "motion": {"mode": 3, "keyRects": [[0.0, 0.0, 1.0, 0.75], [0.15, 0.3, 0.85, 0.9]]}},
        {"type": "picture", "path": "pictures/city-night.png", "rotation": 90},
        {"type": "picture", "path": "pictures/mountain-lake.png",
         "motion": {"mode": 0, "region": [0.55, 0.1, 0.95, 0.5]}},
        {"type": "picture", "path": "pictures/beach-umbrellas.png"},
        {"type": "picture", "path": "pictures/flower-portrait.png"},
    ]
    return media


SECTIONS = [
    ("Intro", 1, 0, 14), ("Verse 1", 2, 14, 46), ("Chorus", 3, 46, 78), ("Verse 2", 2, 78, 110),
    ("Chorus", 3, 110, 142), ("Bridge", 4, 142, 160), ("Outro", 5, 160, 180),
]

LOUDNESS = {1: 0.25, 2: 0.5, 3: 0.85, 4: 0.4, 5: 0.2}


def make_music(rng):
    sections = []
    for name, tag, start, end in SECTIONS:
        peak = int(32767 * (0.45 + 0.5 * LOUDNESS[tag]))
        sections.append({
            "name": name, "tag": tag, "levels": [-peak + rng.randrange(0, 400), peak - rng.randrange(0, 400)],
            "times": [start, start, start + 1, end - 2, end, end],
        })
    def loudness(t):
        t = max(0.0, min(179.9, t))
        return LOUDNESS[next(s[1] for s in SECTIONS if s[2] <= t < s[3])]

    intensity = []
    for i in range(91):
        t = 2.0 * i
        # The level moves into each section over a few seconds; the end fades out.
        level = sum(loudness(t + d) for d in (-4, -2, 0, 2, 4)) / 5
        fade = 1.0 if t < 170 else (180 - t) / 10
        intensity.append([t, r2(max(0.0, min(1.0, level * fade + rng.uniform(-0.04, 0.04))))])
    tempo = [[10.0 * i, r2(118 + rng.uniform(-1.5, 1.5))] for i in range(19)]
    cuts = [[0.5 * i, r2(rng.uniform(0.6, 1.0) if i % 4 == 0 else rng.uniform(0.0, 0.5))] for i in range(1, 360)]
    return {
        "sources": ["music/summer-breeze.mp3"], "length": 180.0, "sections": sections,
        "intensity": intensity, "tempo": tempo, "cutCandidates": cuts,
    }


def make_project():
    rng = random.Random(2024)
    videos = [make_video(rng, name, duration) for name, duration in VIDEOS]
    pictures = make_pictures_media()
    media = []
    for i, video in enumerate(videos):
        media.append(video)
        if i % 2 == 1:
            media.append(pictures[i // 2])
    return {
        "media": media,
        "music": make_music(rng),
        "preferences": {"flags": "0x41", "userLength": 0, "shuffle": 0, "seed": 2000456},
        "output": {"video": {"width": 720, "height": 576, "frameRate": 25},
                   "audio": {"sampleRate": 44100, "channel": 2, "sampleSize": 16}},
    }


def compact_json(value, indent=0):
    """Indented JSON whose innermost lists of numbers stay on one line."""
    pad = "  " * indent
    flat = isinstance(value, dict) and all(
        not isinstance(v, (dict, list)) or (isinstance(v, list) and all(not isinstance(e, (dict, list)) for e in v))
        for v in value.values())
    if flat and "type" not in value and indent > 2:
        return json.dumps(value)
    if isinstance(value, dict):
        items = ['%s  "%s": %s' % (pad, k, compact_json(v, indent + 1)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list) and value and any(isinstance(v, (dict, list)) for v in value):
        if all(isinstance(v, list) for v in value):
            return "[" + ", ".join(json.dumps(v) for v in value) + "]"
        return "[\n" + ",\n".join(pad + "  " + compact_json(v, indent + 1) for v in value) + "\n" + pad + "]"
    return json.dumps(value)


def main():
    os.makedirs(os.path.join(DEMO, "pictures"), exist_ok=True)
    for name, width, height, draw in PICTURES:
        write_png(os.path.join(DEMO, "pictures", name), width, height, draw)
    with open(os.path.join(DEMO, "project.json"), "w") as out:
        out.write(compact_json(make_project()) + "\n")
    test_data = os.path.join(ROOT, "tests", "data", "host")
    os.makedirs(test_data, exist_ok=True)
    write_png(os.path.join(test_data, "landscape-40x30.png"), 40, 30, lambda x, y: (x * 6, y * 8, 120))
    write_png(os.path.join(test_data, "portrait-30x40.png"), 30, 40, lambda x, y: (200, x * 8, y * 6))


if __name__ == "__main__":
    main()
