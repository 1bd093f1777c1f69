#!/usr/bin/env python3
"""Fits the flight model's drag and sink curves (curve_Drag, curve_Gravity1 of Paraglider2 in
assets/templates/test_glider.json) to the wing's polar.

The rig's response to the brakes does not depend on the airspeed (curve_SpeedRatio is flat), so each
symmetric brake setting b gives a fixed brake offset dZ(b) and rig pitch p(b), printed by the
glider_calibration test's sweep. In steady flight the airspeed rate is zero and the sink is the sink
rate along the path:
    S = D(v) + speedBrake_Multiplier * k * dZ        (the height gain balances drag and brake)
    S = G(v) + v * sin(p)                            (sink at level pitch plus the descent along the nose)
so for every wanted (v, S) at brake b there is exactly one key for each curve. Run it after changing the
rig, with the sweep's rig columns pasted into RIG, then regenerate the scenes (sunvalley.py).
"""
import json
import math
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
MAX_SPEED = 20.0
BRAKE_GAIN = 16 * 0.5  # speedBrake_Multiplier x (1 - curve_SpeedRatio)

# brake: (airspeed m/s, sink m/s). Trim, best glide at 10 %, minimum sink at 30 %, speed falling
# steadily to the stall near full travel.
POLAR = {
    0.0: (10.6, 1.16),
    0.1: (10.4, 1.118),
    0.2: (9.7, 1.05),
    0.3: (9.2, 1.02),
    0.4: (8.8, 1.05),
    0.5: (8.4, 1.12),
    0.6: (8.0, 1.22),
    0.7: (7.6, 1.35),
    0.8: (7.25, 1.5),
    0.9: (6.95, 1.7),
    1.0: (6.7, 1.95),
}
# brake: (rig pitch degrees + nose down, brake offset dZ m), as the sweep last printed them; a newer
# print can be given on the command line instead.
RIG = {
    0.0: (0.03, -0.0004),
    0.1: (-1.48, 0.1574),
    0.2: (-8.90, 0.3217),
    0.3: (-15.45, 0.4403),
    0.4: (-17.06, 0.4778),
    0.5: (-17.12, 0.4915),
    0.6: (-17.16, 0.5044),
    0.7: (-17.20, 0.5171),
    0.8: (-17.24, 0.5295),
    0.9: (-17.28, 0.5415),
    1.0: (-17.33, 0.5538),
}
# Full speed bar: airspeed, sink, rig pitch (the pitch stop).
BAR = (14.25, 2.3, 4.3)

# Beyond the measured points: the stall below, and a drag that rises steeply past full bar so a spiral
# settles instead of running away. (speed ratio, drag, sink at level pitch)
SLOW = [(0.2, -6.6, 7.0), (0.25, -5.1, 6.0), (0.3, -3.4, 5.0)]
FAST = [(0.8, 3.0, 1.55), (1.0, 5.0, 2.2), (1.2, 12.0, 2.9), (1.5, 40.0, 3.8), (2.0, 120.0, 5.0)]


def monotone_tangents(xs, ys):
    """Fritsch-Carlson tangents: the curve stays between its keys, without overshoot."""
    n = len(xs)
    d = [(ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) for i in range(n - 1)]
    m = [d[0]] + [0.0] * (n - 2) + [d[-1]]
    for i in range(1, n - 1):
        if d[i - 1] * d[i] <= 0:
            m[i] = 0.0
        else:
            w1 = 2 * (xs[i + 1] - xs[i]) + (xs[i] - xs[i - 1])
            w2 = (xs[i + 1] - xs[i]) + 2 * (xs[i] - xs[i - 1])
            m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i])
    return m


def keys(points, straight_after=None):
    """Keys through the points; from the key at `straight_after` on to the next one the curve runs straight."""
    points = sorted(points)
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    m = monotone_tangents(xs, ys)
    if straight_after is not None:
        i = xs.index(straight_after)
        m[i] = m[i + 1] = (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i])
    return [[round(x, 4), round(y, 4), round(t, 4), round(t, 4)] for x, y, t in zip(xs, ys, m)]


def fit():
    drag, sink = [], []
    for b, (v, s) in POLAR.items():
        pitch, dz = RIG[b]
        t = v / MAX_SPEED
        drag.append((t, s - BRAKE_GAIN * dz))
        sink.append((t, s - v * math.sin(math.radians(pitch))))
    v, s, pitch = BAR
    drag.append((v / MAX_SPEED, s))
    sink.append((v / MAX_SPEED, s - v * math.sin(math.radians(pitch))))
    drag += [(t, d) for t, d, _ in SLOW + FAST]
    sink += [(t, g) for t, _, g in SLOW + FAST]
    # Above trim the drag rises evenly up to full bar: a steep knee at trim would hold a steep turn at trim
    # speed however far it is banked, a flat stretch would let moderate turns run away into a spiral.
    trim = POLAR[0.0][0] / MAX_SPEED
    return keys(drag, trim), keys(sink)


def read_rig(path):
    """The rig columns (brake %, pitch, offset) of the calibration test's "rig under symmetric brake" table."""
    rig, inside = {}, False
    for line in open(path):
        if line.startswith("rig under symmetric brake"):
            inside = True
            continue
        if inside:
            cols = line.split()
            try:
                b, pitch, dz = (float(c) for c in cols[:3])
            except ValueError:
                if rig:
                    break
                continue
            rig[round(b / 100, 2)] = (pitch, dz)
    return rig


def dump(data):
    """JSON with one space of indent and every list of plain numbers kept on one line, as the file is kept."""
    text = json.dumps(data, indent=1)
    return re.sub(r"\[\s*([-0-9.eE+,\s]*?)\s*\]", lambda m: "[" + re.sub(r",\s+", ", ", m.group(1)) + "]", text)


def main():
    if len(sys.argv) > 1:
        RIG.update(read_rig(sys.argv[1]))
    path = os.path.join(ROOT, "assets", "templates", "test_glider.json")
    t = json.load(open(path))
    para = next(c for c in t["object"]["children"] if c.get("tag") == "mainPlayer")
    model = next(c for c in para["components"] if c["type"] == "Paraglider2")
    model["curve_Drag"], model["curve_Gravity1"] = fit()
    with open(path, "w") as f:
        f.write(dump(t) + "\n")
    for name in ("curve_Drag", "curve_Gravity1"):
        print(name, model[name])


if __name__ == "__main__":
    main()
