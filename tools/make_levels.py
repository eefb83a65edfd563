#!/usr/bin/env python3
"""Writes the level scenes and the level car from compact descriptions.

    python3 tools/make_levels.py            # all outputs
    python3 tools/make_levels.py --no-sprites

Outputs (all generated, do not edit by hand):
    assets/scenes/BeginnerLevels.json, Stunt.json, EndLess.json
    assets/prefabs/LevelCar0.json        (built on assets/prefabs/TestCar.json)
    assets/materials/Level*.json
    assets/sprites/level/*.png          (tools/level_sprites.py)

Every pack shares one layout (`level_scene`): the HUD canvas (children 7, 8 and 10 are the
level-complete dialog, the game-over dialog and the upgrade notice), the driver controls, the clock,
the loader, the camera and the sky. A pack adds its tracks: each level is one object under "Levels"
holding a Road (a path of control points) and the pieces placed along it with RoadAnchor.

Tracks are written as turtle paths: `straight`, `turn` and `hill` steps from the start pad, with
marks for the pieces. Allowances in MinList/SecList come from `time` (autopilot seconds) x the pack
factor; levels whose time was not measured yet are marked "est" in ALLOWANCES below.
"""
import copy
import json
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CAR_HEIGHT = 0.62  # m, the car root above the deck when it rests on its wheels


# --------------------------------------------------------------------------------------------------
# Scene objects

class Ids:
    def __init__(self):
        self.n = 0

    def __call__(self):
        self.n += 1
        return self.n


ID = Ids()


def ref(x):
    if x is None:
        return None
    return {"ref": x["id"] if isinstance(x, dict) else x}


def obj(name, transform=None, components=None, children=None, tag=None, active=True, oid=None):
    o = {"id": oid if oid is not None else ID(), "name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if transform:
        o["transform"] = transform
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def comp(type_, **fields):
    c = {"type": type_, "id": ID()}
    c.update(fields)
    return c


def tr(pos=(0, 0, 0), rot=(0, 0, 0), scale=None):
    t = {"position": [round(v, 3) for v in pos], "rotation": [round(v, 3) for v in rot]}
    if scale:
        t["scale"] = [round(v, 3) for v in scale]
    return t


# --------------------------------------------------------------------------------------------------
# UI helpers (UI units of the 1280x720 reference canvas, matched by height)

def rt(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=None, stretch=False, scale=None):
    if stretch:
        t = {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0],
             "anchoredPosition": [0, 0]}
    else:
        t = {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
             "pivot": list(pivot if pivot else (0.5, 0.5)), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if scale:
        t["scale"] = list(scale)
    return t


BOLD = "fonts/DejaVuSans-Bold.ttf"
MENU_AWAY = 2000  # UI units above the screen: where the pause menu waits
WHITE = [1, 1, 1, 1]
GOLD = [1, 0.82, 0.25, 1]
PANEL = [0.08, 0.1, 0.14, 0.94]
DIM = [0, 0, 0, 0.62]


def text(s, size=28, align="MiddleCenter", color=WHITE, bold=True, **kw):
    c = comp("Text", text=s, fontSize=size, alignment=align, color=color, raycastTarget=False,
             horizontalOverflow=kw.pop("overflow", "Overflow"), verticalOverflow="Overflow")
    if bold:
        c["font"] = BOLD
    c.update(kw)
    return c


def image(color=WHITE, sprite=None, raycast=True, **kw):
    c = comp("Image", color=color, raycastTarget=raycast)
    if sprite:
        c["sprite"] = "sprites/level/" + sprite
    c.update(kw)
    return c


def call(target, method, arg=None):
    return {"target": ref(target), "method": method, "arg": arg}


def button(name, label, pos, size, color, calls, anchor=(0.5, 0.5), font=28):
    return obj(name, rt(pos, size, anchor), [image(color), comp("Button", onClick=calls)],
               [obj("Label", rt(stretch=True), [text(label, font)])])


def pointer(down_calls, up_calls):
    return comp("EventTrigger", triggers=[{"eventID": "PointerDown", "calls": down_calls},
                                          {"eventID": "PointerUp", "calls": up_calls}])


def dialog(name, header_color, children_of_panel, active=False, panel_size=(720, 470)):
    """A full-screen dim layer (blocks what is under it) with a centred panel as its first child."""
    panel = obj("Panel", rt((0, 0), panel_size), [image(PANEL)], children_of_panel)
    return obj(name, rt(stretch=True), [image(DIM)], [panel], active=active)


def header(color, h=92, w=720, panel_h=470):
    return obj("Header", rt((0, (panel_h - h) / 2), (w, h)), [image(color, raycast=False)])


def row(name, label, y, value_color=WHITE):
    """A label / value row; child 0 is the value text (found by position)."""
    return obj(name, rt((0, y), (520, 58)), None, [
        obj("Value", rt((130, 0), (260, 58)), [text("", 36, "MiddleRight", value_color)]),
        obj("Label", rt((-130, 0), (260, 58)), [text(label, 26, "MiddleLeft", [0.75, 0.8, 0.88, 1])]),
    ])


def button_row(y, buttons, width=160, gap=14, height=66):
    n = len(buttons)
    total = n * width + (n - 1) * gap
    kids = []
    for i, (label, color, calls) in enumerate(buttons):
        x = -total / 2 + width / 2 + i * (width + gap)
        kids.append(button(label.replace(" ", ""), label, (x, 0), (width, height), color, calls, font=24))
    return obj("Buttons", rt((0, y), (total, height)), None, kids)


GREEN = [0.2, 0.68, 0.32, 1]
BLUE = [0.18, 0.45, 0.82, 1]
RED = [0.8, 0.2, 0.18, 1]
ORANGE = [0.95, 0.55, 0.12, 1]
GREY = [0.34, 0.38, 0.45, 1]


# --------------------------------------------------------------------------------------------------
# The shared level-scene layout

def level_scene(scene_name, levels, look, allowances, vehicle_loader, checkpoints=(), extra_roots=()):
    """levels: level root objects (children of "Levels"); allowances: [(m, s)] by LevelID."""
    controls_obj = {"id": ID()}  # InputSystem + PauseMen
    success_obj = {"id": ID()}
    loader_obj = {"id": ID()}
    ctl = controls_obj["id"]

    # ---- HUD -------------------------------------------------------------------------------------
    clock = obj("ClockPanel", rt((0, -14), (230, 72), (0.5, 1), (0.5, 1)), [image([0, 0, 0, 0.5], raycast=False)],
                [obj("TimeDownTXT", rt(stretch=True), [text("00:00", 48)])])
    lives = obj("LifePanel", rt((16, -14), (150, 58), (0, 1), (0, 1)), [image([0, 0, 0, 0.5], raycast=False)], [
        obj("Heart", rt((30, 0), (38, 38), (0, 0.5)), [image([0.95, 0.22, 0.25, 1], "heart.png", False)]),
        obj("LifeTxt", rt((100, 0), (90, 58), (0, 0.5)), [text("x2", 34, "MiddleLeft")])])
    boosts = obj("BoostPanel", rt((16, -80), (150, 58), (0, 1), (0, 1)), [image([0, 0, 0, 0.5], raycast=False)], [
        obj("Bolt", rt((30, 0), (38, 38), (0, 0.5)), [image(ORANGE, "bolt.png", False)]),
        obj("BoostCount", rt((100, 0), (90, 58), (0, 0.5)), [text("X 4", 34, "MiddleLeft")], tag="BoosterText")])

    # ---- on-screen driving controls (positions under the panel's centre; the control layout of
    # InputSystem moves the wheel, arrows, pedals and gear by the stored "ControlType") -----------
    wheel_img = obj("Wheel", rt((0, 0), (230, 230)), [image([1, 1, 1, 0.88], "wheel.png")])
    swheel = obj("SWheel", rt((-278.5, -121.5), (230, 230)), None, [wheel_img])
    swheel["components"] = [comp("SteeringWheel", UI_Element=ref(wheel_img), maximumSteeringAngle=120,
                                 wheelReleasedSpeed=200)]
    steering_wheel_comp = swheel["components"][0]
    arrows = obj("ArrowKeys", rt((-29, -34), (400, 160)), None, [
        obj("LeftArrow", rt((-300, -95), (124, 124)), [
            image([1, 1, 1, 0.92], "arrow_left.png"),
            pointer([call(ctl, "InputSystem.Steer", False)], [call(ctl, "InputSystem.SteerRelease")])]),
        obj("RightArrow", rt((-160, -95), (124, 124)), [
            image([1, 1, 1, 0.92], "arrow_right.png"),
            pointer([call(ctl, "InputSystem.Steer", True)], [call(ctl, "InputSystem.SteerRelease")])]),
    ], active=False)
    acc = obj("Accelerator", rt((333, -158), (112, 168)), [
        image([0.35, 0.85, 0.4, 0.95], "pedal.png"),
        pointer([call(ctl, "InputSystem.Throttle")], [call(ctl, "InputSystem.ThrottleRelease")])],
        [obj("Label", rt((0, -58), (112, 30)), [text("GAS", 22, color=[0.05, 0.2, 0.07, 1])])])
    brk = obj("BrakePedal", rt((191, -184), (100, 130)), [
        image([0.92, 0.32, 0.28, 0.95], "pedal.png"),
        pointer([call(ctl, "InputSystem.Brake", True)], [call(ctl, "InputSystem.Brake", False)])],
        [obj("Label", rt((0, -42), (100, 30)), [text("BRAKE", 18, color=[0.25, 0.03, 0.02, 1])])])
    gear_img = image([1, 1, 1, 0.95], "gear_drive.png")
    gear = obj("Gear", rt((347, 45), (86, 86)), [
        gear_img, comp("Button", onClick=[call(ctl, "InputSystem.ToggleReversing")])],
        [obj("Label", rt((0, -58), (120, 26)), [text("GEAR", 18)])])
    boost_btn = obj("Boost", rt((0, -232), (124, 124)), [
        image([0.98, 0.55, 0.12, 0.95], "circle.png"),
        pointer([call(ctl, "InputSystem.boost", True)], [call(ctl, "InputSystem.boost", False)])],
        [obj("Bolt", rt((0, 12), (46, 46)), [image(WHITE, "bolt.png", False)]),
         obj("Label", rt((0, -30), (120, 30)), [text("BOOST", 20)])])
    mobile = obj("MobileControls", rt(stretch=True), None, [swheel, arrows, acc, brk, gear, boost_btn])

    # ---- end-less reward popup, last-seconds warning --------------------------------------------
    popup = obj("SavePointCoinTXT", rt((0, 150), (520, 90)), [
        text("", 58, color=GOLD),
        comp("Animator", enabled=False, states=[{"name": "PoinsAnimation", "length": 1.6, "tracks": [
            {"path": "", "property": "AnchoredPosition", "keys": [[0, 0, 120], [1.6, 0, 230]]},
            {"path": "", "property": "Alpha", "keys": [[0, 1], [1.0, 1], [1.6, 0]]}]}])])
    counter = obj("TimeDownCounter", rt((0, 70), (170, 170)), None, [
        obj("Back", rt(stretch=True), [image([0.85, 0.1, 0.1, 0.85], "circle.png", False)]),
        obj("Count", rt(stretch=True), [text("5", 100)])], active=False)

    # ---- pause button and menu -------------------------------------------------------------------
    icon = obj("Icon", rt((-52, -50), (72, 72), (1, 1)), [image([0.1, 0.12, 0.16, 0.8], "circle.png")],
               [obj("Glyph", rt((0, 0), (40, 40)), [image(WHITE, "pause.png", False)])])
    # The menu waits above the screen (nothing there takes the pointer) and drops in when opened.
    menu_rt = rt(stretch=True)
    menu_rt["anchoredPosition"] = [0, MENU_AWAY]
    menu = obj("Menu", menu_rt, [image([0, 0, 0, 0.55], raycast=False)], [
        obj("MenuPanel", rt((0, 0), (460, 400)), [image(PANEL)], [
            obj("Title", rt((0, 140), (460, 70)), [text("PAUSED", 48)]),
            button("Resume", "Resume", (0, 45), (300, 70), GREEN, [call(ctl, "PauseMen.Pause")]),
            button("Retry", "Retry (-1 life)", (0, -40), (300, 70), ORANGE, [call(ctl, "PauseMen.Retry")]),
            button("Home", "Garage", (0, -125), (300, 70), GREY, [call(loader_obj, "LevelLoader.BackToHome")]),
        ])])
    pause_anim = comp("Animator", states=[
        {"name": "PauseExpandAnim", "length": 0.5, "tracks": [
            {"path": "Menu", "property": "AnchoredPosition", "keys": [[0, 0, 720], [0.35, 0, -18], [0.5, 0, 0]]},
            {"path": "Menu", "property": "Alpha", "keys": [[0, 0], [0.35, 0.55]]},
            {"path": "Icon", "property": "Rotation", "keys": [[0, 0, 0, 0], [0.5, 0, 0, -90]]}]},
        {"name": "PauseExpandAnimRev", "length": 0.3, "tracks": [
            {"path": "Menu", "property": "AnchoredPosition", "keys": [[0, 0, 0], [0.25, 0, 720], [0.3, 0, MENU_AWAY]]},
            {"path": "Icon", "property": "Rotation", "keys": [[0, 0, 0, -90], [0.3, 0, 0, 0]]}]}])
    pause = obj("PauseButton", rt(stretch=True), [
        comp("Button", onClick=[call(ctl, "PauseMen.Pause")]), pause_anim], [icon, menu])
    pause["components"][0]["targetGraphic"] = ref(icon)

    # ---- 7: level complete ----------------------------------------------------------------------
    result_panel = obj("ResultPanel", rt(stretch=True), None, [
        header(GREEN),
        obj("StarLeft", rt((-290, 189), (54, 54)), [image(GOLD, "star.png", False)]),
        obj("StarRight", rt((290, 189), (54, 54)), [image(GOLD, "star.png", False)]),
        obj("Coin", rt((-225, 80), (34, 34)), [image(GOLD, "circle.png", False)]),
        obj("Divider", rt((0, 130), (620, 3)), [image([1, 1, 1, 0.15], raycast=False)]),
        obj("Ribbon", rt((0, 139), (720, 6)), [image([0.12, 0.5, 0.24, 1], raycast=False)]),
        obj("Title", rt((0, 189), (540, 80)), [text("", 34)]),
    ], active=False)
    plain_panel = obj("PlainPanel", rt(stretch=True), None, [
        header(BLUE), obj("Title", rt((0, 189), (620, 80)), [text("Track Complete", 36)])])
    complete = dialog("LevelCompleteDialog", GREEN, [
        row("Reward", "REWARD", 80, GOLD),
        row("RunTime", "TIME", 20),
        row("BestTime", "BEST TIME", -40),
        button_row(-160, [("Next", GREEN, [call(success_obj, "Success.Continue")]),
                          ("Retry", ORANGE, [call(success_obj, "Success.Retry")]),
                          ("Upgrade", BLUE, [call(success_obj, "Success.Exit", 1)]),
                          ("Garage", GREY, [call(success_obj, "Success.Exit", 0)])]),
        result_panel, plain_panel])

    # ---- 8: game over ---------------------------------------------------------------------------
    gameover = dialog("GameOverDialog", RED, [
        header(RED),
        obj("Message", rt((0, 70), (620, 60)), [text("No lives left on this level", 26, bold=False)]),
        obj("Coins", rt((0, 0), (520, 58)), None, [
            obj("Value", rt((130, 0), (260, 58)), [text("", 36, "MiddleRight", GOLD)]),
            obj("Label", rt((-130, 0), (260, 58)), [text("COINS", 26, "MiddleLeft", [0.75, 0.8, 0.88, 1])])]),
        obj("Title", rt((0, 189), (620, 80)), [text("Game Over", 40)]),
        button_row(-160, [("Retry", ORANGE, [call(success_obj, "Success.Retry")]),
                          ("Upgrade", BLUE, [call(success_obj, "Success.Exit", 1)]),
                          ("Garage", GREY, [call(success_obj, "Success.Exit", 0)])], width=190)])

    # ---- 9: the need-upgrade notice of the driver controls; 10: the upgrade notice ---------------
    need_upgrade = {"id": ID()}
    need = dialog("NeedUpgradeNotice", BLUE, [
        header(BLUE, panel_h=360, w=640),
        obj("Title", rt((0, 134), (600, 80)), [text("Harder Levels Ahead", 34)]),
        obj("Message", rt((0, 30), (560, 110)), [
            text("Upgrade your car's engine, speed and brakes in the garage for a better chance.", 26,
                 bold=False, overflow="Wrap")]),
        button_row(-110, [("Drive", GREEN, [call(need_upgrade, "GameObject.SetActive", False)]),
                          ("Upgrade", BLUE, [call(success_obj, "Success.Exit", 1)])], width=200)],
        panel_size=(640, 360))
    need["id"] = need_upgrade["id"]
    notice = dialog("UpgradeNotice", BLUE, [
        header(BLUE, panel_h=360, w=640),
        obj("Title", rt((0, 134), (600, 80)), [text("Upgrade Needed", 34)]),
        obj("Message", rt((0, 30), (560, 110)), [text("", 28, bold=False, overflow="Wrap")]),
        button_row(-110, [("Upgrade", BLUE, [call(success_obj, "Success.Exit", 1)]),
                          ("Garage", GREY, [call(success_obj, "Success.Exit", 0)])], width=200)],
        panel_size=(640, 360))

    loading_txt = obj("LoadingTXT", rt((0, 36), (500, 44), (0.5, 0), (0.5, 0)), [text("", 30)])

    # ---- loading screen of LevelLoader: first child's second child holds the two spinners --------
    loading = obj("LoadingScreen", rt(stretch=True), None, [
        obj("Panel", rt(stretch=True), [image([0.05, 0.07, 0.1, 1])], [
            obj("Caption", rt((0, -110), (600, 60)), [text("Loading...", 38)]),
            obj("Spinners", rt((0, 20), (160, 160)), None, [
                obj("SpinnerOuter", rt((0, 0), (150, 150)), [image(WHITE, "spinner.png", False)]),
                obj("SpinnerInner", rt((0, 0), (92, 92)), [image(ORANGE, "spinner.png", False)])])])],
        active=False)

    canvas_children = [clock, lives, boosts, mobile, popup, counter, pause,  # 0..6
                       complete, gameover, need, notice,                        # 7..10
                       loading_txt, loading]                                    # 11, 12
    canvas = obj("Canvas", {"type": "RectTransform"},
                 [comp("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=1)], canvas_children)

    # ---- sounds, loader, clock, controls, result buttons ----------------------------------------
    music = comp("AudioSource", clip="sounds/level_music.wav", loop=True, playOnAwake=False, volume=0.5)
    acce = comp("AudioSource", clip="sounds/acceleration.wav", playOnAwake=False)
    start = comp("AudioSource", clip="sounds/engine_start.wav", playOnAwake=False)
    engine = comp("AudioSource", clip="sounds/engine_loop.wav", loop=True, playOnAwake=False, volume=0.5)
    click = comp("AudioSource", clip="sounds/button_click.wav", playOnAwake=False)
    sounds = obj("LevelSounds", None, [music, acce, start, engine, click])

    level_root = obj("Levels", None, None, levels)
    loader = obj("LevelLoader", None, [comp(
        "LevelLoader", Levels=[ref(l) for l in levels] + [ref(levels[-1])] * max(0, len(allowances) - len(levels)),
        backgroundSound=ref(music), garageName="Garage", LoadingCanvas=ref(loading),
        failDialog=ref(gameover), successDialog=ref(complete))], oid=loader_obj["id"])
    timedown = obj("TimeDown", None, [comp("TimeDown", MinList=[a[0] for a in allowances],
                                           SecList=[a[1] for a in allowances],
                                           _text=ref(clock["children"][0]), TimeDownCounter=ref(counter))])
    controls = obj("DriverControls", None, [
        comp("InputSystem", controllType="Mobile", reverseImage=ref(gear_img["id"]),
             reverseOffSprite="sprites/level/gear_drive.png", reverseOnSprite="sprites/level/gear_reverse.png",
             steeringWheel=ref(steering_wheel_comp["id"]), sWheel=ref(swheel), arrowKeys=ref(arrows),
             acceSound=ref(acce), startSound=ref(start), continueSound=ref(engine),
             needUpgradeDialog=ref(need), btnClick=ref(click), gearObject=ref(gear), accObject=ref(acc),
             brkObject=ref(brk)),
        comp("PauseMen", mobileControlls=ref(mobile), btnPause=ref(pause), fadeTime=3)], oid=ctl)
    success = obj("ResultButtons", None, [comp("Success", LoadingTXT=ref(loading_txt), garageName="Garage")],
                  oid=success_obj["id"])

    camera = obj("Main Camera", tr((0, 24, -10), (14, 0, 0)), [
        comp("Camera", fieldOfView=60, nearClipPlane=0.3, farClipPlane=1600),
        comp("SmoothFollow", distance=9, height=3.6, heightDamping=2.5, rotationDamping=3,
             offset=[0, 1.0, 0], minFov=60, maxFov=74)], tag="MainCamera")
    sun = obj("Sun", tr(rot=look["sun"]), [comp("Light", lightType="Directional", color=look["sunColor"],
                                                  intensity=look.get("sunIntensity", 1.1))])
    sky = obj("Sky", None, [comp("RenderSettings", skyColor=look["sky"], ambientLight=look["ambient"], fog=True,
                                 fogColor=look["fog"], fogStartDistance=look.get("fogStart", 160),
                                 fogEndDistance=look.get("fogEnd", 900))])
    world = obj("World", None, None, look.get("world", []))

    objects = [camera, sun, sky, world, canvas, sounds, level_root, loader, vehicle_loader, timedown,
               controls, success]
    if checkpoints:
        objects.append(obj("CheckPoints", None, None, list(checkpoints)))
    objects.extend(extra_roots)
    return {"objects": objects}


def vehicle_loader_obj(pos, heading, checkpoints=()):
    return obj("VehicleLoader", tr((pos[0], pos[1] + CAR_HEIGHT, pos[2]), (0, heading, 0)), [
        comp("VehicleLoader", Vehicle=["prefabs/LevelCar0.json"], CheckPoint=[ref(c) for c in checkpoints])])


# --------------------------------------------------------------------------------------------------
# Tracks: a turtle walks from the start pad and drops road points; pieces are placed by distance.

class Track:
    def __init__(self, start=(0.0, 20.0, -12.0), heading=0.0, width=14.0, stretch=1.0):
        """`stretch` lengthens every straight and hill run (not the bends): the knob that sets a
        level's autopilot time."""
        self.k = stretch
        self.x, self.y, self.z = start
        self.h = heading  # degrees, + turns right (clockwise from above)
        self.d = 0.0
        self.width = width
        self.bank = 0.0
        self.rails = True
        self.points = [self._pt()]
        self.pieces = []

    def _pt(self, gap=False):
        p = {"position": [round(self.x, 2), round(self.y, 2), round(self.z, 2)], "width": self.width}
        if self.bank:
            p["bank"] = round(self.bank, 1)
        if not self.rails:
            p["rails"] = False
        if gap:
            p["gap"] = True
        return p

    def _advance(self, ds, dh=0.0, dy=0.0):
        hr = math.radians(self.h + dh / 2)
        self.x += ds * math.sin(hr)
        self.z += ds * math.cos(hr)
        self.y += dy
        self.h += dh
        self.d += ds

    def straight(self, length, rise=0.0, step=20.0):
        """Straight on; `rise` m climbed (eased, so the slope starts and ends flat)."""
        length *= self.k
        n = max(1, int(math.ceil(length / step)))
        y0 = self.y
        for i in range(1, n + 1):
            t = i / n
            target = y0 + rise * (0.5 - 0.5 * math.cos(math.pi * t))
            self._advance(length / n, 0, target - self.y)
            self.bank = 0.0
            self.points.append(self._pt())
        return self

    def turn(self, angle, radius, rise=0.0, bank=None, step=10.0, reset=False):
        """A curve of `angle` degrees (+ right) on `radius` m; banked into the bend. With `reset`, a
        reset volume along the outer rail at the middle of the bend (where a car ends on its side)."""
        length = abs(math.radians(angle)) * radius
        if reset:
            self.reset(self.d + length / 2, across=(-1 if angle > 0 else 1) * (self.width / 2 - 1.25),
                       length=min(14.0, length / 2))
        n = max(2, int(math.ceil(length / step)))
        if bank is None:
            bank = max(-12.0, min(12.0, 320.0 / radius)) * (1 if angle > 0 else -1)
        y0 = self.y
        for i in range(1, n + 1):
            t = i / n
            target = y0 + rise * (0.5 - 0.5 * math.cos(math.pi * t))
            self._advance(length / n, angle / n, target - self.y)
            self.bank = bank * math.sin(math.pi * t)
            self.points.append(self._pt())
        self.bank = 0.0
        return self

    def rolling(self, length, height, count):
        """`count` humps of `height` m over `length` m. A hump crest throws the car when
        v^2 x curvature > g: at 50 m/s keep each hump >= 140 m long for 3.5 m of height."""
        length *= self.k
        n = count * 8
        y0 = self.y
        for i in range(1, n + 1):
            t = i / n
            target = y0 + height * math.sin(math.pi * count * t) ** 2
            self._advance(length / n, 0, target - self.y)
            self.points.append(self._pt())
        return self

    def hump(self, length=44.0, height=1.1):
        """A small kicker built into the deck: a short smooth hump whose crest lifts a fast car into
        a short hop (no step for the suspension to hit). Marked by yellow boards at the sides."""
        n = 11
        y0 = self.y
        self.pieces.append(("boards", self.d + length / 2, 0))
        for i in range(1, n + 1):
            t = i / n
            target = y0 + height * math.sin(math.pi * t) ** 2
            self._advance(length / n, 0, target - self.y)
            self.points.append(self._pt())
        return self

    def ramp(self, length, rise):
        """An up-ramp that ends steep (slope 2 x rise / length at its lip): put a gap after it."""
        n = max(4, int(length / 5))
        y0 = self.y
        for i in range(1, n + 1):
            t = i / n
            self._advance(length / n, 0, y0 + rise * t * t - self.y)
            self.points.append(self._pt())
        return self

    def mark(self):
        return self.d

    # pieces -------------------------------------------------------------------------------------
    def booster(self, at=None, across=0.0):
        self.pieces.append(("booster", self.d if at is None else at, across))
        return self

    def kicker(self, at=None, angle=9.0, length=7.0, across=0.0, width=None):
        self.pieces.append(("kicker", self.d if at is None else at, across, angle, length, width))
        return self

    def pusher(self, at=None, across=4.0):
        self.pieces.append(("pusher", self.d if at is None else at, across))
        return self

    def box(self, at=None, across=0.0):
        self.pieces.append(("box", self.d if at is None else at, across))
        return self

    def reset(self, at=None, across=0.0, length=12.0):
        self.pieces.append(("reset", self.d if at is None else at, across, length))
        return self

    def gap(self, length):
        """A jump: the stretch from the last point to the next has no deck (not stretched)."""
        self.points[-1]["gap"] = True
        self._advance(length, 0, -0.8)
        self.points.append(self._pt())
        return self


def check_crossings(name, track, clearance=7.0):
    """Refuses a track that crosses itself without `clearance` m of height between the decks."""
    pts = [p["position"] for p in track.points]
    dist = [0.0]
    for a, b in zip(pts, pts[1:]):
        dist.append(dist[-1] + math.hypot(b[0] - a[0], b[2] - a[2]))

    def cross(p1, p2, q1, q2):
        def orient(a, b, c):
            return (b[0] - a[0]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[0] - a[0])
        return (orient(p1, p2, q1) * orient(p1, p2, q2) < 0) and (orient(q1, q2, p1) * orient(q1, q2, p2) < 0)

    def near(p1, p2, q1, q2, r):
        # segment midpoints closer than r (parallel stretches too close for their rails)
        m1 = ((p1[0] + p2[0]) / 2, (p1[2] + p2[2]) / 2)
        m2 = ((q1[0] + q2[0]) / 2, (q1[2] + q2[2]) / 2)
        return math.hypot(m1[0] - m2[0], m1[1] - m2[1]) < r

    for i in range(len(pts) - 1):
        for j in range(i + 2, len(pts) - 1):
            if dist[j] - dist[i + 1] < 40:
                continue
            dy = abs((pts[i][1] + pts[i + 1][1]) / 2 - (pts[j][1] + pts[j + 1][1]) / 2)
            if (cross(pts[i], pts[i + 1], pts[j], pts[j + 1]) or near(pts[i], pts[i + 1], pts[j], pts[j + 1], track.width + 2)) and dy < clearance:
                raise SystemExit("%s: the road meets itself at %.0f m and %.0f m (%.1f m apart in height)"
                                 % (name, dist[i], dist[j], dy))


def road_obj(track, look, name="Road", finish=True, step=2.0, order=0):
    road = obj(name, tr(), [comp("Road", points=track.points, step=step, thickness=1.2,
                                 roadColor=look["road"], kerbColor=look["kerb"], kerbColor2=look["kerb2"],
                                 structureColor=look["structure"], gameOverZone=True, finish=finish,
                                 autopilotOrder=order)], tag="Road")
    pieces = []
    for i, p in enumerate(track.pieces):
        kind, at = p[0], p[1]
        anchor = lambda **kw: comp("RoadAnchor", road=ref(road), distance=round(at, 2), **kw)
        if kind == "booster":
            pieces.append(obj("Booster%d" % i, None, [
                anchor(across=p[2], height=1.4), comp("BoxCollider", isTrigger=True, size=[3.2, 2.6, 3.2]),
                comp("BoosterRotation")], [
                obj("Disc", tr(rot=(0, 0, 90), scale=(2.2, 0.25, 2.2)), [
                    comp("MeshRenderer", mesh="cylinder", material="materials/LevelBooster.json")]),
                obj("Core", tr(scale=(0.8, 0.8, 0.8)), [
                    comp("MeshRenderer", mesh="sphere", material="materials/LevelBoosterCore.json")])]))
        elif kind == "kicker":
            angle, length, width = p[3], p[4], p[5] or 6.0
            h = 0.6
            # The ramp's entry edge sits on the deck: lift the centre by half its rise.
            lift = (length / 2) * math.sin(math.radians(angle)) - (h / 2) * math.cos(math.radians(angle)) + 0.02
            pieces.append(obj("Kicker%d" % i, tr(scale=(width, h, length)), [
                anchor(across=p[2], height=round(lift, 3), rotation=[-angle, 0, 0]),
                comp("BoxCollider"), comp("MeshRenderer", mesh="box", material="materials/LevelKicker.json")],
                tag="Road"))
        elif kind == "boards":
            for side in (-1, 1):
                pieces.append(obj("KickerBoard%d" % i, tr(scale=(0.25, 1.2, 3.0)), [
                    anchor(across=side * (track.width / 2 + 0.6), height=0.6),
                    comp("MeshRenderer", mesh="box", material="materials/LevelKicker.json")]))
        elif kind == "pusher":
            pieces.append(obj("Pusher%d" % i, tr(scale=(2.4, 1.6, 3.2)), [
                anchor(across=p[2], height=0.85), comp("Rigidbody", mass=2500, drag=3, angularDrag=8),
                comp("BoxCollider"), comp("AddForce"),
                comp("MeshRenderer", mesh="box", material="materials/LevelPusher.json")]))
        elif kind == "box":
            pieces.append(obj("box", tr(scale=(1.6, 1.6, 1.6)), [
                anchor(across=p[2], height=0.82), comp("Rigidbody", mass=150), comp("BoxCollider"),
                comp("Hardens"), comp("MeshRenderer", mesh="box", color=[0.75, 0.52, 0.28])]))
        elif kind == "reset":
            pieces.append(obj("ResetVolume%d" % i, None, [
                anchor(across=p[2], height=0.9), comp("BoxCollider", isTrigger=True, size=[1.4, 1.6, p[3]]),
                comp("ResetCar")]))
    return road, pieces


def level_obj(name, track, look, idea, active=True, extra=()):
    check_crossings(name + " " + idea, track)
    road, pieces = road_obj(track, look)
    return obj(name, None, None, [road] + pieces + list(extra), active=active), track


# --------------------------------------------------------------------------------------------------
# Looks

BRIGHT_DAY = {
    "sky": [0.52, 0.76, 0.98], "ambient": [0.42, 0.45, 0.5], "fog": [0.74, 0.85, 0.96],
    "fogStart": 220, "fogEnd": 1300, "sun": (48, -35, 0), "sunColor": [1, 0.97, 0.9], "sunIntensity": 1.15,
    "road": [0.28, 0.29, 0.32], "kerb": [0.9, 0.16, 0.12], "kerb2": [0.96, 0.96, 0.96],
    "structure": [0.62, 0.64, 0.68], "ground": [0.36, 0.62, 0.3],
}
ABOVE_CLOUDS = {
    "sky": [0.34, 0.56, 0.92], "ambient": [0.48, 0.5, 0.58], "fog": [0.92, 0.94, 0.98],
    "fogStart": 150, "fogEnd": 1100, "sun": (35, 20, 0), "sunColor": [1, 0.98, 0.94], "sunIntensity": 1.2,
    "road": [0.22, 0.24, 0.3], "kerb": [0.1, 0.45, 0.95], "kerb2": [0.98, 0.98, 0.98],
    "structure": [0.78, 0.8, 0.86], "ground": [0.95, 0.96, 0.98],
}
SUNSET = {
    "sky": [0.95, 0.55, 0.35], "ambient": [0.45, 0.36, 0.38], "fog": [0.96, 0.62, 0.42],
    "fogStart": 160, "fogEnd": 1000, "sun": (12, -60, 0), "sunColor": [1, 0.72, 0.45], "sunIntensity": 1.05,
    "road": [0.25, 0.22, 0.26], "kerb": [0.98, 0.75, 0.1], "kerb2": [0.2, 0.16, 0.22],
    "structure": [0.5, 0.42, 0.45], "ground": [0.42, 0.34, 0.26],
}


def world_for(look, centre=(0, 0, 600), size=4000, ground_y=-40):
    """Scenery far below the tracks: ground and a few pillars (no colliders)."""
    g = obj("Ground", tr((centre[0], ground_y, centre[2]), scale=(size, 1, size)),
            [comp("MeshRenderer", mesh="box", color=look["ground"])])
    return [g]


# --------------------------------------------------------------------------------------------------
# Allowances: autopilot seconds per level (measured with `stuntcar --headless --autopilot`);
# "est" marks an estimate from length / typical speed that is still to be measured.

def allowance(seconds, factor):
    """The m:ss allowance for `seconds` x factor: the clock gives m:ss 59 s per minute plus ss (m:00
    starts at (m-1):59), so pick m, s with 59 m + s >= the time."""
    need = int(math.ceil(seconds * factor))
    m, s = divmod(need, 59)
    if s == 0:
        return m, 0
    return m, s


def seconds_of(m, s):
    return 59 * m + s


# --------------------------------------------------------------------------------------------------
# "BeginnerLevels": ten levels from one pad at (0, 20, 0) heading +Z.

# Each level's `stretch` sets its autopilot time (see the allowance table printed by the tool).
BEGINNER_STRETCH = [1.98, 1.82, 1.96, 1.51, 1.62, 1.19, 1.5, 1.49, 1.55, 1.15]


def beginner_tracks():
    T = []
    k = BEGINNER_STRETCH

    # 0 "First Drive": a long straight and one wide sweeping S.
    t = Track(stretch=k[0])
    t.straight(160).booster().straight(60).turn(45, 160).straight(120).turn(-45, 160).straight(300)
    T.append(("First Drive", t))

    # 1 "Boost Lane": three boosters down a straight, then a wide right-hander and a long run home.
    t = Track(stretch=k[1])
    t.straight(90).booster().straight(90).booster().straight(90).booster().straight(120)
    t.turn(90, 120).straight(160).turn(-30, 200).straight(220)
    T.append(("Boost Lane", t))

    # 2 "Little Kickers": two small kickers on the straights between gentle bends.
    t = Track(stretch=k[2])
    t.straight(140).hump(height=0.9).straight(160).turn(-40, 150).straight(100)
    t.hump(height=1.0).straight(150).turn(50, 140).booster().straight(260)
    T.append(("Little Kickers", t))

    # 3 "Rolling Hills": long low humps on the straights, then a climbing curve.
    t = Track(stretch=k[3])
    t.straight(100).rolling(480, 3, 3).turn(60, 130, rise=6).straight(80).booster()
    t.rolling(340, 3, 2).turn(-60, 130, rise=-6).straight(260)
    T.append(("Rolling Hills", t))

    # 4 "Hairpin Hello": out, a wide U-turn, and back alongside.
    t = Track(width=15, stretch=k[4])
    t.straight(300).booster().straight(120).turn(180, 48, reset=True).straight(160).booster()
    t.straight(200).turn(-60, 120).straight(320)
    T.append(("Hairpin Hello", t))

    # 5 "Spiral Up": a long climbing right-hand spiral, the view from the top, and a run down.
    t = Track(stretch=k[5])
    t.straight(160).turn(270, 70, rise=18, reset=True).straight(120).booster().straight(160, rise=-10)
    t.straight(60).hump(height=1.0).straight(200, rise=-8).turn(-70, 220).straight(320)
    T.append(("Spiral Up", t))

    # 6 "Slalom": alternating bends with boosters on the short straights.
    t = Track(stretch=k[6])
    t.straight(160)
    for i in range(6):
        t.turn(55 if i % 2 == 0 else -55, 85).straight(50)
        if i % 2 == 1:
            t.booster()
        t.straight(40)
    t.turn(27.5, 120).straight(320)
    T.append(("Slalom", t))

    # 7 "Kicker Row": three kickers in a row, a bigger one last, and curves between the runs.
    t = Track(stretch=k[7])
    t.straight(160).hump(height=1.0).straight(130).hump(height=1.1).straight(130)
    t.hump(height=1.3).straight(180).turn(80, 110).booster().straight(200)
    t.turn(-80, 110).straight(160).rolling(320, 3, 2).straight(320)
    T.append(("Kicker Row", t))

    # 8 "The Pusher": a long lap with the first pusher on the last straight, beside the line.
    t = Track(width=15, stretch=k[8])
    t.straight(150).booster().straight(100).turn(90, 120).straight(140).rolling(320, 3, 2)
    t.turn(-120, 100, reset=True).straight(100).booster().straight(120).turn(60, 140).straight(120)
    t.pusher(across=5.3).straight(100).hump(height=1.0).straight(150)
    T.append(("The Pusher", t))

    # 9 "Grand Tour": the longest, everything of the pack in one run.
    t = Track(width=15, stretch=k[9])
    t.straight(150).booster().straight(80).hump(height=1.0).straight(100)
    t.turn(90, 110, rise=6).rolling(320, 3, 2).turn(-150, 80, reset=True).straight(80).booster()
    for i in range(2):
        t.turn(50 if i % 2 == 0 else -50, 90).straight(60)
    t.turn(120, 90, rise=10, reset=True).straight(100).pusher(across=-5.3).straight(100)
    t.hump(height=1.1).straight(160, rise=-16).booster().straight(100).turn(-60, 150).straight(220)
    T.append(("Grand Tour", t))
    return T


BEGINNER_TIMES = [  # autopilot seconds per level, (value, "est" or "measured")
    (None, "est")] * 10


def typical_speed(track):
    """A rough autopilot speed for an estimate, m/s: slower on twisty tracks."""
    turns = sum(1 for p in track.points if p.get("bank"))
    return max(16.0, 27.0 - 0.08 * turns)


def build_beginner():
    look = BRIGHT_DAY
    levels, allowances = [], []
    for n, (idea, t) in enumerate(beginner_tracks()):
        lvl, _ = level_obj("Level%d" % n, t, look, idea, active=(n == 0))
        levels.append(lvl)
        measured = MEASURED.get(("BeginnerLevels", n))
        secs = measured if measured else t.d / typical_speed(t)
        allowances.append(allowance(secs, 1.6))
        REPORT.append(("BeginnerLevels", n, idea, round(t.d), round(secs, 1),
                       "measured" if measured else "est", allowances[-1]))
    loader = vehicle_loader_obj((0, 20, 0), 0)
    look = dict(look, world=world_for(look))
    pad = start_pad((0, 20, 0), 0, look)
    return level_scene("BeginnerLevels", levels, look, allowances, loader, extra_roots=[pad])


def start_pad(pos, heading, look):
    """A gate over the start pad (scenery, no colliders)."""
    x, y, z = pos
    post = lambda dx: obj("Post", tr((dx, 4.6, 0), scale=(0.6, 9.2, 0.6)),
                          [comp("MeshRenderer", mesh="box", color=look["kerb"])])
    return obj("StartGate", tr((x, y, z + 4), (0, heading, 0)), None, [
        post(-7.6), post(7.6),
        obj("Beam", tr((0, 9.4, 0), scale=(15.8, 0.9, 0.7)), [comp("MeshRenderer", mesh="box", color=look["kerb2"])])])


# --------------------------------------------------------------------------------------------------
# "Stunt": a stunt park of checkpoint gates on the +Z axis; each level is its own course between them.

STUNT_Y = 60.0
STUNT_GATES = [(0.0, STUNT_Y, 0.0)] + [(0.0, STUNT_Y, 300.0 * k) for k in range(1, 7)]


def stunt_gate(k, look):
    x, y, z = STUNT_GATES[k]
    comps = [] if k == 0 else [comp("BoxCollider", isTrigger=True, size=[16, 7, 2]), comp("SavePoint")]
    name = "Start" if k == 0 else "Gate%d" % k
    kids = [] if k == 0 else [
        obj("Arch", tr((0, 4.3 - CAR_HEIGHT, 0), scale=(16.5, 0.7, 0.7)),
            [comp("MeshRenderer", mesh="box", material="materials/LevelGate.json")])]
    return obj(name, tr((x, y + CAR_HEIGHT, z)), comps, kids)


def stunt_track(segments):
    """segments: for each stretch from gate k to k+1, a function drawing it on the track; every
    stretch must end back on the axis heading +Z at the next gate (the functions below do)."""
    t = Track(start=(0.0, STUNT_Y, -12.0), width=13)
    t.straight(12, step=12)
    for seg in segments:
        seg(t)
    return t


def s_bend(offset, radius=70.0):
    """Side-step by 2 x the arc's sideways travel and back on the axis: 300 m in all."""
    def f(t):
        a = 40.0
        side = radius * (1 - math.cos(math.radians(a)))
        along = radius * math.sin(math.radians(a))
        rest = 300 - 4 * along
        t.straight(rest / 2)
        sign = 1 if offset > 0 else -1
        t.turn(sign * a, radius).turn(-sign * a, radius).turn(-sign * a, radius).turn(sign * a, radius)
        t.straight(rest / 2)
    return f


def jump_run(gap_len=14.0, kicker_angle=12.0):
    def f(t):
        lip = 40 * math.tan(math.radians(kicker_angle)) / 2
        t.straight(90).booster().straight(40).ramp(40, lip)
        t.gap(gap_len)
        t.straight(300 - 170 - gap_len - 6, rise=0.8 - lip, step=14)
        t.straight(6, step=6)
    return f


def hills_run(height=5.0):
    def f(t):
        t.straight(40).rolling(220, height, 2).booster().straight(40)
    return f


def narrow_deck(width=8.0):
    def f(t):
        w = t.width
        t.straight(70)
        t.width = width
        t.rails = False
        t.straight(160, step=20)
        t.width = w
        t.rails = True
        t.straight(70)
    return f


STUNT_LEVELS = [  # (idea, stretches between gates; the level ends after the last one)
    ("Park Opening", [s_bend(1), jump_run(10, 10)]),
    ("Over the Gap", [jump_run(12, 11), hills_run(1.5), s_bend(-1)]),
    ("Sky Deck", [narrow_deck(9), jump_run(14, 12), s_bend(1), hills_run(1.5)]),
]


def build_stunt():
    look = ABOVE_CLOUDS
    gates = [stunt_gate(k, look) for k in range(len(STUNT_GATES))]
    levels, allowances = [], []
    for n, (idea, segs) in enumerate(STUNT_LEVELS):
        t = stunt_track(segs)
        t.straight(30)
        lvl, _ = level_obj("Level%d" % n, t, look, idea, active=(n == 0))
        levels.append(lvl)
        measured = MEASURED.get(("Stunt", n))
        secs = measured if measured else t.d / 22.0
        allowances.append(allowance(secs, 1.3))
        REPORT.append(("Stunt", n, idea, round(t.d), round(secs, 1), "measured" if measured else "est",
                       allowances[-1]))
    # Stunt levels 3..9 are still to be built: their entries repeat the last course for now.
    allowances += [allowances[-1]] * (10 - len(allowances))
    loader = vehicle_loader_obj(STUNT_GATES[0], 0, gates)
    # the loader's CheckPoint refs need the gate ids: vehicle_loader_obj took them
    look = dict(look, world=world_for(look, ground_y=-30))
    return level_scene("Stunt", levels, look, allowances, loader, checkpoints=gates)


# --------------------------------------------------------------------------------------------------
# "EndLess": one long ride with twelve save points and a finish after the twelfth.

ENDLESS_Y = 30.0


def build_endless():
    look = SUNSET
    t = Track(start=(0.0, ENDLESS_Y, -12.0), width=14, stretch=1.5)
    saves = []  # distances of the save points
    t.straight(200).booster().straight(150)
    recipe = [
        lambda: t.turn(90, 140).straight(250).booster().straight(150),
        lambda: t.rolling(480, 2.5, 3).straight(100),
        lambda: t.turn(-120, 110, rise=8).straight(200).hump(height=1.0).straight(250),
        lambda: t.straight(150).booster().turn(60, 160).straight(300),
        lambda: t.turn(-60, 120).turn(60, 120).straight(250).booster().straight(100),
        lambda: t.straight(200, rise=-8).turn(150, 90).straight(250),
        lambda: t.rolling(420, 2.5, 3).booster().straight(200),
        lambda: t.turn(-90, 130, rise=10).straight(150).hump(height=1.1).straight(250),
        lambda: t.turn(45, 150).turn(-45, 150).straight(200).booster().straight(150),
        lambda: t.straight(200, rise=-10).turn(120, 100).straight(200),
        lambda: t.turn(-70, 140).rolling(420, 2.5, 3).straight(100),
        lambda: t.straight(150).booster().turn(50, 160).straight(250),
    ]
    gate_objs = [obj("Start", tr((0, ENDLESS_Y + CAR_HEIGHT, 0)))]
    for k, step in enumerate(recipe):
        step()
        # a save point on the straight just walked: 40 m back from here
        saves.append(t.d - 40)
    t.straight(300).booster().straight(200)
    road, pieces = road_obj(t, look, step=3.0)
    # Save points ride on the road too (RoadAnchor), at the deck's height plus the car's.
    for k, at in enumerate(saves):
        gate = obj("SavePoint%d" % (k + 1), None, [
            comp("RoadAnchor", road=ref(road), distance=round(at, 2), height=CAR_HEIGHT),
            comp("BoxCollider", isTrigger=True, size=[17, 7, 2]), comp("SavePoint")], [
            obj("Arch", tr((0, 4.3 - CAR_HEIGHT, 0), scale=(17.5, 0.7, 0.7)),
                [comp("MeshRenderer", mesh="box", material="materials/LevelGate.json")])])
        gate_objs.append(gate)
    level = obj("Level0", None, None, [road] + pieces)
    measured = MEASURED.get(("EndLess", 0))
    secs = measured if measured else t.d / 22.0
    REPORT.append(("EndLess", 0, "Sunset Ride", round(t.d), round(secs, 1), "measured" if measured else "est",
                   None))
    # The clock counts up in "EndLess"; entry 0 only has to exist for the finish.
    allowances = [(59, 59)]
    loader = vehicle_loader_obj((0, ENDLESS_Y, 0), 0, gate_objs)
    look = dict(look, world=world_for(look, ground_y=-20, size=8000))
    # The save points are part of the level (they sit on its road); the start entry with them.
    level["children"].extend(gate_objs)
    return level_scene("EndLess", [level], look, allowances, loader)


# --------------------------------------------------------------------------------------------------
# The level car: TestCar plus the level's needs.

def build_car():
    with open(os.path.join(ROOT, "assets", "prefabs", "TestCar.json")) as f:
        car = json.load(f)
    root = car["objects"][0]
    root["name"] = "LevelCar0"
    root["tag"] = "Player"
    model = root["children"][0]  # first child: the body; its child 3 is the boost effect
    assert model["children"][3]["name"] == "BoostFlame", "TestCar's boost effect moved"
    model["children"].append({"name": "Neon", "tag": "Neon", "transform": {"position": [0, -0.28, 0]},
                              "components": [{"type": "Light", "lightType": "Point", "color": [0.2, 0.8, 1.0],
                                              "intensity": 1.2, "range": 4.5}]})
    model["children"].append({"name": "HeadLights", "transform": {"position": [0, 0.12, 2.02],
                                                                  "scale": [1.3, 0.1, 0.04]},
                              "components": [{"type": "MeshRenderer", "mesh": "box",
                                              "material": "materials/LevelHeadLight.json"}]})
    root["components"].append({"type": "LevelResultScript"})
    return car


MATERIALS = {
    "LevelBooster.json": {"color": [1, 0.55, 0.1, 1], "emission": [0.9, 0.4, 0.05]},
    "LevelBoosterCore.json": {"color": [1, 0.95, 0.6, 1], "emission": [1.0, 0.9, 0.4], "unlit": True},
    "LevelKicker.json": {"color": [1, 0.78, 0.1, 1]},
    "LevelPusher.json": {"color": [0.55, 0.2, 0.75, 1], "emission": [0.08, 0.02, 0.12]},
    "LevelGate.json": {"color": [0.2, 0.85, 0.45, 1], "emission": [0.1, 0.45, 0.2]},
    "LevelHeadLight.json": {"color": [1, 1, 0.9, 1], "emission": [1, 1, 0.85], "unlit": True},
}


MEASURED = {}  # (scene, LevelID) -> autopilot seconds, read from tools/level_times.json
REPORT = []


def measure(binary):
    """Drives every built level with the autopilot (headless) and stores the driving times."""
    import re
    import subprocess
    import tempfile
    plan = [("BeginnerLevels", n) for n in range(10)] + [("Stunt", n) for n in range(len(STUNT_LEVELS))] + [
        ("EndLess", 0)]
    times = {}
    for scene, n in plan:
        with tempfile.TemporaryDirectory() as data:
            out = subprocess.run([binary, "--headless", "--data-dir", data, "--scene", scene, "--pref",
                                  "LevelID=int:%d" % n, "--autopilot", "--seconds", "900"],
                                 capture_output=True, text=True, timeout=600)
        line = [l for l in (out.stdout + out.stderr).splitlines() if l.startswith("autopilot:")]
        line = line[-1] if line else "(no result)"
        print(line)
        m = re.search(r"driving ([0-9.]+) s, lives lost (\d+)", line)
        if out.returncode == 0 and m and int(m.group(2)) == 0:
            times["%s:%d" % (scene, n)] = float(m.group(1))
        else:
            print("  ^ not a clean run: the level keeps its estimate")
    with open(os.path.join(ROOT, "tools", "level_times.json"), "w") as f:
        json.dump(times, f, indent=1, sort_keys=True)
        f.write("\n")


def main(argv):
    if "--measure" in argv:
        measure(argv[argv.index("--measure") + 1])
        argv = [a for a in argv if a != "--measure"]
    times = os.path.join(ROOT, "tools", "level_times.json")
    if os.path.exists(times):
        with open(times) as f:
            for k, v in json.load(f).items():
                scene, n = k.split(":")
                MEASURED[(scene, int(n))] = float(v)
    if "--no-sprites" not in argv:
        import level_sprites
        level_sprites.main(ROOT)
    mats = os.path.join(ROOT, "assets", "materials")
    for name, m in MATERIALS.items():
        with open(os.path.join(mats, name), "w") as f:
            json.dump(m, f)
            f.write("\n")
    outputs = {
        "assets/prefabs/LevelCar0.json": build_car(),
        "assets/scenes/BeginnerLevels.json": build_beginner(),
        "assets/scenes/Stunt.json": build_stunt(),
        "assets/scenes/EndLess.json": build_endless(),
    }
    for path, data in outputs.items():
        with open(os.path.join(ROOT, path), "w") as f:
            json.dump(data, f, separators=(",", ":"))
            f.write("\n")
    for r in REPORT:
        scene, n, idea, length, secs, kind, alw = r
        a = "%d:%02d" % alw if alw else "-"
        print("%-15s %d %-16s %5d m  %6.1f s (%s)  allowance %s" % (scene, n, idea, length, secs, kind, a))


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    main(sys.argv[1:])
