#!/usr/bin/env python3
"""Writes the Sun Valley flight scene (assets/scenes/Map_SunValley.json) and the glider template
(assets/templates/glider.json, the flying rig of test_glider.json dressed with canopy, lines and pilot).
The scenes around the flight come from app_scenes.py.

Scene data is hand-tuned here rather than in the JSON so the layout numbers stay readable; run it after
changing this file and commit both outputs:  python3 tools/scenegen/sunvalley.py
"""
import copy
import math
import json
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# Where the generator puts the launch (seed 1): on the north ridge's south face, heading 180 (facing -z).
LAUNCH = (600.0, 494.3, 2150.0)
LAUNCH_HEADING = 180.0
START_HEIGHT = 40.0  # metres above the launch: the flight starts in the air, clear of the slope

# ---------------------------------------------------------------- UI helpers


def rect(anchor, position, size, pivot=None):
    return {"type": "UiRect", "anchorMin": list(anchor), "anchorMax": list(anchor), "position": list(position),
            "size": list(size), "pivot": list(pivot if pivot else anchor)}


def label(name, anchor, position, size, text="", align="UpperLeft", font=22, color=(1, 1, 1, 1)):
    return {"name": name, "components": [rect(anchor, position, size),
                                         {"type": "Text", "text": text, "alignment": align, "fontSize": font,
                                          "color": list(color), "shadow": True}]}


def button(name, text, y, op, arg=None, width=300, x=0):
    click = op if arg is None else {"target": op, "arg": arg}
    return {"name": name, "components": [rect((0.5, 1), (x, y), (width, 46), (0.5, 1)),
                                         {"type": "Button", "text": text, "fontSize": 22, "onClick": click}]}


def panel_bg(size):
    return [rect((0.5, 0.5), (0, 0), size), {"type": "Panel", "color": [0.08, 0.1, 0.14, 0.86], "cornerRadius": 12}]


def value_row(prefix, y, text_name, slider_name, up_op, down_op, up_name, down_name):
    return [
        label(text_name, (0.5, 1), (0, y), (420, 30), "", "UpperCenter", 22),
        {"name": slider_name, "components": [rect((0.5, 1), (0, y - 36), (300, 20), (0.5, 1)),
                                             {"type": "Slider", "interactable": False}]},
        {"name": down_name, "components": [rect((0.5, 1), (-185, y - 30), (50, 36), (0.5, 1)),
                                           {"type": "Button", "text": "-", "fontSize": 24, "onClick": down_op}]},
        {"name": up_name, "components": [rect((0.5, 1), (185, y - 30), (50, 36), (0.5, 1)),
                                         {"type": "Button", "text": "+", "fontSize": 24, "onClick": up_op}]},
    ]


INSTRUCTIONS = ("Welcome to Sun Valley.\n\n"
                "Left / Right or A / D: pull that side's brake to turn.   K: both brakes (flare).\n"
                "Up or W: speed bar.   Z / C: shift your weight.   J / L: left / right brake.\n"
                "T: camera view.   Right mouse button: look around.   Y: slew camera (W A S D Q E, Shift, wheel).\n"
                "Escape: menu.   F11: full screen.   F12: screenshot.\n\n"
                "Find rising air over the sunny slopes, and land in the big field in the valley.")


def held_button(name, text, anchor, position, size, down, up):
    # A button that acts while it is held: operations on pointer down and up.
    I = "Hub:InputManager."
    return {"name": name, "components": [
        rect(anchor, position, size),
        {"type": "Button", "text": text, "fontSize": 22, "normalColor": [0.1, 0.12, 0.16, 0.55]},
        {"type": "EventTrigger", "pointerDown": [I + down], "pointerUp": [I + up]}]}


def mobile_controls():
    # Shown by the hub on phones and tablets (and with --platform mobile): brake sliders under the thumbs,
    # the speed-bar pedal and the camera buttons; weight shift comes from tilting the device.
    def brake(name, x_anchor, x):
        return {"name": name, "components": [
            rect((x_anchor, 0), (x, 40), (56, 300), (x_anchor, 0)),
            {"type": "Slider", "minValue": 0, "maxValue": 1, "direction": "TopToBottom",
             "backgroundColor": [0.1, 0.12, 0.16, 0.5], "fillColor": [0.95, 0.55, 0.15, 0.8]},
            {"type": "SliderEventManager"}]}
    return {"name": "MobileControls", "active": False, "children": [
        brake("BrakeLeft", 0, 40), brake("BrakeRight", 1, -40),
        held_button("SpeedBar", "Speed bar", (0.5, 0), (0, 40), (220, 70),
                    "acceleratorPedal_ButtonDown", "acceleratorPedal_ButtonUp"),
        held_button("PanLeft", "<", (1, 0.5), (-370, 0), (60, 60), "panLeft_ButtonDown", "panLeft_ButtonUp"),
        held_button("PanRight", ">", (1, 0.5), (-230, 0), (60, 60), "panRight_ButtonDown", "panRight_ButtonUp"),
        held_button("PanUp", "^", (1, 0.5), (-300, 70), (60, 60), "panUp_ButtonDown", "panUp_ButtonUp"),
        held_button("PanDown", "v", (1, 0.5), (-300, -70), (60, 60), "panDown_ButtonDown", "panDown_ButtonUp"),
        held_button("ResetCam", "o", (1, 0.5), (-300, 0), (60, 60), "resetCam_ButtonDown", "resetCam_ButtonUp"),
    ]}


def flight_ui():
    hud_left = [("Altitude", "Alt: --"), ("Vario", "Vario: --"), ("Speed", "Speed: --"), ("Wind", "Wind: --")]
    hud_right = [("Distance", "Distance: --"), ("Time", "Time: --"), ("FPS", "FPS: --")]
    children = []
    for i, (n, t) in enumerate(hud_left):
        children.append(label(n, (0, 1), (24, -20 - 34 * i), (420, 32), t, "UpperLeft", 24))
    for i, (n, t) in enumerate(hud_right):
        children.append(label(n, (1, 1), (-24, -20 - 34 * i), (420, 32), t, "UpperRight", 24))
    # Under the left column, clear of the wing in the chase view.
    children.append(label("Status", (0, 1), (24, -20 - 34 * len(hud_left) - 6), (600, 40), "", "UpperLeft", 30))
    children.append({"name": "Compass", "components": [
        rect((0.5, 1), (0, -14), (116, 116), (0.5, 1)),
        {"type": "Panel", "color": [0.05, 0.07, 0.1, 0.55], "cornerRadius": 58,
         "borderColor": [1, 1, 1, 0.6], "borderWidth": 2}],
        "children": [
            label("North", (0.5, 1), (0, -2), (30, 20), "N", "UpperCenter", 16),
            {"name": "WindSock", "components": [rect((0.5, 0.5), (0, 0), (20, 20)),
                                                {"type": "Image", "shape": "Ellipse", "color": [1, 0.6, 0.1, 0.9]}]},
            {"name": "WindNeedle", "components": [rect((0.5, 0.5), (0, 0), (8, 84)),
                                                  {"type": "Image", "shape": "Needle", "color": [0.35, 0.75, 1, 0.95]}]},
            {"name": "Needle", "components": [rect((0.5, 0.5), (0, 0), (12, 96)),
                                              {"type": "Image", "shape": "Needle", "color": [0.95, 0.2, 0.15, 1]}]},
        ]})
    children.append(mobile_controls())
    return {"name": "FlightUI", "components": [{"type": "Canvas"}], "children": children}


def intro_ui():
    return {"name": "Intro", "active": False, "components": [{"type": "Canvas", "sortOrder": 5}], "children": [
        {"name": "Box", "components": [rect((0.5, 0), (0, 40), (900, 230), (0.5, 0)),
                                       {"type": "Panel", "color": [0.05, 0.07, 0.1, 0.72], "cornerRadius": 12}],
         "children": [{"name": "Instructions", "components": [
             rect((0.5, 0.5), (0, 0), (860, 200)),
             {"type": "Text", "text": INSTRUCTIONS, "alignment": "MiddleCenter", "fontSize": 20, "wrap": True}]}]}]}


def menu_ui():
    W = "Hub:WindController."
    M = "Hub:MainMenuController."
    main = {"name": "MainOptions", "components": panel_bg((420, 470)), "children": [
        label("Title", (0.5, 1), (0, -16), (400, 40), "Paused", "UpperCenter", 30),
        button("Resume", "Resume", -70, M + "pause"),
        button("Restart", "Restart", -124, M + "restart"),
        button("Home", "Home", -178, M + "open_MainMenu"),
        button("View", "Camera view", -232, M + "toggleCamera"),
        button("Wind", "Wind", -286, M + "openPanel_WindSettings"),
        button("Thermals", "Thermals", -340, M + "openPanel_ThermalSettings"),
        button("Designs", "Glider", -394, M + "openPanel_GliderDesigns"),
    ]}
    wind = {"name": "WindSettings", "active": False, "components": panel_bg((480, 300)), "children":
            [label("Title", (0.5, 1), (0, -16), (400, 40), "Wind", "UpperCenter", 30)] +
            value_row("Wind", -70, "WindValue", "WindSlider", W + "increaseWind", W + "decreaseWind",
                      "WindUp", "WindDown") +
            [label("DirectionLabel", (0.5, 1), (0, -140), (300, 30), "Direction", "UpperCenter", 22),
             {"name": "DirectionDown", "components": [rect((0.5, 1), (-90, -174), (70, 40), (0.5, 1)),
                                                      {"type": "Button", "text": "<", "fontSize": 24,
                                                       "onClick": W + "decreaseDirection"}]},
             {"name": "DirectionUp", "components": [rect((0.5, 1), (90, -174), (70, 40), (0.5, 1)),
                                                    {"type": "Button", "text": ">", "fontSize": 24,
                                                     "onClick": W + "increaseDirection"}]},
             button("Back", "Back", -236, M + "openPanel_MainOptions", width=200)]}
    thermal = {"name": "ThermalSettings", "active": False, "components": panel_bg((520, 520)), "children":
               [label("Title", (0.5, 1), (0, -16), (400, 40), "Thermals", "UpperCenter", 30)] +
               value_row("Activity", -70, "ActivityValue", "ActivitySlider", W + "increaseThermalActivity",
                         W + "decreaseThermalActivity", "ActivityUp", "ActivityDown") +
               value_row("Spawn", -150, "SpawnValue", "SpawnSlider", W + "increaseThermalSpawnDistance",
                         W + "decreaseThermalSpawnDistance", "SpawnUp", "SpawnDown") +
               value_row("Particle", -230, "ParticleValue", "ParticleSlider", W + "increaseParticleDistance",
                         W + "decreaseParticleDistance", "ParticleUp", "ParticleDown") +
               [{"name": "Particles", "components": [rect((0.5, 1), (0, -320), (300, 36), (0.5, 1)),
                                                     {"type": "Toggle", "text": "Thermal particles", "fontSize": 20,
                                                      "onValueChanged": W + "toggleThermalParticlesActive"}]},
                {"name": "Visualization", "components": [rect((0.5, 1), (0, -366), (300, 36), (0.5, 1)),
                                                         {"type": "Toggle", "text": "Show thermals", "fontSize": 20,
                                                          "onValueChanged": W + "toggleThermalVisualization"}]},
                button("Back", "Back", -440, M + "openPanel_MainOptions", width=200)]}
    paints = [label("Title", (0.5, 1), (0, -16), (400, 40), "Glider", "UpperCenter", 30)]
    for i in range(6):
        # The glider shows paint n for paintSelected n, 1 to 6.
        paints.append(button("Paint%d" % (i + 1), "Design %d" % (i + 1), -70 - 50 * (i // 2),
                             M + "setPaintScheme", arg=i + 1, width=170, x=-95 if i % 2 == 0 else 95))
    paints.append(button("Back", "Back", -240, M + "openPanel_MainOptions", width=200))
    design = {"name": "GliderDesign", "active": False, "components": panel_bg((440, 310)), "children": paints}
    return {"name": "Menu", "active": False,
            "components": [{"type": "Canvas", "sortOrder": 10},
                           {"type": "FlightSummary", "panel_Summary": "./Summary",
                            "text_Summary": "./Summary/Figures", "picture_Barogram": "./Summary/Barogram",
                            "picture_Track": "./Summary/Track"}],
            "children": [main, wind, thermal, design, flight_summary_ui()]}


def flight_summary_ui():
    """After a landing or crash: the flight's figures, its barogram and its track, right of the menu."""
    return {"name": "Summary", "active": False,
            "components": [rect((1, 0.5), (-12, 0), (400, 600), (1, 0.5)),
                           {"type": "Panel", "color": [0.08, 0.1, 0.14, 0.86], "cornerRadius": 12}],
            "children": [
                label("Title", (0.5, 1), (0, -12), (380, 36), "Your flight", "UpperCenter", 28),
                label("Figures", (0.5, 1), (0, -52), (372, 90), "", "UpperLeft", 19),
                {"name": "Barogram", "components": [rect((0.5, 1), (0, -146), (376, 141), (0.5, 1)),
                                                    {"type": "Picture"}]},
                {"name": "Track", "components": [rect((0.5, 1), (0, -296), (292, 292), (0.5, 1)),
                                                 {"type": "Picture"}]}]}


def hub():
    fixture = json.load(open(os.path.join(ROOT, "tests", "session", "flight_hub.json")))
    h = copy.deepcopy(fixture["objects"][0])
    assert h["name"] == "Hub"
    for c in h["components"]:
        if c["type"] == "MainMenuController":
            c.update({"framesToCount": 20, "timeToActivateMenu": 4, "targetFramerate": 60})
        if c["type"] == "WindController":
            weather(c)
        if c["type"] == "InputManager":
            # The shared state sets both flags when the flight comes through the first scene; started on
            # its own (--scene), the flight reads the keyboard and pads.
            c.setdefault("platform_IsPC", True)
            c["inputMobileScript"] = "Hub"
    # Tiles whose centre is within this distance stay on: beyond the medium quality's draw distance, so
    # only tiles that would not be drawn anyway go off.
    h["components"].append({"type": "TerrainSettings", "terrainDistanceToRender": 7500})
    # Touch brakes: the two sliders of the mobile controls, sprung back when let go.
    h["components"].append({"type": "InputMobile", "speed": 1.5,
                            "slider_Left": "FlightUI/MobileControls/BrakeLeft",
                            "slider_Right": "FlightUI/MobileControls/BrakeRight",
                            "sliderEventManager_Left": "FlightUI/MobileControls/BrakeLeft",
                            "sliderEventManager_Right": "FlightUI/MobileControls/BrakeRight"})
    return h



# ---------------------------------------------------------------- the pilot

JACKET = [0.85, 0.25, 0.15, 1]
TROUSERS = [0.18, 0.2, 0.26, 1]
SKIN = [0.93, 0.75, 0.62, 1]
HARNESS = [0.15, 0.17, 0.2, 1]


def mesh(name, kind, size, colour, position=(0, 0, 0), euler=(0, 0, 0), **extra):
    c = {"type": "MeshRenderer", "mesh": kind, "size": list(size), "color": list(colour)}
    c.update(extra)
    return {"name": name, "position": list(position), "euler": list(euler), "components": [c]}


def limb(name, position, euler, length, width, colour, child=None):
    # A bone at the joint; its mesh hangs along its -y, so rotating the bone swings the limb.
    children = [mesh(name + "Mesh", "cylinder", (width, length, width), colour, (0, -length / 2, 0), segments=6)]
    if child:
        children.append(child)
    return {"name": name, "position": list(position), "euler": list(euler), "children": children}


def arm(side):
    x = -0.25 if side == "L" else 0.25
    hand = mesh("Hand" + side, "sphere", (0.1, 0.1, 0.1), SKIN, (0, -0.3, 0), segments=6)
    forearm = limb("Elbow" + side, (0, -0.3, 0), (-25, 0, 0), 0.3, 0.08, JACKET)
    forearm["children"].append(hand)
    # At rest the hands are up by the risers, holding the brake handles.
    return limb("Shoulder" + side, (x, 0.55, 0.02), (-150, 0, 0), 0.3, 0.1, JACKET, forearm)


def leg(side):
    x = -0.11 if side == "L" else 0.11
    foot = mesh("Foot" + side, "box", (0.1, 0.08, 0.24), HARNESS, (0, -0.44, 0.06))
    shin = limb("Knee" + side, (0, 0, 0.42), (-20, 0, 0), 0.44, 0.1, TROUSERS)
    shin["children"].append(foot)
    # Seated: the thigh lies forward along +z (the bone turned so its -y points ahead).
    thigh = {"name": "Hip" + side, "position": [x, 0.02, 0.05], "euler": [0, 0, 0], "children": [
        mesh("Hip" + side + "Mesh", "cylinder", (0.13, 0.42, 0.13), TROUSERS, (0, 0, 0.21), (90, 0, 0), segments=6),
        shin]}
    return thigh


# The pose driver's entries: (bone under the pilot, parameter, euler offset at full weight, position offset).
# Float parameters weigh 0..1 (brakes, weight shift, stall); "state:Name" is 1 while the animator is in it.
POSE = [
    # Hands follow the brakes down to the hips.
    ("Body/ShoulderL", "HandLeft", (125, 0, 0), (0, 0, 0)),
    ("Body/ShoulderL/ElbowL", "HandLeft", (-45, 0, 0), (0, 0, 0)),
    ("Body/ShoulderR", "HandRight", (125, 0, 0), (0, 0, 0)),
    ("Body/ShoulderR/ElbowR", "HandRight", (-45, 0, 0), (0, 0, 0)),
    # Weight shift: the pilot and harness tilt about the carabiners, the body a little more.
    (".", "LeanLeft", (0, 0, 12), (0, 0, 0)),
    (".", "LeanRight", (0, 0, -12), (0, 0, 0)),
    ("Body", "LeanLeft", (0, 0, 10), (0, 0, 0)),
    ("Body", "LeanRight", (0, 0, -10), (0, 0, 0)),
    # Stall: hands deep behind the seat, body thrown back, legs kicked up, head back.
    ("Body/ShoulderL", "StallRatio", (50, 0, 0), (0, 0, 0)),
    ("Body/ShoulderR", "StallRatio", (50, 0, 0), (0, 0, 0)),
    ("Body", "StallRatio", (-25, 0, 0), (0, 0, 0)),
    ("HipL", "StallRatio", (-35, 0, 0), (0, 0, 0)),
    ("HipR", "StallRatio", (-35, 0, 0), (0, 0, 0)),
    ("Body/neck", "StallRatio", (-20, 0, 0), (0, 0, 0)),
    # On the speed bar: legs pushed out straight.
    ("HipL/KneeL", "state:Accelerated", (-55, 0, 0), (0, 0, 0)),
    ("HipR/KneeR", "state:Accelerated", (-55, 0, 0), (0, 0, 0)),
    # Landed: standing up out of the harness, feet on the ground.
    (".", "state:Landed", (0, 0, 0), (0, -0.55, 0)),
    ("Body", "state:Landed", (18, 0, 0), (0, 0, 0)),
    ("HipL", "state:Landed", (82, 0, 0), (0, 0, 0)),
    ("HipR", "state:Landed", (82, 0, 0), (0, 0, 0)),
    ("HipL/KneeL", "state:Landed", (-70, 0, 0), (0, 0, 0)),
    ("HipR/KneeR", "state:Landed", (-70, 0, 0), (0, 0, 0)),
    # Crashed: slumped forward and to one side in the harness, head and arms hanging.
    (".", "state:Crashed", (0, 0, 18), (0, -0.35, 0)),
    ("Body", "state:Crashed", (50, 0, 0), (0, 0, 0)),
    ("Body/neck", "state:Crashed", (40, 0, 0), (0, 0, 0)),
    ("Body/ShoulderL", "state:Crashed", (150, 0, 0), (0, 0, 0)),
    ("Body/ShoulderR", "state:Crashed", (150, 0, 0), (0, 0, 0)),
    ("HipL", "state:Crashed", (45, 0, 0), (0, 0, 0)),
    ("HipR", "state:Crashed", (40, 0, 0), (0, 0, 0)),
]

PILOT_PARAMETERS = ["HandLeft", "HandRight", "LeanLeft", "LeanRight", "StallRatio", "Speed"]
PILOT_STATES = ["Flying", "Accelerated", "Landed", "Crashed"]
PILOT_TRANSITIONS = [
    "Any -> Crashed: Crashed",
    "Any -> Landed: OnGround && !Crashed",
    "Flying -> Accelerated: Speed > 12.5 && !OnGround",
    "Accelerated -> Flying: Speed < 12",
    "Landed -> Flying: !OnGround",
]


def pilot_rig():
    # The pilot hangs from the carabiners (this object's origin), seated in the harness; the body bone
    # sits at the hips and carries the neck (the first-person camera scales "neck"), arms and head.
    body = {"name": "Body", "position": [0, -0.75, -0.05], "euler": [-15, 0, 0], "children": [
        mesh("Torso", "box", (0.42, 0.58, 0.26), JACKET, (0, 0.3, 0)),
        {"name": "neck", "position": [0, 0.62, 0.02], "children": [
            mesh("Head", "sphere", (0.26, 0.28, 0.26), (0.95, 0.95, 0.95, 1), (0, 0.14, 0), segments=10),
            mesh("Visor", "box", (0.2, 0.07, 0.04), (0.1, 0.1, 0.12, 1), (0, 0.14, 0.13))]},
        arm("L"), arm("R")]}
    harness = {"name": "Harness", "position": [0, -0.78, -0.05], "children": [
        mesh("Seat", "box", (0.5, 0.14, 0.5), HARNESS, (0, -0.05, 0.05)),
        mesh("Back", "box", (0.5, 0.62, 0.14), HARNESS, (0, 0.25, -0.2), (-18, 0, 0)),
        mesh("Reserve", "box", (0.34, 0.16, 0.3), (0.25, 0.3, 0.45, 1), (0, -0.16, 0.12))]}
    legs = [leg("L"), leg("R")]
    for l in legs:  # legs hang from the seat's front edge
        l["position"] = [l["position"][0], -0.8, 0.0]
    return {"name": "Pilot", "position": [0, 1.0, 0.1], "children": [harness, body] + legs, "components": [
        {"type": "Animator", "floatParameters": PILOT_PARAMETERS, "boolParameters": ["OnGround", "Crashed"],
         "states": PILOT_STATES, "transitions": PILOT_TRANSITIONS},
        {"type": "PoseDriver", "bones": ["." if b == "." else "./" + b for b, _, _, _ in POSE],
         "parameters": [p for _, p, _, _ in POSE], "eulerOffsets": [list(e) for _, _, e, _ in POSE],
         "positionOffsets": [list(o) for _, _, _, o in POSE], "blendTime": 0.25}]}


PILOT_PATH = "./Visuals/Pilot"


def sounds():
    # Synthesised loops (the engine makes "wind", "lift" and "vario" at start); silent until the glider
    # flies, the audio controller sets their volume and pitch each frame.
    def src(name, clip, volume=0.0, pitch=1.0):
        return {"name": name, "components": [{"type": "AudioSource", "clip": clip, "loop": True,
                                              "volume": volume, "pitch": pitch, "playOnAwake": True}]}
    return {"name": "Sounds", "children": [src("Wind", "wind"), src("Lift", "lift"), src("Vario", "vario", 0.7, 0.0)]}


# ---------------------------------------------------------------- the glider template

PAINTS = [  # (main, accent, tips) per design
    ([0.95, 0.35, 0.1], [1.0, 0.85, 0.2], [0.15, 0.15, 0.2]),
    ([0.1, 0.45, 0.9], [0.95, 0.95, 0.95], [0.05, 0.2, 0.5]),
    ([0.2, 0.75, 0.3], [0.95, 0.95, 0.2], [0.1, 0.3, 0.1]),
    ([0.85, 0.1, 0.2], [0.95, 0.95, 0.95], [0.3, 0.05, 0.1]),
    ([0.95, 0.85, 0.15], [0.15, 0.15, 0.15], [0.9, 0.4, 0.1]),
    ([0.55, 0.2, 0.75], [0.3, 0.85, 0.9], [0.2, 0.1, 0.3]),
]

WING_HEIGHT = 7.0    # canopy top above the pilot, metres
WING_SPAN = 11.0     # along the arc
WING_CHORD = 2.6
WING_ARC = 110.0     # degrees from tip to tip
CELLS = 11           # drawn as separate cells so a design can band its colours


def canopy_variant(i):
    main, accent, tips = PAINTS[i]
    radius = WING_SPAN / math.radians(WING_ARC)
    cells = []
    # Every cell is a short arc of the same radius, turned about the arc's centre to its place.
    for k in range(CELLS):
        centre = -WING_ARC / 2 + WING_ARC * (k + 0.5) / CELLS
        colour = tips if k in (0, CELLS - 1) else (accent if k in (CELLS // 2 - 2, CELLS // 2 + 2) else main)
        cells.append({"name": "Cell%d" % k, "euler": [0, 0, -centre], "children": [
            {"name": "Panel", "position": [0, radius, 0], "components": [
                {"type": "MeshRenderer", "mesh": "canopy", "size": [WING_SPAN / CELLS, 0.3, WING_CHORD],
                 "segments": 2, "arcDegrees": WING_ARC / CELLS, "color": colour + [1]}]}]})
    return {"name": "paint%d" % (i + 1), "active": i == 0, "position": [0, -radius, 0], "children": cells}


def glider_visuals():
    lines = []
    radius = WING_SPAN / math.radians(WING_ARC)
    for k in range(8):
        # Lines fan from the two risers to points along the lower surface of the arc.
        theta = math.radians(-WING_ARC / 2 * 0.92 + WING_ARC * 0.92 * k / 7)
        top = (math.sin(theta) * radius, WING_HEIGHT - radius + math.cos(theta) * radius - 0.3)
        base = (0.22 if top[0] > 0 else -0.22, 1.0)
        dx, dy = top[0] - base[0], top[1] - base[1]
        length = math.hypot(dx, dy)
        lines.append({"name": "Line%d" % k, "position": [base[0] + dx / 2, base[1] + dy / 2, 0.3],
                      "euler": [0, 0, -math.degrees(math.atan2(dx, dy))],
                      "components": [{"type": "MeshRenderer", "mesh": "cylinder", "size": [0.025, length, 0.025],
                                      "segments": 3, "color": [0.92, 0.92, 0.92, 1], "castShadows": False}]})
    pilot = pilot_rig()
    wing = {"name": "Wing", "position": [0, WING_HEIGHT, 0.4],
            "children": [canopy_variant(i) for i in range(6)]}
    return {"name": "Visuals", "children": [wing, {"name": "Lines", "children": lines}, pilot]}


def glider_template():
    t = json.load(open(os.path.join(ROOT, "assets", "templates", "test_glider.json")))
    obj = t["object"]
    para = next(c for c in obj["children"] if c.get("tag") == "mainPlayer")
    para.setdefault("children", []).append(glider_visuals())
    flight_model = next(c for c in para["components"] if c["type"] == "Paraglider2")
    for i in range(6):
        flight_model["paint%d" % (i + 1)] = "./Visuals/Wing/paint%d" % (i + 1)
    # The volume that switches thermal spawners on near the pilot; smaller than the contact sphere, so the
    # ground is always met by the contact sphere first.
    # What the chase camera looks at: between the pilot and the wing, so both stay in view.
    para["children"].append({"name": "CameraTarget", "position": [0, 3.5, 0]})
    add_glider_cameras(para)
    # Every flight is kept as an IGC track with its pictures and a log book line.
    para["components"].append({"type": "FlightRecorder", "gliderType": "Zephlan intermediate wing (EN-B)"})
    glider_atmosphere(para, next(c for c in obj["children"] if c["name"] == "HingeHolder"))
    para["children"].append({"name": "ThermalTrigger", "tag": "MainPlayer", "layer": PILOT_TRIGGER_LAYER,
                             "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 1.0}]})
    para["children"].append(sounds())
    para["components"].append({"type": "AnimationController", "anim": PILOT_PATH, "addForceScript": "../HingeHolder",
                               "paragliderScript": "."})
    # maxLiftSpeed: a strong thermal core gives the full lift sound; maxVerticalSpeed: the vario reaches
    # four times its base pitch and beep rate at this climb.
    para["components"].append({"type": "AudioController", "audio_Wind": "./Sounds/Wind",
                               "audio_Thermal": "./Sounds/Lift", "audio_Verometer": "./Sounds/Vario",
                               "paragliderScript": ".", "maxLiftSpeed": 3, "maxVerticalSpeed": 4})
    return {"comment": "Generated by tools/scenegen/sunvalley.py from test_glider.json; edit those, not this.",
            "object": obj}


# ---------------------------------------------------------------- the atmosphere: wind, thermals, clouds

WIND_LAYER = 13     # wind area, bubble spawners and bubbles
# The killers only ever act on holders and the spawners only on bubbles, so each pair of kinds has its
# own layers: a bubble in a killer or a holder in a spawner volume makes no pair, and no call that does
# nothing, each physics step.
KILLER_LAYER = 16   # the wind area's killer volumes
HOLDER_LAYER = 17   # the wind holders' own volumes
THERMAL_LAYER = 14  # thermal spawner volumes
PILOT_TRIGGER_LAYER = 15  # the pilot's thermal trigger ("MainPlayer"), the one thing the volumes meet
GROUND_ONLY = [8]   # the generator's ground layer: rays for the atmosphere see the ground, never a tree top
WIND_AREA_HALF = 260.0   # metres from the glider to the spawners (upwind) and the killers (downwind)
WIND_LANES = 3           # spawners across the wind
# The row ahead of the glider stands beyond the reach of its wind interaction, so a glider flying across
# the wind along a ridge never counts the young holders it makes behind the crest; the downwind killers
# stand beyond it.
GROUND_ROW_AHEAD = 200
KILLER_DOWNWIND = 330
CLOUD_BASE = 2500.0
THERMAL_REGION = 5000.0  # metres along the side of the square one thermal volume serves


def weather(c):
    # The shipped weather: a light southerly on the usual launch, thermals of 2.5-4.5 m/s with bubbles of
    # 50-150 m at full size, the cloud base 2,500 m over the floor. The climbs give a circling glider
    # 1.5-2.7 m/s net and a good day 20-30 minutes from low over the valley to cloud base.
    c.update({"windParticles": True, "thermal_VerticalVelocityMin": 2.5, "thermal_VerticalVelocityMax": 4.5,
              "thermal_WindSpeedRatio": 1, "cloudBaseHight": CLOUD_BASE, "thermalScale_Min": 50,
              "thermalScale_Max": 150, "thermalTimeToSpawn_Min": 30, "showThermalSpawners": False,
              "cloudTimeToSpawn_Min": 40, "cloudTimeToSpawn_Max": 120, "cloudSpawnDistance": 6000})


def wind_area():
    # The area follows the glider and turns with the wind. Its kinematic body carries the spawner and
    # killer volumes, so holders need no body of their own; the killers close the area on all four sides,
    # so a holder left behind whichever way the glider flies is removed when an edge passes over it.
    half = WIND_AREA_HALF
    ground = []
    # Rows upwind of the glider and ahead of it: one flying downwind outruns the holders from upwind, and
    # the row ahead fills the gap it leaves (holders streaming past keep that row's spawners blocked).
    for r, z in enumerate([-half + 60, GROUND_ROW_AHEAD]):
        for i in range(WIND_LANES):
            x = -half * 0.6 + 2 * half * 0.6 * i / (WIND_LANES - 1)  # bubbles clear of the side killers
            ground.append({"name": "Lane%d" % (r * WIND_LANES + i), "position": [round(x, 1), 0, z], "children": [
                {"name": "Spawner", "layer": WIND_LAYER, "components": [
                    {"type": "SphereCollider", "isTrigger": True, "radius": 45},
                    {"type": "WindBubbleSpawner", "windHolderTemplate": "windHolder",
                     "rayCastGround_Script": "../Ray", "hightOffSet": 25, "framesToCount": 10}]},
                # Above every summit, so its downward ray always finds the ground under the lane.
                {"name": "Ray", "position": [0, 4000, 0],
                 "components": [{"type": "RayCastGround", "mask": GROUND_ONLY}]},
            ]})
    children = [{"name": "Ground", "children": ground}, wind_aloft()]
    # Tall enough for holders made at any height a glider reaches, cloud base and beyond.
    walls = [("KillerDownwind", [0, 3000, KILLER_DOWNWIND], [2 * half + 400, 10000, 200]),
             ("KillerUpwind", [0, 3000, -half - 100], [2 * half + 400, 10000, 100]),
             ("KillerLeft", [-half - 100, 3000, 0], [200, 10000, 2 * half + 400]),
             ("KillerRight", [half + 100, 3000, 0], [200, 10000, 2 * half + 400])]
    for name, pos, size in walls:
        children.append({"name": name, "position": pos, "layer": KILLER_LAYER, "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": size}, {"type": "WindBubbleKiller"}]})
    return {"name": "WindArea", "layer": WIND_LAYER, "components": [
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False}, {"type": "WindArea"}],
        "children": children}


ALOFT_ROWS = [-200, 40]  # along the wind: upwind of the glider, and ahead of it for when it outruns the holders
ALOFT_LANES = [-90, 0, 90]    # across it


def wind_aloft():
    # The wind above the ground layer: straight holders made at the glider's height (WindAloft keeps the
    # spawners there), switched on once the glider is clear of the terrain-following holders, while the
    # ground layer rests far above the terrain. Spawners along the whole area fill whatever gap the
    # glider leaves, flying into the wind or with it; a holder passing by blocks the ones downwind of it.
    lanes = []
    for r, z in enumerate(ALOFT_ROWS):
        for i, x in enumerate(ALOFT_LANES):
            lanes.append({"name": "Spawner%d_%d" % (r, i), "position": [x, 0, z], "layer": WIND_LAYER, "components": [
                {"type": "SphereCollider", "isTrigger": True, "radius": 90},
                {"type": "WindBubbleSpawner", "windHolderTemplate": "windHolderAloft", "hightOffSet": 0,
                 "framesToCount": 10}]})
    return {"name": "Aloft", "components": [
        {"type": "WindAloft", "lanes": "./Lanes", "groundLanes": "../Ground", "heightOffset": 40,
         "minHeightAboveGround": 180, "maxHeightAboveGround_Ground": 450, "hysteresis": 15}],
        "children": [{"name": "Lanes", "active": False, "children": lanes}]}


def wind_bubble(index, position, alpha, emission_rate, max_particles):
    # One bubble of a wind holder with its particles; the two holder kinds differ only in where their
    # bubbles sit and how thick their particles are.
    return {"name": "Bubble%d" % index, "tag": "windBubble", "layer": WIND_LAYER, "position": position,
            "components": [
                {"type": "SphereCollider", "isTrigger": True, "radius": 12},
                {"type": "WindBubble", "windHolder": "..", "particles": "./Particles", "waitTime": 0.5,
                 "framesToCount": 8}],
            "children": [{"name": "Particles", "active": False, "components": [
                {"type": "ParticleSystem", "startSpeed": 5, "startColor": [1, 0.92, 0.02, alpha],
                 "startLifetime": 2.5, "startSize": 1.4, "emissionRate": emission_rate,
                 "maxParticles": max_particles, "shapeAngle": 4, "shapeRadius": 10, "softness": 0.5}]}]}


def wind_holder_aloft_template():
    # The straight kind: level wind at the height it was made. Two bubbles one above the other, so a
    # glider that climbed or sank while the holder came down the wind still has one near it.
    bubbles = [wind_bubble(i, [0, y, 0], alpha=0.6, emission_rate=1.5, max_particles=8)
               for i, y in enumerate([-70, 70])]
    return {"comment": "Generated by tools/scenegen/sunvalley.py; edit that, not this.",
            "object": {"name": "WindHolderAloft", "tag": "windHolder", "layer": HOLDER_LAYER, "components": [
                {"type": "SphereCollider", "isTrigger": True, "radius": 12}, {"type": "WindHolder"}],
                "children": bubbles}}


def wind_holder_template():
    # Terrain-following: it skims the ground, climbing the windward slopes and dropping behind the crests.
    # Its bubbles sit side by side on its pitch axis, where pitching moves none of them to and fro.
    bubbles = [wind_bubble(i, [x, 0, 0], alpha=0.75, emission_rate=2.5, max_particles=12)
               for i, x in enumerate([-45, 45])]
    return {"comment": "Generated by tools/scenegen/sunvalley.py; edit that, not this.",
            "object": {"name": "WindHolder", "tag": "windHolder", "layer": HOLDER_LAYER, "components": [
                {"type": "SphereCollider", "isTrigger": True, "radius": 12},
                {"type": "BelowGroundTest", "mask": GROUND_ONLY},
                {"type": "WindHolder2", "belowGroundTestScript": ".", "rotationSpeedUp": 1.2,
                 "rotationSpeedDown": 1.6}],
                "children": bubbles}}


def cloud_visual(puffs, extent, size):
    # A cumulus: a level grey base and a sunlit cauliflower top, a few soft billboards each.
    return [{"name": "Visual", "components": [
        {"type": "CloudPuffs", "puffCount": puffs, "extent": extent, "puffSize": size, "flatBase": True,
         "color": [1, 1, 1, 0.92], "shadeColor": [0.74, 0.77, 0.84, 0.92]}]},
        # Turns toward the pilot; the puffs face the camera themselves, so the shape keeps its level base.
        {"name": "Facing", "components": [{"type": "Cloud_FaceUser"}]}]


def thermal_holder_template():
    bubbles = []
    for i in range(1, 6):
        bubbles.append({"name": "Bubble%d" % i, "tag": "thermalBubble", "layer": THERMAL_LAYER, "components": [
            {"type": "thermalBubble", "thermalHolderScript": "..", "verticalVelocityMultiplier_Increase": 0.6,
             "verticalVelocityMultiplier_Decrease": 0.35, "particles": "./Particles", "sphereVisual": "./Sphere",
             "framesToCount": 10}],
            "children": [
                # In the bubble's own space, so the haze rises with it and spreads with its size.
                {"name": "Particles", "active": False, "euler": [-90, 0, 0], "components": [
                    {"type": "ParticleSystem", "simulationSpaceWorld": False, "startSpeed": 0.03,
                     "startColor": [0.95, 0.97, 1, 0.16], "startLifetime": 7, "startSize": 110, "emissionRate": 4,
                     "maxParticles": 30, "shapeAngle": 20, "shapeRadius": 0.7, "softness": 1.0}]},
                {"name": "Sphere", "active": False, "components": [
                    {"type": "MeshRenderer", "mesh": "sphere", "size": [2, 2, 2], "segments": 12,
                     "color": [1, 0.55, 0.15, 0.25], "castShadows": False}]}]})
    cloud = {"name": "CloudGrower", "components": [
        {"type": "CloudGrower", "thermalBubble": "../Bubble1", "cloud": "./Cloud", "growTimeMultiplier": 0.03,
         "shrinkTimeMultiplier": 0.004, "growSizeMin": 0.8, "growSizeMax": 1.5}],
        "children": [{"name": "Cloud", "children": cloud_visual(22, [220, 170, 220], 240)}]}
    return {"comment": "Generated by tools/scenegen/sunvalley.py; edit that, not this.",
            "object": {"name": "Thermal", "layer": THERMAL_LAYER, "components": [
                {"type": "ThermalHolder", "rayCastGround_Script": "./Ray", "cloudBaseObject": "./CloudBase",
                 "thermalBubble1": "./Bubble1", "thermalBubble2": "./Bubble2", "thermalBubble3": "./Bubble3",
                 "thermalBubble4": "./Bubble4", "thermalBubble5": "./Bubble5", "radiusOfThermal": 1}],
                "children": [{"name": "Ray", "position": [0, 1600, 0],
                              "components": [{"type": "RayCastGround", "mask": GROUND_ONLY}]},
                             {"name": "CloudBase"}] + bubbles + [cloud]}}


def thermal_volume_template():
    # One volume per region of the valley switches that region's spawners on while the pilot is within
    # a few kilometres of it; each spawner's own distance test (thermalSpawnDistance) then decides. A
    # sphere, as the pilot's trigger is one: sphere against sphere is the cheapest test there is.
    return {"comment": "Generated by tools/scenegen/sunvalley.py; edit that, not this.",
            "object": {"name": "ThermalVolume", "layer": THERMAL_LAYER, "components": [
                {"type": "SphereCollider", "isTrigger": True, "radius": THERMAL_REGION * 0.71 + 2500},
                {"type": "ThermalSpawnerController", "thermalSpawner": "./Spawners"}],
                "children": [{"name": "Spawners"}]}}


def thermal_spawner_template():
    return {"comment": "Generated by tools/scenegen/sunvalley.py; edit that, not this.",
            "object": {"name": "Spawner", "components": [
                {"type": "ThermalSpawner", "thermalHolderTemplate": "thermalHolder", "spawnerSphere": "./Marker"}],
                "children": [{"name": "Marker", "active": False, "position": [0, 15, 0], "components": [
                    {"type": "MeshRenderer", "mesh": "sphere", "size": [20, 20, 20], "segments": 10,
                     "color": [1, 0.3, 0.1, 0.6], "castShadows": False}]}]}}


def cloud_template():
    return {"comment": "Generated by tools/scenegen/sunvalley.py; edit that, not this.",
            "object": {"name": "FreeCloud", "components": [
                {"type": "Cloud", "cloud": "./Visual", "growTimeMultiplier": 0.008, "shrinkTimeMultiplier": 0.004,
                 "growSizeMin": 0.7, "growSizeMax": 1.4, "growSizeCurrent": 0.05}],
                "children": cloud_visual(18, [210, 140, 210], 230)}}


def atmosphere_objects():
    spawners = [{"name": "CloudSpawner_%d_%d" % (i, j), "position": [x, 0, z],
                 "components": [{"type": "CloudSpawner", "cloudTemplate": "cloud"}]}
                for i, x in enumerate([-3500, 0, 3500]) for j, z in enumerate([-3500, 0, 3500])]
    return [
        # The wind's volumes meet only each other (the bubbles the spawners, the holders the killers), and
        # the thermal volumes only the pilot's thermal trigger: no pair of big trigger volumes with the
        # ground, the trees, the glider or its rig.
        {"name": "PhysicsLayers", "components": [{"type": "PhysicsLayerSettings", "ignoreCollisions":
            ["%d-%d" % (WIND_LAYER, o) for o in (0, 8, 9, 11, 12, THERMAL_LAYER, PILOT_TRIGGER_LAYER)] +
            ["%d-%d" % (l, o) for l in (KILLER_LAYER, HOLDER_LAYER)
             for o in (0, 8, 9, 11, 12, WIND_LAYER, THERMAL_LAYER, PILOT_TRIGGER_LAYER, l)] +
            ["%d-%d" % (THERMAL_LAYER, o) for o in (0, 8, 9, 11, 12, THERMAL_LAYER)] +
            ["%d-%d" % (PILOT_TRIGGER_LAYER, o) for o in (0, 8, 9, 11, 12, PILOT_TRIGGER_LAYER)]}]},
        wind_area(),
        # Thermal spawners where the rules on the generated terrain put them (scenery/ThermalSites).
        {"name": "ThermalSpawners", "components": [
            {"type": "ThermalSitePlacer", "worldGenerator": "Valley", "thermalVolumeTemplate": "thermalVolume",
             "thermalSpawnerTemplate": "thermalSpawner", "regionSize": THERMAL_REGION, "minDistance": 800,
             "maxSites": 40}]},
        {"name": "CloudSpawners", "children": spawners},
    ]


def glider_atmosphere(para, rig):
    # The lift components on the glider; the control rig reads the wind from the interaction manager.
    para["components"] += [
        {"type": "WindInteraction", "interactionDistance": 185, "waitTime": 1, "velocity_Multiplier": 0.8,
         "paragliderScript": ".", "framesToCount": 10},
        {"type": "ThermalInteraction", "waitTime": 1, "velocity_Multiplier": 1.2, "paragliderScript": ".",
         "framesToCount": 10},
        {"type": "InteractionManager", "interactionStrength": 1, "velocity_Multiplier": 1.0,
         "windInteractionScript": ".", "thermalInteractionScript": ".", "paragliderScript": "."}]
    add_force = next(c for c in rig["components"] if c["type"] == "AddForce")
    add_force["windInteractionScript"] = "../Paraglider:InteractionManager"
    add_force["windInteractionStrength"] = 2
def child_path(obj, name, prefix="."):
    # Path from `obj` to its first descendant called `name`, so the camera manager finds the pilot's neck
    # wherever the pilot's body puts it.
    for c in obj.get("children", []):
        here = prefix + "/" + c["name"]
        if c["name"] == name:
            return here
        found = child_path(c, name, here)
        if found:
            return found
    return None


# The pilot's eyes in the glider's frame, inside the head (hidden in first person). The view looks a little
# up the risers: the lines rise at both sides and a pulled brake brings its hand into view.
EYES = [0, 1.0, -0.06]


def add_glider_cameras(para, flight_model="."):
    """The first-person camera rides with the pilot (free look on the desktop, the gyroscope on phones);
    the camera manager sits on the glider. The scene gives the manager its other cameras (overrides).
    `flight_model` is the Paraglider2 whose crash brings the crash view (None: the earlier model has none)."""
    para["children"].append({"name": "FirstPerson", "position": EYES, "euler": [-8, 0, 0], "components": [
        {"type": "Camera", "enabled": False, "fieldOfView": 80, "nearClipPlane": 0.05, "farClipPlane": 15000,
         "depth": 1},
        {"type": "LookAround", "rotationLerpTime": 0.05},
        {"type": "GyroController"}]})
    neck = child_path(para, "neck")
    assert neck, "the pilot has no neck"
    manager = {"type": "CameraManager", "camera_1stPerson": "./FirstPerson", "neck": neck}
    if flight_model:
        manager["paragliderScript"] = flight_model
    para["components"].append(manager)


# ---------------------------------------------------------------- the camera rigs

CHASE_OFFSET = [0, 9.5, -20]  # behind and above the pilot, in the chase rig's frame


def camera_rigs(g):
    """The chase, perspective, crash and slew cameras, and what the glider's camera manager is told of them.
    References into the earlier glider's template, which has no AddForce and no Paraglider2, are optional
    ("?"): there the chase view only recentres and the perspective viewpoints stand on the ground."""
    chase_view = "ChaseRig/Swing/Pan/ChaseCamera/View"
    target = g + "/CameraTarget"
    cam = {"type": "Camera", "enabled": False, "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 15000,
           "depth": 1}
    rigs = [
        # Follows the glider's position and heading; the swing turns it toward uneven brakes, the pan
        # buttons orbit it, and the camera looks at the point between pilot and wing.
        {"name": "ChaseRig", "components": [
            {"type": "CopyRotation", "positionToCopy": g, "hinge1": "Glider/HingeHolder/Hinge1"}],
         "children": [
             {"name": "Swing", "components": [
                 {"type": "CameraSmooth", "speedCamera": 30, "max_yRotation": 35, "time": 2,
                  "addForceScript": "Glider/HingeHolder?", "paraglider": g}],
              "children": [{"name": "Pan", "components": [
                  {"type": "CameraRotator", "rotationSpeed": 60, "cameraToRotate": chase_view}],
                  "children": [{"name": "ChaseCamera", "position": CHASE_OFFSET, "components": [
                      {"type": "LookAt", "targetObject": target}],
                      "children": [{"name": "View", "components": [dict(cam), {"type": "LookAround"}]}]}]}]},
             # The perspective viewpoints: the ground below a point ahead and to the side of the glider,
             # raised to the glider's own height above the ground, so it flies past the camera.
             {"name": "PerspectiveProbe", "position": [45, 400, 150], "components": [
                 {"type": "PerspectiveCamController", "perspectiveCam": "PerspectiveCamera",
                  "timeToSwitch_Min": 8, "timeToSwitch_Max": 14, "mask": [8], "camPositionDistance": 4000,
                  "paragliderScript": g + "?", "camPosition": "ChaseRig/PerspectiveFallback"}]},
             {"name": "PerspectiveFallback", "position": [30, 3, 90]}]},
        {"name": "PerspectiveCamera", "components": [dict(cam, fieldOfView=50),
                                                     {"type": "LookAt", "targetObject": target}]},
        # Put where the chase camera was at the moment of the crash, watching the glider come down.
        {"name": "CrashCamHolder", "children": [{"name": "CrashCamera", "components": [
            dict(cam), {"type": "LookAt", "targetObject": target}]}]},
        # Slew mode (Y): shown over whatever view is chosen, starting from it.
        {"name": "SlewCamera", "components": [
            dict(cam, depth=5), {"type": "SimpleCameraController"},
            {"type": "SlewCameraView", "slewCamera": "SlewCamera"}]},
    ]
    manager = {"camera_3rdPerson": chase_view, "camera_Perspective": "PerspectiveCamera",
               "camera_Crashed": "CrashCamHolder/CrashCamera", "camera_Intro": "IntroCamera",
               "introCam_Script": "IntroCamera", "crashCamHolder": "CrashCamHolder"}
    return rigs, manager

# ---------------------------------------------------------------- the earlier glider

# A classic two-tone design, so the earlier model is told apart at a glance.
EARLY_PAINT = ([0.98, 0.8, 0.1], [0.1, 0.1, 0.12], [0.1, 0.1, 0.12])


def early_canopy():
    main, accent, tips = EARLY_PAINT
    radius = WING_SPAN / math.radians(WING_ARC)
    cells = []
    for k in range(CELLS):
        centre = -WING_ARC / 2 + WING_ARC * (k + 0.5) / CELLS
        colour = accent if k % 3 == 1 else main
        if k in (0, CELLS - 1):
            colour = tips
        cells.append({"name": "Cell%d" % k, "euler": [0, 0, -centre], "children": [
            {"name": "Panel", "position": [0, radius, 0], "components": [
                {"type": "MeshRenderer", "mesh": "canopy", "size": [WING_SPAN / CELLS, 0.3, WING_CHORD],
                 "segments": 2, "arcDegrees": WING_ARC / CELLS, "color": colour + [1]}]}]})
    return {"name": "Canopy", "position": [0, -radius, 0], "children": cells}


def early_glider_template():
    """The earlier flight model (Paraglider) on its own glider: a rig of plain objects moved by ParagliderRig
    and read as offsets, the wing a rig body that a crash hands to the physics engine, two status texts.
    Object names match the main glider where the flight scene refers to them (Paraglider, CameraTarget,
    HingeHolder/Hinge1, HingeHolder/Rotation), so the scene takes either template."""
    visuals = glider_visuals()
    wing = next(c for c in visuals["children"] if c["name"] == "Wing")
    wing["children"] = [early_canopy()]
    # hing1: kinematic in flight; a crash turns its hinge about x and lets it fall over the pilot.
    wing["components"] = [
        {"type": "Rigidbody", "isKinematic": True, "mass": 6, "useGravity": True, "angularDrag": 0.5},
        {"type": "BoxCollider", "size": [8, 1.5, 2.6], "center": [0, -1, 0]},
        {"type": "HingeJoint", "connectedBody": "../..", "anchor": [0, -WING_HEIGHT, -0.4], "axis": [0, 0, 1]}]
    pilot = next(c for c in visuals["children"] if c["name"] == "Pilot")
    pilot.pop("components")  # a still pilot: the animation feeds on the main flight model
    visuals["components"] = [{"type": "HingeRotator", "hingJoint": "../../HingeHolder/Hinge1_Position"}]

    glider = {"name": "Paraglider", "tag": "mainPlayer", "layer": 11, "components": [
        {"type": "Rigidbody", "isKinematic": True, "mass": 90, "useGravity": False},
        {"type": "SphereCollider", "isTrigger": True, "radius": 1.2},
        {"type": "Paraglider",
         "comment": "Trim: the constant thrust (4) and the descent gain balance the linear drag near 10.7 m/s; "
                    "sink is the constant gravity with little from the slow-flight term above 8.5 m/s.",
         "speed": 10.6, "speed_Constant": 4, "speed_Constant_Current": 4,
         "speed_Constant_MultiplierIncrease": 1.5, "speed_Constant_MultiplierDecrease": 0.6,
         "speed_GlideSlope": 8.5, "maxSpeed": 20, "drag_Base": 0, "drag_Multiplier": -10,
         "speedBrake_Multiplier": 8, "gravity": -1.2, "gravity_Slow": -4,
         "yaw_Strength": 72, "pitch_Strength": 20, "pitch_BasedOnBank_Multiplier": 2,
         "verticalSpeed_BasedOnBank_Multiplier": 0.03, "speed_BasedOnAltChange_Multiplier": -2.5,
         "landing_Multiplier": 3, "hightAdjustMultiplier": 1, "heightOfRayCastObject": 1.2, "framesToCount": 10,
         "hing1": "./Visuals/Wing", "Hinge1_Position": "../HingeHolder/Hinge1_Position",
         "hinge1_b": "../HingeHolder/Hinge1_Position", "Hinge2_Position": "../HingeHolder/Hinge2_Position",
         "centerPoint": "../HingeHolder/CenterPoint", "rayCastGroundScript": "./RayCast",
         "text_Crashed": "../StatusTexts/TextCrashed", "text_landed": "../StatusTexts/TextLanded"}],
        "children": [
            {"name": "RayCast", "components": [{"type": "RayCastGround", "mask": [0, 8]}]},
            visuals,
            {"name": "CameraTarget", "position": [0, 3.5, 0]},
            {"name": "ThermalTrigger", "tag": "MainPlayer", "layer": 11,
             "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 1.0}]}]}
    rig_point = lambda name: {"name": name, "position": [0, -1, 0]}
    rig = {"name": "HingeHolder", "components": [
        {"type": "HingeHolder_Position", "paraglider": "../Paraglider"},
        {"type": "ParagliderRig", "paragliderScript": "../Paraglider:Paraglider", "centerPoint": "./CenterPoint",
         "hinge1_Position": "./Hinge1_Position", "hinge1_b": "./Hinge1_Position",
         "hinge2_Position": "./Hinge2_Position", "startHeading": "./Rotation",
         "comment": "Half of one brake swings the rig 0.5 m aside: a 360 in about 10 s; weight shift alone a "
                    "slow flat turn. Full brakes hold the nose 2.4 degrees up (slower, and no climb from the pitch), the bar 4 down.",
         "sideways_Brake": 1.0, "sideways_WeightShift": 0.17, "forward_Brakes": 0.12, "back_Accelerator": 0.2,
         "pitchHold": 0.05, "bank_PerMetre": 40, "responseTime": 0.5}],
        "children": [rig_point("CenterPoint"), rig_point("Hinge1_Position"), rig_point("Hinge2_Position"),
                     rig_point("Hinge1"), {"name": "Rotation"}]}
    add_glider_cameras(glider, flight_model=None)
    texts = {"name": "StatusTexts", "components": [{"type": "Canvas", "sortOrder": 4}], "children": [
        label("TextCrashed", (0.5, 0.5), (0, 120), (600, 60), "Crashed!", "MiddleCenter", 44, (1, 0.25, 0.2, 1)),
        label("TextLanded", (0.5, 0.5), (0, 120), (600, 60), "Landed!", "MiddleCenter", 44, (0.3, 1, 0.35, 1))]}
    obj = {"name": "ParagliderHolder", "tag": "mainPlayerHolder", "children": [glider, rig, texts]}
    return {"comment": "Generated by tools/scenegen/sunvalley.py (the earlier flight model); edit that, not this.",
            "object": obj}


# ---------------------------------------------------------------- points of interest

# Ground heights from `zephlan-worldgen --at X Z` (seed 1); each marker floats above its point.
MARKERS = [  # (name, ground point, height above it, colour)
    ("Launch", (600.0, 494.3, 2150.0), 28, [0.2, 0.85, 0.3, 1]),
    ("LandingField", (600.0, 0.0, -1200.0), 35, [1.0, 0.6, 0.1, 1]),
    ("Summit", (-2406.0, 1043.5, -750.0), 45, [0.95, 0.95, 1.0, 1]),
    ("EastPeak", (3600.0, 723.5, 3300.0), 40, [0.7, 0.35, 0.95, 1]),
    ("WestSpur", (-1300.0, 349.1, -300.0), 35, [0.25, 0.6, 1.0, 1]),
]


def marker(name, ground, above, colour):
    # A map pin of about one metre, turned to the glider and scaled with distance by the marker logic:
    # scale_Max 22 at 1 km keeps it about 2.5% of the screen height at any distance.
    x, y, z = ground
    return {"name": name, "position": [x, y + above, z], "components": [
        {"type": "POI", "scale_Min": 1, "scale_Max": 22, "distance_Max": 1000}], "children": [
        {"name": "Head", "position": [0, 0.35, 0], "components": [
            {"type": "MeshRenderer", "mesh": "sphere", "size": [0.7, 0.7, 0.7], "segments": 10, "color": colour,
             "castShadows": False}]},
        {"name": "Point", "position": [0, -0.2, 0], "euler": [180, 0, 0], "components": [
            {"type": "MeshRenderer", "mesh": "cone", "size": [0.45, 0.6, 0.45], "segments": 8, "color": colour,
             "castShadows": False}]},
        {"name": "Ring", "position": [0, 0.35, -0.05], "euler": [90, 0, 0], "components": [
            {"type": "MeshRenderer", "mesh": "cylinder", "size": [0.95, 0.05, 0.95], "segments": 14,
             "color": [1, 1, 1, 0.9], "castShadows": False}]}]}


def markers():
    return {"name": "Markers", "children": [marker(*m) for m in MARKERS]}


# ---------------------------------------------------------------- the scene


def scene():
    lx, ly, lz = LAUNCH
    start = [lx, ly + START_HEIGHT, lz]
    g = "Glider/Paraglider"
    rigs, manager = camera_rigs(g)
    objects = [
        hub(),
        # The flight record: one post to the statistics server each time the glider comes down.
        {"name": "SessionStats", "components": [{"type": "Upload_SessionStats"}]},
        flight_ui(), intro_ui(), menu_ui(),
        {"name": "Sun", "euler": [42, 35, 0], "components": [
            {"type": "Light", "color": [1, 0.96, 0.88], "intensity": 1.1, "shadows": True}]},
        {"name": "Environment", "components": [
            {"type": "RenderSettings", "skyColorTop": [0.22, 0.45, 0.85], "skyColorHorizon": [0.72, 0.82, 0.95],
             # A summer haze rather than a fog wall: clear near, thickening far out, over painted ranges.
             "fog": True, "fogColor": [0.72, 0.8, 0.9], "fogStart": 600, "fogEnd": 12000, "fogCurve": 1,
             "horizonNearHeight": 1500, "horizonNearDistance": 16000, "horizonFarHeight": 2100,
             "horizonFarDistance": 34000, "horizonColor": [0.46, 0.54, 0.66],
             "ambientColor": [0.55, 0.6, 0.7], "ambientIntensity": 0.55}]},
        {"name": "Valley", "components": [{"type": "WorldGenerator", "seed": 1, "tileSwitches": True,
                                           "treeGrowers": True, "treeDistanceToRender": 2800,
                                           "treeDistanceToStopGrowing": 1800}]},
        markers(),
    ] + atmosphere_objects() + [
        # The flight model flies along the rig's heading; the holder itself stays unrotated.
        {"template": "glider", "name": "Glider", "position": start,
         "overrides": {"HingeHolder/Rotation": {"euler": [0, LAUNCH_HEADING, 0]},
                       "Paraglider": {"CameraManager": manager}}},
        {"name": "IntroCamera", "position": [lx + 260, ly + 160, lz - 420], "euler": [10, -30, 0], "components": [
            {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 15000, "depth": 2},
            {"type": "IntroCam", "targetObject": g, "camSpeed": 90, "distanceToDeactivate": 14}]},
    ] + rigs
    return {"scene": "Map_SunValley",
            "comment": "Generated by tools/scenegen/sunvalley.py; edit that, not this.",
            "objects": objects}


def write(path, data):
    with open(os.path.join(ROOT, path), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write("assets/templates/glider.json", glider_template())
    write("assets/templates/windHolder.json", wind_holder_template())
    write("assets/templates/windHolderAloft.json", wind_holder_aloft_template())
    write("assets/templates/thermalHolder.json", thermal_holder_template())
    write("assets/templates/thermalSpawner.json", thermal_spawner_template())
    write("assets/templates/thermalVolume.json", thermal_volume_template())
    write("assets/templates/cloud.json", cloud_template())
    write("assets/templates/glider_early.json", early_glider_template())
    write("assets/scenes/Map_SunValley.json", scene())
    print("wrote assets/templates/{glider,glider_early,windHolder,windHolderAloft,thermalHolder,thermalSpawner,thermalVolume,cloud}.json"
          " and assets/scenes/Map_SunValley.json")
