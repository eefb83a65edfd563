"""The shared level-scene layout: the HUD canvas (children 7, 8 and 10 are the level-complete dialog,
the game-over dialog and the upgrade notice), the driver controls, the clock, the loader, the camera
and the sky. A pack adds its levels (objects under "Levels") and its look."""
from .car import car_prefabs
from .scene import ID, comp, obj, ref, tr
from .ui import (BLUE, GOLD, GREEN, GREY, MENU_AWAY, ORANGE, PANEL, RED, WHITE, button, button_row, call,
                 dialog, header, image, pointer, row, rt, text)

CAR_HEIGHT = 0.62  # m, the car root above the deck when it rests on its wheels
SOLID = [0.08, 0.1, 0.14, 1]  # dialog panels: opaque
BACKDROP = [0.02, 0.03, 0.05, 0.8]  # behind a dialog: the game and its controls dimmed well down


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

    # ---- on-screen driving controls: a panel of 800 x 450 reference units scaled to fit the screen,
    # so the control layout of InputSystem (positions by the stored "ControlType", near that box's
    # edges) puts the wheel, arrows, pedals and gear in the screen's corners as on a phone ---------
    wheel_img = obj("Wheel", rt((0, 0), (150, 150)), [image([1, 1, 1, 0.9], "wheel.png")])
    swheel = obj("SWheel", rt((-278.5, -121.5), (150, 150)), None, [wheel_img])
    swheel["components"] = [comp("SteeringWheel", UI_Element=ref(wheel_img), maximumSteeringAngle=120,
                                 wheelReleasedSpeed=200)]
    steering_wheel_comp = swheel["components"][0]
    arrows = obj("ArrowKeys", rt((-29, -34), (400, 160)), None, [
        obj("LeftArrow", rt((-300, -95), (80, 80)), [
            image([1, 1, 1, 0.92], "arrow_left.png"),
            pointer([call(ctl, "InputSystem.Steer", False)], [call(ctl, "InputSystem.SteerRelease")])]),
        obj("RightArrow", rt((-186, -95), (80, 80)), [
            image([1, 1, 1, 0.92], "arrow_right.png"),
            pointer([call(ctl, "InputSystem.Steer", True)], [call(ctl, "InputSystem.SteerRelease")])]),
    ], active=False)

    def pedal_label(s, y, w):
        # above the pedal on a dark plate, clear of the pedal's stripes
        return obj("Label", rt((0, y), (w, 20)), [image([0, 0, 0, 0.55], raycast=False)],
                   [obj("Text", rt(stretch=True), [text(s, 14)])])
    acc = obj("Accelerator", rt((333, -158), (66, 100)), [
        image([0.35, 0.85, 0.4, 0.95], "pedal.png"),
        pointer([call(ctl, "InputSystem.Throttle")], [call(ctl, "InputSystem.ThrottleRelease")])],
        [pedal_label("GAS", 62, 66)])
    brk = obj("BrakePedal", rt((191, -184), (58, 76)), [
        image([0.92, 0.32, 0.28, 0.95], "pedal.png"),
        pointer([call(ctl, "InputSystem.Brake", True)], [call(ctl, "InputSystem.Brake", False)])],
        [pedal_label("BRAKE", 50, 66)])
    # The gear icon on a dark disc, so it reads on a white ground too.
    gear_img = image([1, 1, 1, 0.95], "gear_drive.png", raycast=False)
    gear = obj("Gear", rt((347, 45), (54, 54)), [
        image([0.1, 0.12, 0.16, 0.82], "circle.png"), comp("Button", onClick=[call(ctl, "InputSystem.ToggleReversing")])],
        [obj("Icon", rt((0, 0), (40, 40)), [gear_img]),
         obj("Label", rt((0, -38), (70, 18)), [image([0, 0, 0, 0.55], raycast=False)],
             [obj("Text", rt(stretch=True), [text("GEAR", 12)])])])
    boost_btn = obj("Boost", rt((0, -188), (72, 72)), [
        image([0.98, 0.55, 0.12, 0.95], "circle.png"),
        pointer([call(ctl, "InputSystem.boost", True)], [call(ctl, "InputSystem.boost", False)])],
        [obj("Bolt", rt((0, 7), (28, 28)), [image(WHITE, "bolt.png", False)]),
         obj("Label", rt((0, -17), (70, 18)), [text("BOOST", 12)])])
    mobile = obj("MobileControls", rt((0, 0), (800, 450)), [comp("ScaleToFit", referenceSize=[800, 450])],
                 [swheel, arrows, acc, brk, gear, boost_btn])

    # ---- end-less reward popup, last-seconds warning --------------------------------------------
    popup = obj("SavePointCoinTXT", rt((0, 150), (520, 90)), [
        text("", 58, color=GOLD),
        comp("Animator", enabled=False, states=[{"name": "PoinsAnimation", "length": 1.6, "tracks": [
            {"path": "", "property": "AnchoredPosition", "keys": [[0, 0, 120], [1.6, 0, 230]]},
            {"path": "", "property": "Alpha", "keys": [[0, 1], [1.0, 1], [1.6, 0]]}]}])])
    counter = obj("TimeDownCounter", rt((0, -100), (110, 110), (0.5, 1), (0.5, 1)), None, [
        obj("Back", rt(stretch=True), [image([0.85, 0.1, 0.1, 0.85], "circle.png", False)]),
        obj("Count", rt(stretch=True), [text("5", 64)])], active=False)

    # ---- pause button and menu -------------------------------------------------------------------
    icon = obj("Icon", rt((-52, -50), (72, 72), (1, 1)), [image([0.1, 0.12, 0.16, 0.8], "circle.png")],
               [obj("Glyph", rt((0, 0), (40, 40)), [image(WHITE, "pause.png", False)])])
    # The menu waits above the screen (nothing there takes the pointer) and drops in when opened.
    menu_rt = rt(stretch=True)
    menu_rt["anchoredPosition"] = [0, MENU_AWAY]
    menu = obj("Menu", menu_rt, [image([0, 0, 0, 0.75], raycast=False)], [
        obj("MenuPanel", rt((0, 0), (460, 400)), [image(SOLID)], [
            obj("Title", rt((0, 140), (460, 70)), [text("PAUSED", 48)]),
            button("Resume", "Resume", (0, 45), (300, 70), GREEN, [call(ctl, "PauseMen.Pause")]),
            button("Retry", "Retry (-1 life)", (0, -40), (300, 70), ORANGE, [call(ctl, "PauseMen.Retry")]),
            button("Home", "Garage", (0, -125), (300, 70), GREY, [call(loader_obj, "LevelLoader.BackToHome")]),
        ])])
    pause_anim = comp("Animator", states=[
        {"name": "PauseExpandAnim", "length": 0.5, "tracks": [
            {"path": "Menu", "property": "AnchoredPosition", "keys": [[0, 0, 720], [0.35, 0, -18], [0.5, 0, 0]]},
            {"path": "Menu", "property": "Alpha", "keys": [[0, 0], [0.35, 0.75]]}]},
        {"name": "PauseExpandAnimRev", "length": 0.3, "tracks": [
            {"path": "Menu", "property": "AnchoredPosition", "keys": [[0, 0, 0], [0.25, 0, 720], [0.3, 0, MENU_AWAY]]}]}])
    pause = obj("PauseButton", rt(stretch=True), [
        comp("Button", onClick=[call(ctl, "PauseMen.Pause")]), pause_anim], [icon, menu])
    pause["components"][0]["targetGraphic"] = ref(icon)

    # ---- 7: level complete ----------------------------------------------------------------------
    result_panel = obj("ResultPanel", rt(stretch=True), None, [
        header(GREEN),
        obj("StarLeft", rt((-318, 189), (48, 48)), [image(GOLD, "star.png", False)]),
        obj("StarRight", rt((318, 189), (48, 48)), [image(GOLD, "star.png", False)]),
        obj("Coin", rt((288, 80), (34, 34)), [image(GOLD, "circle.png", False)]),
        obj("Divider", rt((0, 130), (620, 3)), [image([1, 1, 1, 0.15], raycast=False)]),
        obj("Ribbon", rt((0, 139), (720, 6)), [image([0.12, 0.5, 0.24, 1], raycast=False)]),
        obj("Title", rt((0, 189), (560, 80)), [text("", 27)]),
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
        result_panel, plain_panel], panel_color=SOLID, dim=BACKDROP)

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
                          ("Garage", GREY, [call(success_obj, "Success.Exit", 0)])], width=190)],
        panel_color=SOLID, dim=BACKDROP)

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
        panel_size=(640, 360), panel_color=SOLID, dim=BACKDROP)
    need["id"] = need_upgrade["id"]
    notice = dialog("UpgradeNotice", BLUE, [
        header(BLUE, panel_h=360, w=640),
        obj("Title", rt((0, 134), (600, 80)), [text("Upgrade Needed", 34)]),
        obj("Message", rt((0, 30), (560, 110)), [text("", 28, bold=False, overflow="Wrap")]),
        button_row(-110, [("Upgrade", BLUE, [call(success_obj, "Success.Exit", 1)]),
                          ("Garage", GREY, [call(success_obj, "Success.Exit", 0)])], width=200)],
        panel_size=(640, 360), panel_color=SOLID, dim=BACKDROP)

    loading_txt = obj("LoadingTXT", rt((0, -92), (420, 32), (0.5, 1), (0.5, 1)), [text("", 26)])

    # ---- loading screen of LevelLoader: first child's second child holds the two spinners --------
    # The splash picture at full size behind them (its shape kept, dimmed for the caption).
    loading = obj("LoadingScreen", rt(stretch=True), [image([0.05, 0.07, 0.1, 1])], [
        obj("Panel", rt(stretch=True), [comp("Image", sprite="sprites/splash.png", preserveAspect=True,
                                             color=[0.62, 0.62, 0.68, 1], raycastTarget=True)], [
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

    # ---- feedback on a canvas of its own (under the HUD canvas, so a dialog's backdrop dims the speed
    # readout with the rest of the game; it takes no pointer): the speed, the fall / crash message with
    # a flash, the boost streaks -----------------------------------------------------------------
    speed_txt = obj("SpeedTXT", rt((-12, 0), (100, 46), (1, 0.5), (1, 0.5)), [text("0", 34, "MiddleRight")])
    speed_panel = obj("SpeedPanel", rt((-16, -96), (150, 46), (1, 1), (1, 1)), [image([0, 0, 0, 0.5], raycast=False)], [
        speed_txt, obj("Unit", rt((10, 0), (44, 46), (0, 0.5), (0, 0.5)), [text("MPH", 16, "MiddleLeft",
                                                                             [0.8, 0.84, 0.9, 1])])])
    flash = obj("Flash", rt(stretch=True), [image([1, 0, 0, 0], raycast=False)])
    message_txt = obj("Text", rt(stretch=True), [text("", 56, color=[1, 0.92, 0.3, 1])])
    message = obj("Message", rt((0, 150), (640, 96)), [image([0, 0, 0, 0.55], raycast=False)], [message_txt])
    streak_kids = []
    for i, x in enumerate((-612, -580, -548, 548, 580, 612)):
        streak_kids.append(obj("Streak%d" % i, rt((x, 0), (5, 150 + 30 * (i % 3))),
                               [image([1, 0.9, 0.7, 0.45], raycast=False)]))
    streaks = obj("Streaks", rt(stretch=True), None, streak_kids)
    camera_follow = comp("SmoothFollow", distance=9, height=3.6, heightDamping=2.5, rotationDamping=3,
                         offset=[0, 1.0, 0], minFov=60, maxFov=74)
    feedback = obj("FeedbackCanvas", {"type": "RectTransform"}, [
        comp("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=1, sortingOrder=-1),
        comp("RunFeedback", speedText=ref(speed_txt["components"][0]["id"]), message=ref(message),
             messageText=ref(message_txt["components"][0]["id"]), flash=ref(flash["components"][0]["id"]),
             streaks=ref(streaks), chaseCamera=ref(camera_follow["id"]))],
        [flash, streaks, speed_panel, message])

    # ---- sounds, loader, clock, controls, result buttons ----------------------------------------
    # The mix: the car's engine (at most about 0.33 of its loop, see VehicleAudio2017) sits near the
    # music, not above it; the ambience stays under both.
    music = comp("AudioSource", clip="sounds/level_music.wav", loop=True, playOnAwake=False, volume=0.8)
    acce = comp("AudioSource", clip="sounds/acceleration.wav", playOnAwake=False)
    start = comp("AudioSource", clip="sounds/engine_start.wav", playOnAwake=False)
    engine = comp("AudioSource", clip="sounds/engine_loop.wav", loop=True, playOnAwake=False, volume=0.5)
    click = comp("AudioSource", clip="sounds/button_click.wav", playOnAwake=False)
    ambient = comp("AudioSource", clip="sounds/ambient.wav", loop=True, playOnAwake=False, volume=0.6)
    sounds = obj("LevelSounds", None, [music, acce, start, engine, click, ambient])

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
    settings = obj("SettingsLoader", None, [comp("SettingsLoader", AmbiantSound=ref(ambient))])
    success = obj("ResultButtons", None, [comp("Success", LoadingTXT=ref(loading_txt), garageName="Garage")],
                  oid=success_obj["id"])

    # Behind and above the car on its pad (every pad faces +Z), where the chase camera settles.
    pad = vehicle_loader["transform"]["position"]
    camera = obj("Main Camera", tr((pad[0], pad[1] + 4.0, pad[2] - 9.0), (14, 0, 0)), [
        comp("Camera", fieldOfView=60, nearClipPlane=0.3, farClipPlane=1600),
        camera_follow], tag="MainCamera")
    sun = obj("Sun", tr(rot=look["sun"]), [comp("Light", lightType="Directional", color=look["sunColor"],
                                                  intensity=look.get("sunIntensity", 1.1))])
    sky = obj("Sky", None, [comp("RenderSettings", skyColor=look["sky"], ambientLight=look["ambient"], fog=True,
                                 fogColor=look["fog"], fogStartDistance=look.get("fogStart", 160),
                                 cloudCover=look.get("clouds", 0.0), shadowStrength=look.get("shadow", 0.72),
                                 fogEndDistance=look.get("fogEnd", 900))])
    world = obj("World", None, None, look.get("world", []))

    # The post effects the settings loader switches ("Shaft", "amplifyColor"), off until it does; made
    # last so the ids of everything above stay as they were.
    camera["components"] += [comp("SunShafts", enabled=False),
                             comp("Bloom", enabled=False, threshold=0.75, intensity=0.8)]
    objects = [camera, sun, sky, world, canvas, feedback, sounds, level_root, loader, vehicle_loader, timedown,
               controls, success, settings]
    if checkpoints:
        objects.append(obj("CheckPoints", None, None, list(checkpoints)))
    objects.extend(extra_roots)
    return {"objects": objects}


def vehicle_loader_obj(pos, heading, checkpoints=()):
    return obj("VehicleLoader", tr((pos[0], pos[1] + CAR_HEIGHT, pos[2]), (0, heading, 0)), [
        comp("VehicleLoader", Vehicle=car_prefabs(), CheckPoint=[ref(c) for c in checkpoints])])
