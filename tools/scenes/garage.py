"""The garage scene (assets/scenes/Garage.json): the showroom, the menu hub and every dialog.

Written by tools/make_garage.py (add --no-sprites to keep the pictures).

Outputs (all generated, do not edit by hand):
    assets/scenes/Garage.json
    assets/materials/Garage*.json
    assets/sprites/garage/*.png         (tools/garage_sprites.py)

Layout. Each dialog or panel is one function below taking the shared `Garage` (the ids every panel
may point at) and returning its object; `CANVAS` lists them in canvas order. Code finds some of them
by position, so the order is fixed where it says so:
    "Canvas" child 1      the main menu: child 0 the button bar (Select_Buttons), child 1 the car
                          carousel, child 2 the backdrop ("OuterTouchButton")
    "Canvas" child 6      the video offer dialog
Everything else is found by name or by the references set on the components. A panel added later
(the shop, the upgrade menu, the wallet) replaces its placeholder function or is appended to CANVAS
before "TopBar" (which stays on top of every dialog, so the coin balance is always visible).
"""
import json
import math
import os
import sys

from . import garage_online as online
from . import ui as ml
from .layout import CAR_HEIGHT
from . import shop
from .scene import ID, ROOT, comp, obj, ref, tr, write_json
from .ui import rt

SPR = "sprites/garage/"

# ---- look -----------------------------------------------------------------------------------------
WHITE = [1, 1, 1, 1]
INK = [0.08, 0.09, 0.12, 1]
PANEL = [0.11, 0.13, 0.18, 1]        # dialog panels: opaque
PANEL_HI = [0.16, 0.19, 0.26, 1]
SCREEN = [0.07, 0.08, 0.11, 1]       # full-screen pages: opaque
DIM = [0, 0, 0, 0.6]
MUTED = [0.7, 0.75, 0.84, 1]
GOLD = [1, 0.8, 0.2, 1]
ORANGE = [0.98, 0.52, 0.1, 1]
GREEN = [0.2, 0.7, 0.34, 1]
BLUE = [0.2, 0.47, 0.86, 1]
RED = [0.82, 0.22, 0.2, 1]
GREY = [0.3, 0.34, 0.42, 1]
PURPLE = [0.55, 0.3, 0.85, 1]
CLEAR = [0, 0, 0, 0]

PACKS = [  # (object name, title, first global level, colour)
    ("BeginnerLevels", "BEGINNER", 0, GREEN),
    ("intermediateLevels", "INTERMEDIATE", 10, BLUE),
    ("ExpertLevels", "EXPERT", 20, ORANGE),
    ("AdvanceLevels", "ADVANCE", 30, RED),
]
# Coins to unlock global level g: about two and a half finishes of the level before it.
LEVEL_REWARDS = ([100 * (n + 1) for n in range(10)] + [1200 + 200 * n for n in range(10)] +
                 [3300 + 300 * n for n in range(10)] + [6400 + 400 * n for n in range(10)] +
                 [10400 + 400 * n for n in range(10)])


def level_price(g):
    if g == 0:
        return 0
    return int(round(2.5 * LEVEL_REWARDS[min(g, 50) - 1] / 100.0)) * 100


CARS = [  # (prefab, price): the carousel, the roster of tools/make_cars.py by car number
    ("prefabs/Car0.json", 0),
    ("prefabs/Car1.json", 15000),
    ("prefabs/Car2.json", 40000),
    ("prefabs/Car3.json", 70000),
]


# ---- UI helpers -----------------------------------------------------------------------------------

def text(s, size=28, align="MiddleCenter", color=WHITE, bold=True, **kw):
    return ml.text(s, size, align, color, bold, **kw)


def image(color=WHITE, sprite=None, raycast=True, **kw):
    c = comp("Image", color=color, raycastTarget=raycast)
    if sprite:
        c["sprite"] = SPR + sprite
    c.update(kw)
    return c


def call(target, method, arg=None):
    return ml.call(target, method, arg)


def oref(x):
    """An object argument of a bound call."""
    return ref(x)


def label(name, s, pos, size, font=28, color=WHITE, align="MiddleCenter", anchor=(0.5, 0.5), pivot=None,
          bold=True, **kw):
    return obj(name, rt(pos, size, anchor, pivot), [text(s, font, align, color, bold, **kw)])


def icon(name, sprite, pos, size, color=WHITE, anchor=(0.5, 0.5)):
    return obj(name, rt(pos, (size, size), anchor), [image(color, sprite, False)])


def button(name, caption, pos, size, color, calls, anchor=(0.5, 0.5), font=28, glyph=None, shape="pill.png",
           pivot=None, active=True, extra=None):
    """A tinted rounded button with a caption (child 0) and an optional icon left of it."""
    kids = []
    w, h = size
    if caption:
        if glyph:
            kids.append(obj("Label", rt((h * 0.35, 0), (w - h * 0.9, h)), [text(caption, font)]))
        else:
            kids.append(obj("Label", rt(stretch=True), [text(caption, font)]))
    if glyph:
        g = min(h * 0.55, 44)
        x = -w / 2 + h * 0.55 if caption else 0
        kids.append(icon("Icon", glyph, (x, 0), g))
    kids.extend(extra or [])
    return obj(name, rt(pos, size, anchor, pivot), [image(color, shape), comp("Button", onClick=calls)], kids,
               active=active)


def round_button(name, glyph, pos, size, color, calls, anchor=(0.5, 0.5), caption=None, active=True):
    """A square icon button with an optional caption under it."""
    kids = [icon("Icon", glyph, (0, 0), int(size * 0.55))]
    if caption:
        kids.append(label("Caption", caption, (0, -size / 2 - 16), (size + 44, 28), 16, MUTED))
    return obj(name, rt(pos, (size, size), anchor), [image(color, "square.png"), comp("Button", onClick=calls)],
               kids, active=active)


def panel(size, children, color=PANEL, name="Panel"):
    return obj(name, rt((0, 0), size), [image(color, "panel.png")], children)


def title_bar(s, w, h, color, y=None, height=84):
    """A coloured strip across the panel top with the dialog's title."""
    y = (h - height) / 2 if y is None else y
    return obj("Header", rt((0, y), (w, height)), [image(color, "panel.png", False)],
               [obj("Title", rt(stretch=True), [text(s, 34)])])


def modal(name, body, active=False, dim=False):
    """A dialog root: full screen, taking every pointer so nothing under it is pressed; the backdrop
    under it dims the garage (or, with `dim`, its own layer)."""
    return obj(name, rt(stretch=True), [image(DIM if dim else CLEAR)], [body], active=active)


class Garage:
    """Ids of the objects the panels point at, handed out before the objects exist."""

    def __init__(self):
        for n in ("hub", "camera", "select_buttons", "car_menu", "outer", "levels", "level_pkg", "stunt_screen",
                  "customise", "upgrade", "reward", "exit_menu", "sound_dialog", "control_dialog", "coin_dialog",
                  "unlock_alert", "unlock_confirm", "soon", "lock_dialog", "internet", "app_install",
                  "more_apps", "fully_upgrade", "ad_image", "share_notice", "loading_screen", "loading_bar",
                  "coin_text", "sound_btn", "music_btn", "btn_upgrade", "duro_btn", "buy", "lock",
                  "price_text", "prev", "next", "more_app_button", "lock_price", "control_img", "spot",
                  "look_at", "rotate", "lock_title"):
            setattr(self, n, {"id": ID()})
        self.pages = {p[0]: {"id": ID()} for p in PACKS}
        self.level_buttons = [None] * 51
        self.views = []


def back_button(g, anchor=(0, 1), pos=(56, -48)):
    """Does what the back key does (the hub's table walks the dialogs)."""
    return round_button("Back", "back.png", pos, 72, GREY, [call(g.hub, "MainUtility.playClickSound"),
                                                          call(g.hub, "MainUtility.BackPressed")], anchor)


def close_calls(g):
    return [call(g.hub, "MainUtility.playClickSound"), call(g.hub, "MainUtility.BackPressed")]


# ---- canvas child 0: the touch panel that turns the view --------------------------------------------

def touch_panel(g):
    return obj("TouchPanel", rt(stretch=True), [
        image(CLEAR),
        comp("EventTrigger", triggers=[
            {"eventID": "PointerDown", "calls": [call(g.camera, "RotateObject.touchPaneldown")]},
            {"eventID": "PointerUp", "calls": [call(g.camera, "RotateObject.touchPanelup")]}])])


# ---- canvas child 1: the main menu (bar, carousel, backdrop) ----------------------------------------

def select_buttons(g):
    hub = g.hub
    click = call(hub, "MainUtility.playClickSound")
    play = button("Play", "PLAY", (-40, 40), (300, 110), ORANGE, [
        click,
        call(g.level_pkg, "GameObject.SetActive", True),
        *[call(g.pages[p[0]], "GameObject.SetActive", False) for p in PACKS],
        call(hub, "MainUtility.openLevel", oref(g.levels))],
        anchor=(1, 0), pivot=(1, 0), font=44, glyph="play.png")
    customise = button("Customise", "PAINT & PARTS", (40, 40), (300, 80), PURPLE, [
        click, call(g.rotate_target_owner, "VehicleSelect.OpenCustomizeMenu"), call(g.customise, "T_Shop.UpdateLocks")],
        anchor=(0, 0), pivot=(0, 0), font=24,
        glyph="brush.png")
    upgrade = button("Upgrade", "UPGRADE", (40, 136), (300, 80), BLUE, [
        click, call(hub, "UpgradeSystem.OpenUpgrade"), call(g.outer, "GameObject.SetActive", True)],
        anchor=(0, 0), pivot=(0, 0), font=26,
        glyph="wrench.png")
    upgrade["id"] = g.btn_upgrade["id"]
    # The shop: the customisation menu, as PAINT & PARTS opens it.
    shop = button("Shop", "SHOP", (40, 232), (300, 80), [0.78, 0.42, 0.1, 1],
                  list(customise["components"][1]["onClick"]), anchor=(0, 0), pivot=(0, 0), font=26,
                  glyph="cart.png")
    free = button("FreeCoins", "+1000", (-390, -50), (200, 64), GREEN, [
        click, call(hub, "MainUtility.CheckForVideo", "coin")], anchor=(1, 1), font=26, glyph="video.png")
    # top-left: settings, more apps, rate, share, exit
    tl = []
    for i, (name, glyph, caption, calls) in enumerate([
            ("Settings", "gear.png", "SETTINGS", [click, call(hub, "MainUtility.ToggleObject", oref(g.sound_dialog))]),
            ("MoreApps", "apps.png", "MORE GAMES", [click, call(hub, "MainUtility.ToggleObject", oref(g.more_apps))]),
            ("RateUs", "trophy.png", "RATE US", [click, call(hub, "MainUtility.RateUs")]),
            ("ShareGame", "share.png", "SHARE", [click, call(hub, "MainUtility.Share")]),
            ("Wallet", "wallet.png", "WALLET", [click, call(hub, "MainUtility.ToggleObject", oref(g.wallet))]),
            ("ExitGame", "power.png", "EXIT", [click, call(hub, "MainUtility.BackPressed")])]):
        tl.append(round_button(name, glyph, (70 + i * 124, -62), 76, PANEL_HI, calls, anchor=(0, 1), caption=caption))
    duro = button("DuroAd", "TRY NEW GAME", (-40, 156), (300, 72), [0.12, 0.55, 0.6, 1], [
        click, call(g.outer, "GameObject.SetActive", True)], anchor=(1, 0),
                  pivot=(1, 0), font=24, glyph="bolt.png", extra=[online.duro_picture(g)])
    duro["id"] = g.duro_btn["id"]
    bar = obj("Select_Buttons", rt(stretch=True), None, [play, customise, upgrade, shop, free, duro] + tl,
              oid=g.select_buttons["id"])
    return bar


def car_menu(g):
    click = call(g.hub, "MainUtility.playClickSound")
    prev = round_button("PrevCar", "chevron_left.png", (90, 20), 96, PANEL_HI,
                        [click, call(g.rotate_target_owner, "VehicleSelect.PrevCar")], anchor=(0, 0.5))
    prev["id"] = g.prev["id"]
    nxt = round_button("NextCar", "chevron_right.png", (-90, 20), 96, PANEL_HI,
                       [click, call(g.rotate_target_owner, "VehicleSelect.NextCar")], anchor=(1, 0.5))
    nxt["id"] = g.next["id"]
    # The lock: a padlock over the car and its price; shown exactly when the car is for sale.
    lock = obj("Lock", rt((0, 204), (320, 64), (0.5, 0), (0.5, 0)), [image([0, 0, 0, 0.55], "pill.png", False)], [
        icon("Padlock", "lock.png", (-122, 0), 40, GOLD),
        icon("Coin", "coin.png", (-76, 0), 36, GOLD),
        obj("Price", rt((56, 0), (200, 60)), [text("0", 34, "MiddleLeft", GOLD)], oid=g.price_text["id"])],
        oid=g.lock["id"], active=False)
    buy_label = obj("Caption", rt((18, 0), (200, 70)), [text("0", 34, "MiddleCenter")], [
        obj("CoinIcon", rt((-110, 0), (40, 40), (0.5, 0.5)), [image(GOLD, "coin.png", False)])])
    buy = obj("Buy", rt((0, 100), (280, 90), (0.5, 0), (0.5, 0)), [
        image(GREEN, "pill.png"),
        comp("Button", onClick=[click, call(g.rotate_target_owner, "VehicleSelect.purchaseCar")]),
        comp("Animator", enabled=False, states=[
            {"name": "Buy_Button", "length": 0.417, "tracks": [
                {"path": "", "property": "Scale", "keys": [[0, 1, 1, 1], [0.2, 1.12, 1.12, 1], [0.417, 1, 1, 1]]}]},
            {"name": "Buy_Button1", "length": 0.8, "loop": True, "tracks": [
                {"path": "", "property": "Scale", "keys": [[0, 1, 1, 1], [0.4, 1.06, 1.06, 1], [0.8, 1, 1, 1]]}]}])],
        [buy_label], oid=g.buy["id"], active=False)
    return obj("CarSelectMenu", rt(stretch=True), None, [prev, nxt, lock, buy], oid=g.car_menu["id"])


def backdrop(g):
    """Shown behind every open dialog: dims the garage and blocks it."""
    return obj("OuterTouchButton", rt(stretch=True), [image(DIM)], oid=g.outer["id"], active=False)


def main_menu(g):
    return obj("MainMenu", rt(stretch=True), None, [select_buttons(g), car_menu(g), backdrop(g)])


# ---- canvas child 2: the level screen ----------------------------------------------------------------

def level_button(g, n, x, y, number, color, size=150):
    b = obj("Level%d" % n, rt((x, y), (size, size)), [
        image(color, "level_locked.png"),
        comp("Button", onClick=[call(g.hub, "LevelSelect.SelectlevelafterSound", n)])], [
        label("Number", str(number), (0, 16), (size, 70), 52)])
    g.level_buttons[n] = b
    return b


def pack_page(g, name, title, first, color):
    buttons = []
    for i in range(10):
        col, row = i % 5, i // 5
        buttons.append(level_button(g, first + i, (col - 2) * 180, 70 - row * 190, i + 1, color))
    page = obj(name, rt((0, -40), (960, 440)), None, [
        label("Title", title, (0, 250), (700, 60), 36, color)] + buttons, oid=g.pages[name]["id"], active=False)
    return page


def level_pkg(g):
    hub = g.hub
    click = call(hub, "MainUtility.playClickSound")
    cards = []
    entries = [(p[0], p[1], p[3], "%d LEVELS" % 10) for p in PACKS]
    for i, (page, title, color, sub) in enumerate(entries):
        col, row = i % 3, i // 3
        cards.append(obj(title.title().replace(" ", ""), rt(((col - 1) * 300, 110 - row * 250), (270, 220)), [
            image(color, "card.png"),
            comp("Button", onClick=[click, call(g.level_pkg, "GameObject.SetActive", False),
                                    call(hub, "MainUtility.SetTrue", oref(g.pages[page]))])], [
            icon("Icon", "car.png", (0, 30), 90),
            label("Title", title, (0, -50), (260, 40), 26),
            label("Sub", sub, (0, -82), (260, 30), 18, [1, 1, 1, 0.8])]))
    stunt = obj("Stunt", rt((300, -140), (270, 220)), [
        image(PURPLE, "card.png"),
        comp("Button", onClick=[click, call(hub, "UpgradeSystem.openStuntLevels", "s")])], [
        icon("Icon", "star.png", (0, 30), 90), label("Title", "CAR STUNT", (0, -50), (260, 40), 26),
        label("Sub", "FULL UPGRADE", (0, -82), (260, 30), 18, [1, 1, 1, 0.8])])
    endless = obj("EndLess", rt((0, -140), (270, 220)), [
        image([0.12, 0.55, 0.6, 1], "card.png"),
        comp("Button", onClick=[click, call(hub, "UpgradeSystem.openStuntLevels", "e")])], [
        icon("Icon", "infinity.png", (0, 30), 90), label("Title", "ENDLESS", (0, -50), (260, 40), 26),
        label("Sub", "FULL UPGRADE", (0, -82), (260, 30), 18, [1, 1, 1, 0.8])])
    return obj("LevelPkg", rt((0, -30), (900, 520)), None, cards + [endless, stunt], oid=g.level_pkg["id"])


def level_screen(g):
    header = obj("Header", rt((0, 0), (0, 110), (0.5, 1), (0.5, 1)), None, [
        label("Title", "SELECT LEVEL", (0, -55), (700, 70), 44, anchor=(0.5, 1)), back_button(g, pos=(64, -56))])
    header["transform"]["anchorMin"] = [0, 1]
    header["transform"]["anchorMax"] = [1, 1]
    pages = [pack_page(g, *p) for p in PACKS]
    screen = obj("Levels", rt(stretch=True), [image(SCREEN)], [header, level_pkg(g)] + pages, oid=g.levels["id"],
                 active=False)
    return screen


def stunt_screen(g):
    buttons = []
    for i in range(10):
        col, row = i % 5, i // 5
        buttons.append(level_button(g, 40 + i, (col - 2) * 180, 40 - row * 190, i + 1, PURPLE))
    header = obj("Header", rt((0, 0), (0, 110), (0.5, 1), (0.5, 1)), None, [
        label("Title", "CAR STUNT", (0, -55), (700, 70), 44, PURPLE, anchor=(0.5, 1)), back_button(g, pos=(64, -56))])
    header["transform"]["anchorMin"] = [0, 1]
    header["transform"]["anchorMax"] = [1, 1]
    grid = obj("Grid", rt((0, -40), (960, 440)), None, buttons)
    return obj("CarStuntScreen", rt(stretch=True), [image(SCREEN)], [header, grid], oid=g.stunt_screen["id"],
               active=False)


# ---- canvas children 4 and 5: customisation and upgrades (their contents come with the shop) ------

CUSTOM_TABS = ["PAINT", "WHEELS", "SPOILER", "MIRRORS", "NEON"]


def customise_menu(g):
    subs, shop_component = shop.customise_panels(sys.modules[__name__], g, CUSTOM_TABS)
    tabs = []
    for i, name in enumerate(CUSTOM_TABS):
        calls = [call(g.hub, "MainUtility.playClickSound"), call(g.camera, "GarageCamera.SwitchTarget", i)]
        tabs.append(button("Tab" + name.title(), name, (40, 200 - i * 86), (220, 70), PANEL_HI, calls,
                           anchor=(0, 0.5), pivot=(0, 0.5), font=22))
    # each tab shows its own sub-menu and hides the others
    for i, t in enumerate(tabs):
        for j, s in enumerate(subs):
            t["components"][1]["onClick"].append(call(s, "GameObject.SetActive", i == j))
    # Done: the showroom car is made again from what is stored, so an unbought preview goes.
    back = round_button("Done", "check.png", (86, 70), 84, GREEN,
                        [call(g.hub, "MainUtility.playClickSound"), call(g.hub, "MainUtility.BackPressed"),
                         call(g.rotate_target_owner, "VehicleSelect.InitiateCar")],
                        anchor=(0, 0))
    return obj("CustomiseMenu", rt(stretch=True), [shop_component],
               subs + [obj("Tabs", rt(stretch=True), None, tabs), back], oid=g.customise["id"], active=False)


def upgrade_menu(g):
    menu, g.upgrade_fields = shop.upgrade_menu(sys.modules[__name__], g)
    return menu | {"id": g.upgrade["id"]}


# ---- canvas child 6: the video offer ----------------------------------------------------------------

def reward_dialog(g):
    """Body (child 0): 0 message panel (text first, the no-video element second), 1 offer panel (coin
    offer first, the watch button, booster offer third), 2 no-internet panel."""
    w, h = 680, 420
    message = obj("MessagePanel", rt(stretch=True), None, active=False, children=[
        label("Message", "Please wait video not ready yet...", (0, 30), (600, 120), 28, bold=False, overflow="Wrap"),
        obj("NoVideo", rt((0, -60), (600, 60)), None, [label("Hint", "Try again in a moment", (0, 0), (600, 50), 22,
                                                              MUTED, bold=False)], active=False)]
    )
    offer = obj("OfferPanel", rt(stretch=True), None, [
        obj("CoinOffer", rt((0, 40), (600, 120)), None, [
            icon("Coin", "coin.png", (-200, 0), 80, GOLD),
            label("Text", "Watch a video and get 1000 coins", (60, 0), (420, 110), 28, overflow="Wrap")]),
        button("Watch", "WATCH", (0, -110), (280, 84), GREEN, [call(g.hub, "MainUtility.playClickSound"),
                                                              call(g.hub, "MainUtility.showVideo")],
               font=30, glyph="video.png"),
        obj("BoosterOffer", rt((0, 40), (600, 120)), None, [
            icon("Bolt", "bolt.png", (-200, 0), 80, ORANGE),
            label("Text", "Watch a video and get 5 extra boosts", (60, 0), (420, 110), 28, overflow="Wrap")],
            active=False)], active=False)
    offline = obj("NoInternetPanel", rt(stretch=True), None, [
        label("Text", "No internet connection.\nConnect and try again.", (0, 20), (600, 140), 28, bold=False,
              overflow="Wrap")], active=False)
    close = round_button("Close", "cross.png", (w / 2 - 30, h / 2 - 30), 64, RED,
                         [call(g.hub, "MainUtility.playClickSound"), call(g.reward, "GameObject.SetActive", False)])
    body = obj("Body", rt((0, 0), (w, h)), [image(PANEL, "panel.png")],
               [message, offer, offline, title_bar("FREE REWARD", w, h, GREEN), close])
    return obj("RewardDialog", rt(stretch=True), [image(DIM)], [body], oid=g.reward["id"], active=False)


# ---- the other dialogs ------------------------------------------------------------------------------

def simple_dialog(g, name, oid, title, message, color, buttons, size=(680, 400), extra=()):
    w, h = size
    kids = [title_bar(title, w, h, color),
            label("Message", message, (0, 30), (w - 80, 150), 28, bold=False, overflow="Wrap")]
    row = []
    n = len(buttons)
    bw = min(260, (w - 80 - (n - 1) * 20) / max(n, 1))
    for i, (cap, col, calls) in enumerate(buttons):
        x = (i - (n - 1) / 2) * (bw + 20)
        row.append(button(cap.title().replace(" ", ""), cap, (x, -h / 2 + 70), (bw, 76), col, calls, font=26))
    kids.extend(extra)
    return modal(name, panel(size, kids + row)) | {"id": oid["id"]}


def exit_menu(g):
    click = call(g.hub, "MainUtility.playClickSound")
    d = simple_dialog(g, "ExitMenu", g.exit_menu, "EXIT GAME", "Leaving already? Your garage will be waiting.",
                         RED, [("STAY", GREEN, [click, call(g.hub, "MainUtility.BackPressed")]),
                               ("EXIT", RED, [click, call(g.hub, "MainUtility.Exit")])])
    d["components"] = [image(DIM)]  # opened without the backdrop
    return d


def sound_dialog(g):
    w, h = 700, 660
    click = call(g.hub, "MainUtility.playClickSound")
    # each switch's picture is the Image on the button object itself, over a square of its own
    def switch(name, x, sprite, which, caption, oid, y=165):
        back = obj(name + "Back", rt((x, y), (120, 120)), [image(PANEL_HI, "square.png", False)], [
            label("Caption", caption, (0, -78), (170, 30), 20, MUTED)])
        sw = obj(name, rt((x, y + 6), (84, 84)), [image(WHITE, sprite), comp(
            "Button", onClick=[call(g.hub, "MainUtility.OnOff", which)])], oid=oid["id"])
        return [back, sw]

    sound = switch("SoundSwitch", -150, "sound_on.png", "sound", "SOUND", g.sound_btn)
    music = switch("MusicSwitch", 150, "music_on.png", "music", "MUSIC", g.music_btn)
    switches, graphics = shop.graphics_switches(sys.modules[__name__], g, -52)
    body = panel((w, h), [
        title_bar("SETTINGS", w, h, BLUE), *sound, *music, switches,
        button("Controls", "CONTROLS", (-150, -262), (260, 76), PURPLE, [
            click, call(g.control_dialog, "GameObject.SetActive", True),
            call(g.hub, "MainUtility.SetTrue", oref(g.control_dialog)),
            call(g.sound_dialog, "GameObject.SetActive", False)], font=24, glyph="gear.png"),
        button("Close", "CLOSE", (150, -262), (260, 76), GREY, [click, call(g.hub, "MainUtility.BackPressed")],
               font=26)])
    dialog = modal("SoundDialog", body) | {"id": g.sound_dialog["id"]}
    dialog["components"].append(graphics)
    return dialog


def control_dialog(g):
    w, h = 680, 460
    click = call(g.hub, "MainUtility.playClickSound")
    chooser = obj("Chooser", rt((0, 30), (320, 192)), [
        image(WHITE, "control0.png"), comp("Button", onClick=[click, call(g.control_dialog, "ControllSelection.SelectControl")])],
        [label("Hint", "TAP TO CHANGE", (0, -120), (320, 30), 20, MUTED)], oid=g.control_img["id"])
    body = panel((w, h), [title_bar("CONTROLS", w, h, PURPLE), chooser,
                          button("Done", "DONE", (0, -165), (260, 76), GREEN, close_calls(g), font=26)])
    d = modal("ControlSelection", body) | {"id": g.control_dialog["id"]}
    d["components"].append(comp("ControllSelection", controls=[SPR + "control%d.png" % k for k in range(5)],
                                controlImg=ref(chooser["components"][0]["id"])))
    return d


def coin_dialog(g):
    click = call(g.hub, "MainUtility.playClickSound")
    return simple_dialog(g, "CoinDialog", g.coin_dialog, "NOT ENOUGH COINS",
                         "Finish levels to earn coins, or watch a short video for 1000 coins.", ORANGE,
                         [("FREE COINS", GREEN, [click, call(g.hub, "MainUtility.BackPressed"),
                                                 call(g.hub, "MainUtility.CheckForVideo", "coin")]),
                          ("CLOSE", GREY, [click, call(g.hub, "MainUtility.BackPressed")])])


def unlock_alert(g):
    click = call(g.hub, "MainUtility.playClickSound")
    return simple_dialog(g, "UnLockCarAlertDialog", g.unlock_alert, "CAR LOCKED",
                         "Buy this car first, or pick a car you own.", ORANGE,
                         [("OK", GREY, [click, call(g.hub, "MainUtility.BackPressed")])])


def unlock_confirm(g):
    """The purchase confirmation; its confirm button is the second child of its first child."""
    click = call(g.hub, "MainUtility.playClickSound")
    w, h = 680, 400
    body = panel((w, h), [
        title_bar("BUY CAR", w, h, GREEN),
        button("Confirm", "BUY", (-140, -130), (240, 76), GREEN, [], font=28, glyph="check.png"),
        label("Message", "Buy this car for its price in coins?", (0, 30), (600, 140), 28, bold=False, overflow="Wrap"),
        button("Cancel", "CANCEL", (140, -130), (240, 76), GREY, [click, call(g.hub, "MainUtility.BackPressed")],
               font=26)])
    return modal("UnLockCarAlertDialog1", body) | {"id": g.unlock_confirm["id"]}


def soon_dialog(g):
    click = call(g.hub, "MainUtility.playClickSound")
    return simple_dialog(g, "SoonDialog", g.soon, "COMING SOON", "This part of the garage opens in an update.", BLUE,
                         [("OK", GREY, [click, call(g.hub, "MainUtility.BackPressed")])])


def lock_dialog(g):
    """The level lock dialog: its child 3 is the buy button (bound at run time), so the panel's parts
    are the dialog's own children, drawn over the panel (child 0)."""
    click = call(g.hub, "MainUtility.playClickSound")
    w, h = 680, 420
    back = obj("Panel", rt((0, 0), (w, h)), [image(PANEL, "panel.png")], [
        title_bar("LEVEL LOCKED", w, h, ORANGE),
        label("Message", "Finish the level before it, or unlock it now.", (0, 60), (600, 80), 28, bold=False,
              overflow="Wrap")])
    price = obj("PriceRow", rt((0, -30), (300, 60)), None, [
        icon("Coin", "coin.png", (-70, 0), 44, GOLD),
        obj("Price", rt((64, 0), (180, 60)), [text("0", 40, "MiddleLeft", GOLD)], oid=g.lock_price["id"])])
    cancel = button("Cancel", "CANCEL", (140, -140), (240, 76), GREY, [
        click, call(g.levels, "GameObject.SetActive", True), call(g.hub, "MainUtility.SetTrue", oref(g.levels)),
        call(g.lock_dialog, "GameObject.SetActive", False)], font=26)
    unlock = button("Unlock", "UNLOCK", (-140, -140), (240, 76), GREEN, [], font=28, glyph="lock.png")
    return obj("LockAlertDialog", rt(stretch=True), [image(CLEAR)], [back, price, cancel, unlock],
               oid=g.lock_dialog["id"], active=False)


def internet_dialog(g):
    click = call(g.hub, "MainUtility.playClickSound")
    return simple_dialog(g, "InternetDialog", g.internet, "NO INTERNET", "Connect to the internet and try again.", RED,
                         [("OK", GREY, [click, call(g.hub, "MainUtility.BackPressed")])])


def app_install(g):
    """Install offer; its install button is the second child of the first child of its first child."""
    click = call(g.hub, "MainUtility.playClickSound")
    w, h = 680, 420
    content = obj("Content", rt(stretch=True), None, [
        label("Message", "Install this game and get 5000 coins!", (0, 40), (600, 120), 30, overflow="Wrap"),
        button("Install", "INSTALL", (-140, -130), (240, 76), GREEN, [click], font=28),
        button("Later", "LATER", (140, -130), (240, 76), GREY, [click, call(g.hub, "MainUtility.BackPressed")],
               font=26)])
    body = obj("Panel", rt((0, 0), (w, h)), [image(PANEL, "panel.png")], [content, title_bar("FREE COINS", w, h, GREEN)])
    return modal("AppInstallDialog", body) | {"id": g.app_install["id"]}


def more_apps(g):
    """The more-apps list: first child's first child holds 0 title, 1 the list frame, 2 the list
    (entries are built under it), 3 the notice shown while the list is empty; the template entry."""
    w, h = 900, 560
    # The entry: the game's square icon with its name below it, light on the dark frame (a name on
    # the icon itself is lost on a dark icon and runs past its edges).
    template = obj("MoreAppButton", rt((0, 80), (150, 150)), [image(WHITE, "card.png"), comp("Button")], [
        label("Name", "", (0, -96), (186, 30), 17, WHITE)], oid=g.more_app_button["id"], active=False)
    frame = obj("Frame", rt((0, 5), (820, 350)), [image([0, 0, 0, 0.25], "panel.png", False)], active=False)
    listing = obj("List", rt((0, 30), (820, 400)), None, [], active=False)
    empty = label("Empty", "More games are on their way.", (0, -20), (700, 80), 28, MUTED, bold=False)
    body = obj("Body", rt(stretch=True), None, [title_bar("MORE GAMES", w, h, BLUE), frame, listing, empty])
    close = round_button("Close", "cross.png", (w / 2 - 34, h / 2 - 34), 60, RED, close_calls(g))
    p = obj("Panel", rt((0, 0), (w, h)), [image(PANEL, "panel.png")],
            [body, close, template, online.featured_button(g)])
    return modal("MoreAppList", p) | {"id": g.more_apps["id"]}


def fully_upgrade(g):
    """The special modes' gate; its message is the text on its first child's first child."""
    click = call(g.hub, "MainUtility.playClickSound")
    w, h = 680, 400
    body = obj("Panel", rt((0, 0), (w, h)), [image(PANEL, "panel.png")], [
        label("Message", "Fully upgrade your car to start with Car Stunt", (0, 30), (600, 140), 30, overflow="Wrap"),
        title_bar("FULL UPGRADE NEEDED", w, h, PURPLE),
        button("Upgrade", "UPGRADE", (-140, -130), (240, 76), BLUE, [
            click, call(g.hub, "MainUtility.BackPressed"), call(g.hub, "MainUtility.ToggleObject", oref(g.upgrade))],
            font=26, glyph="wrench.png"),
        button("Close", "CLOSE", (140, -130), (240, 76), GREY, [click, call(g.hub, "MainUtility.BackPressed")],
               font=26)])
    return modal("FullyUpgradeDialog", body) | {"id": g.fully_upgrade["id"]}


def top_bar(g):
    """Always on top: the coin balance."""
    return obj("TopBar", rt(stretch=True), None, [
        obj("Coins", rt((-30, -50), (240, 68), (1, 1), (1, 0.5)), [image([0, 0, 0, 0.6], "pill.png", False)], [
            icon("Coin", "coin.png", (-86, 0), 46, GOLD),
            obj("CoinTXT", rt((22, 0), (160, 60)), [text("0", 36, "MiddleCenter", GOLD)], oid=g.coin_text["id"])])])


def share_notice(g):
    return obj("ShareNotice", rt((0, 60), (620, 70), (0.5, 0), (0.5, 0)), [image([0, 0, 0, 0.8], "pill.png", False)], [
        label("Text", "Link to the game copied. Paste it to share!", (0, 0), (600, 60), 24)],
        oid=g.share_notice["id"], active=False)


def loading(g):
    """"Loading" (active) with the loading screen as its first child."""
    bar_bg = obj("Bar", rt((0, -140), (600, 14)), [image([1, 1, 1, 0.15], None, False)], [
        obj("Fill", rt(stretch=True), [image(ORANGE, None, False, imageType="Filled", fillMethod="Horizontal",
                                             fillOrigin=0, fillAmount=0)], oid=g.loading_bar["id"])])
    screen = obj("LoadingScreen", rt(stretch=True), [image(SCREEN)], [
        label("Caption", "Loading...", (0, -60), (600, 70), 44),
        obj("Spinner", rt((0, 90), (130, 130)), [image(ORANGE, None, False), comp("RotateProgressbar", speed=240)],
            [obj("Hole", rt((0, 0), (100, 100)), [image(SCREEN, None, False)])]),
        label("Tip", "Tip: boost on the straights, ease off before the bends.", (0, -220), (900, 40), 22, MUTED,
              bold=False),
        bar_bg], oid=g.loading_screen["id"], active=False)
    screen["children"][1]["components"][0]["sprite"] = "sprites/level/spinner.png"
    screen["children"][1]["children"] = []
    return obj("Loading", rt(stretch=True), None, [screen])


CANVAS = [  # canvas order (see the module text for the fixed positions)
    touch_panel, main_menu, level_screen, stunt_screen, customise_menu, upgrade_menu,  # 0..5
    reward_dialog,                                                                      # 6
    exit_menu, sound_dialog, control_dialog, coin_dialog, unlock_alert, unlock_confirm, soon_dialog,
    lock_dialog, internet_dialog, app_install, more_apps, fully_upgrade, online.promotion_picture, online.wallet,
    top_bar, share_notice, loading,
]


# ---- the showroom ---------------------------------------------------------------------------------

MATERIALS = {
    "GarageFloor.json": {"color": [0.16, 0.17, 0.2, 1]},
    "GarageWall.json": {"color": [0.2, 0.22, 0.27, 1]},
    "GarageTurntable.json": {"color": [0.28, 0.3, 0.35, 1]},
    "GarageGlow.json": {"color": [0.95, 0.45, 0.1, 1], "emission": [0.7, 0.3, 0.05]},
    "GarageStrip.json": {"color": [0.42, 0.5, 0.62, 1], "emission": [0.3, 0.36, 0.46], "unlit": True},
    "GarageTyre.json": {"color": [0.06, 0.06, 0.07, 1]},
    "GarageChest.json": {"color": [0.75, 0.12, 0.1, 1]},
}

SPOT = (0.0, 0.2, 0.0)  # top of the turntable
# Camera viewpoints, one per customisation tab in CUSTOM_TABS order; 0 is also the hub's view. The car
# on CarSpot faces (-0.5, 0, -0.87): its front toward -Z, its left side toward +X.
VIEWS = [
    (4.6, 1.9, -5.6),   # PAINT: the whole car, front three-quarter
    (6.6, 0.8, -4.2),   # WHEELS: low along the left side, both wheels
    (3.2, 2.9, 5.2),    # SPOILER: above the boot, from behind
    (2.6, 1.75, -3.9),  # MIRRORS: ahead of the front door, a little above the mirror
    (-4.4, 2.7, 3.9),   # NEON: above the right rear, the glow on the floor round the car
]


def box(name, pos, scale, material, rot=(0, 0, 0)):
    return obj(name, tr(pos, rot, scale), [comp("MeshRenderer", mesh="box", material="materials/" + material)])


def cylinder(name, pos, scale, material):
    return obj(name, tr(pos, scale=scale), [comp("MeshRenderer", mesh="cylinder", material="materials/" + material)])


def showroom(g):
    parts = [
        box("Floor", (0, -0.05, 0), (60, 0.1, 60), "GarageFloor.json"),
        box("BackWall", (0, 4, 14), (40, 8, 0.4), "GarageWall.json"),
        box("LeftWall", (-14, 4, 0), (0.4, 8, 40), "GarageWall.json"),
        box("RightWall", (14, 4, 0), (0.4, 8, 40), "GarageWall.json"),
        box("FrontWall", (0, 4, -14), (40, 8, 0.4), "GarageWall.json"),
        box("Ceiling", (0, 8, 0), (40, 0.3, 40), "GarageWall.json"),
        # The mesh is 2 m tall: the turntable's top is SPOT's height, where the wheels stand.
        cylinder("Turntable", (0, SPOT[1] / 2, 0), (6.0, SPOT[1] / 2, 6.0), "GarageTurntable.json"),
        cylinder("TurntableRing", (0, 0.03, 0), (6.5, 0.06, 6.5), "GarageGlow.json"),
    ]
    # One soft strip low on the back wall: a bright, thin line up high ran behind the hub's top buttons.
    parts.append(box("BackStrip0", (0, 1.6, 13.75), (26, 0.3, 0.1), "GarageStrip.json"))
    for i, x in enumerate((-9, -3, 3, 9)):
        parts.append(box("BackPanel%d" % i, (x, 3.7, 13.76), (5.2, 3.4, 0.05), "GarageTurntable.json"))
    for i, (x, z) in enumerate([(-10, 10), (-10, 8.8), (-8.8, 10)]):
        for k in range(3):
            parts.append(cylinder("Tyre%d_%d" % (i, k), (x, 0.18 + 0.36 * k, z), (1.3, 0.17, 1.3), "GarageTyre.json"))
    parts += [box("ToolChest", (10, 0.8, 11), (2.4, 1.6, 1.0), "GarageChest.json"),
              box("ToolChestTop", (10, 1.75, 11), (2.5, 0.3, 1.1), "GarageWall.json")]

    spot = obj("CarSpot", tr((SPOT[0], SPOT[1] + CAR_HEIGHT, SPOT[2]), (0, 210, 0)), oid=g.spot["id"])
    look_at = obj("LookAt", tr(LOOK_AT), oid=g.look_at["id"])
    views = []
    for i, v in enumerate(VIEWS):
        views.append(obj("View%d" % i, tr(v)))
    g.views = views
    lights = [
        obj("KeyLight", tr(rot=(50, -35, 0)), [comp("Light", lightType="Directional", color=[1, 0.96, 0.9], intensity=0.8)]),
        obj("TopLight", tr((0, 6.5, 0)), [comp("Light", lightType="Point", color=[1, 0.95, 0.88], intensity=2.2, range=14)]),
        obj("WarmFill", tr((-6, 3, -5)), [comp("Light", lightType="Point", color=[1, 0.6, 0.3], intensity=1.4, range=12)]),
        obj("CoolRim", tr((6, 3, 6)), [comp("Light", lightType="Point", color=[0.4, 0.6, 1], intensity=1.6, range=14)]),
    ]
    sky = obj("Sky", None, [comp("RenderSettings", skyColor=[0.05, 0.06, 0.08, 1], ambientLight=[0.32, 0.33, 0.37, 1],
                                 fog=False)])
    return [obj("Showroom", None, None, parts), spot, look_at, obj("Views", None, None, views)] + lights + [sky]


def look_rotation(frm, to):
    """Euler angles (x pitch, y yaw) that turn +Z from `frm` toward `to`."""
    dx, dy, dz = to[0] - frm[0], to[1] - frm[1], to[2] - frm[2]
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return (pitch, yaw, 0)


LOOK_AT = (0, 0.75, 0)


def camera(g, customise_id):
    return obj("Main Camera", tr(VIEWS[0], look_rotation(VIEWS[0], LOOK_AT)), [
        comp("Camera", fieldOfView=50, nearClipPlane=0.1, farClipPlane=200),
        # yawOffset: the shop's panels cover the right 40 % of the screen; 9 degrees puts the car in
        # the middle of what is left.
        comp("GarageCamera", target=ref(g.look_at), points=[ref(v) for v in g.views], smoothTime=3.0,
             custom_menu=ref(customise_id), yawOffset=9.0),
        comp("RotateObject", rotateSpeed=1.5, customPanel=ref(customise_id), rewardDialog=ref(g.reward),
             exitDialog=ref(g.exit_menu), outerTouchObject=ref(g.outer))], tag="MainCamera", oid=g.camera["id"])


def hub(g):
    return obj("GarageManager", None, [
        comp("AudioSource", clip="sounds/button_click.wav", playOnAwake=False),
        comp("MainUtility", coinText=ref(g.coin_text_comp), coinPanel=ref(g.coin_dialog), outerTouchObject=ref(g.outer),
             exitMenu=ref(g.exit_menu), Select_Buttons=ref(g.select_buttons), OuterObject=ref(g.outer),
             LevelSelect=ref(g.levels), LevelPkg=ref(g.level_pkg),
             BeginnerLevels=ref(g.pages["BeginnerLevels"]), intermediateLevels=ref(g.pages["intermediateLevels"]),
             expertLevels=ref(g.pages["ExpertLevels"]), advanceLevels=ref(g.pages["AdvanceLevels"]),
             CarStuntScreen=ref(g.stunt_screen), fullyUpgradeDialog=ref(g.fully_upgrade), upgrade=ref(g.upgrade),
             controlType=ref(g.control_dialog), settingDialog=ref(g.sound_dialog), customiseMenu=ref(g.customise),
             carSelectMenu=ref(g.car_menu), coinDialog=ref(g.coin_dialog), unlockAlertDialog=ref(g.unlock_alert),
             unlockAlertDialog1=ref(g.unlock_confirm), soonDialog=ref(g.soon), preCompleteDialog=ref(g.lock_dialog),
             internetDialog=ref(g.internet), rewardDialog=ref(g.reward), AppInstallDialog=ref(g.app_install),
             moreAppContent=ref(g.more_apps), adImage=ref(g.ad_image), SoundonOffbtn=ref(g.sound_btn),
             MusiconOffbtn=ref(g.music_btn),
             soundImgs=[SPR + "sound_on.png", SPR + "sound_off.png"],
             musicImgs=[SPR + "music_on.png", SPR + "music_off.png"], btnUpgrade=ref(g.btn_upgrade_comp),
             duroAdBtn=ref(g.duro_btn), Buy_button=ref(g.buy), LockImage=ref(g.lock),
             MoreAppButton=ref(g.more_app_button), shareNotice=ref(g.share_notice)),
        comp("LevelSelect", Levels=[ref(b) for b in g.level_buttons],
             lockLvlSprite=SPR + "level_locked.png", unlockLvelSprite=SPR + "level_open.png",
             lockLevelDialog=ref(g.lock_dialog), LevelPanel=ref(g.levels), outerObject=ref(g.outer),
             coinDialog=ref(g.coin_dialog), coinsText=ref(g.coin_text_comp), customMenuObject=ref(g.customise),
             carSelectMenu=ref(g.car_menu), customMenuDialog=ref(g.customise),
             levelPrices=[level_price(n) for n in range(51)], lockPriceText=ref(g.lock_price_comp),
             loadingBar=ref(g.loading_bar_comp)),
        comp("VehicleSelect", vehicles=[c[0] for c in CARS], point=ref(g.spot), Values=[c[1] for c in CARS],
             spawnLift=[round(-(CAR_HEIGHT + resting_ground(c[0])), 4) for c in CARS],
             Lock=ref(g.lock), Buy=ref(g.buy), vehiclePriceText=ref(g.price_text_comp), prevBtn=ref(g.prev),
             nextBtn=ref(g.next), selectButtons=ref(g.select_buttons), mainMenu=ref(g.car_menu),
             customizeMenu=ref(g.customise), unlockAlertDialog=ref(g.unlock_alert),
             unlockCarAlertDialog=ref(g.unlock_confirm)),
        comp("UpgradeSystem", enginePrice=shop.ENGINE_PRICE, speedPrice=shop.SPEED_PRICE, brakePrice=shop.BRAKE_PRICE,
             fullyUpgradeDialog=ref(g.fully_upgrade), CarStuntScreen=ref(g.stunt_screen), levelScreen=ref(g.levels),
             coinsText=ref(g.coin_text_comp), upgradeMenu=ref(g.upgrade), Shop=ref(g.coin_dialog),
             selectButtons=ref(g.select_buttons), unlockCarAlertDialog=ref(g.unlock_confirm), outerObject=ref(g.outer),
             **g.upgrade_fields),
    ], oid=g.hub["id"])


def resting_ground(prefab):
    """Where the ground is below a car template's root with the car at rest: its "Model" (built in the
    ground's frame) sits there. CarSpot stands CAR_HEIGHT above the turntable, so each car is lowered
    by CAR_HEIGHT plus this (negative) height to put its tyres on the turntable."""
    with open(os.path.join(ROOT, "assets", prefab)) as f:
        root = json.load(f)["objects"][0]
    model = next(c for c in root["children"] if c["name"] == "Model")
    return model["transform"]["position"][1]


def component_id(o, type_):
    for c in o.get("components", []):
        if c["type"] == type_:
            return c["id"]
    raise KeyError("%s has no %s" % (o["name"], type_))


def find(tree, oid):
    stack = list(tree)
    while stack:
        o = stack.pop()
        if o.get("id") == oid:
            return o
        stack.extend(o.get("children", []))
    raise KeyError(oid)


def build():
    g = Garage()
    online.add_ids(g)
    g.rotate_target_owner = g.hub  # the carousel lives on the hub object
    world = showroom(g)
    children = [f(g) for f in CANVAS]
    assert children[1]["children"][2]["name"] == "OuterTouchButton"
    assert children[6]["name"] == "RewardDialog"
    canvas = obj("Canvas", {"type": "RectTransform"},
                 [comp("Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=1)], children)
    # components the hub points at by component id
    g.coin_text_comp = {"id": component_id(find(children, g.coin_text["id"]), "Text")}
    g.price_text_comp = {"id": component_id(find(children, g.price_text["id"]), "Text")}
    g.lock_price_comp = {"id": component_id(find(children, g.lock_price["id"]), "Text")}
    g.loading_bar_comp = {"id": component_id(find(children, g.loading_bar["id"]), "Image")}
    g.btn_upgrade_comp = {"id": component_id(find(children, g.btn_upgrade["id"]), "Button")}
    assert all(b is not None for b in g.level_buttons[:50])
    g.level_buttons = g.level_buttons[:50]
    lock = find(children, g.lock_dialog["id"])
    assert lock["children"][3]["name"] == "Unlock"
    objects = [camera(g, g.customise)] + world + [canvas, hub(g), online.feed_object(g, children)]
    return {"objects": objects}


def main(argv):
    if "--no-sprites" not in argv:
        import garage_sprites  # tools/, on the path of tools/make_garage.py
        garage_sprites.main(ROOT)
    for name, m in MATERIALS.items():
        with open(os.path.join(ROOT, "assets", "materials", name), "w") as f:
            json.dump(m, f)
            f.write("\n")
    write_json("assets/scenes/Garage.json", build())
