"""The garage's shop panels: the customisation sub-menus (paint, wheels, spoilers, mirrors, neon) with
their item tiles for T_Shop, the upgrade menu for UpgradeSystem, and the level switches of the
settings dialog (GraphicsSettings). garage.py places them."""
from .scene import comp, obj, ref
from .ui import rt

# Prices by item number; item 0 of every kind is free and owned.
RING_NAMES = ["STAR", "TEN", "DISH", "SPLIT", "TURBINE", "MESH"]
RING_PRICE = [0, 800, 1200, 1600, 2200, 3000]
MIRROR_NAMES = ["CLASSIC", "AERO", "CARBON"]
MIRROR_PRICE = [0, 600, 1100]
SPOILER_NAMES = ["LIP", "GT WING", "RACE WING", "ROOF"]
SPOILER_PRICE = [0, 1000, 1800, 1400]
# Paint: entry 0 is each car's factory colour (the car's own ColorLoader list); the others are the
# palette every car shares (tools/make_cars.py PALETTE).
PAINT = [(0.5, 0.5, 0.52), (0.92, 0.92, 0.93), (0.06, 0.06, 0.07), (0.80, 0.06, 0.05), (0.08, 0.28, 0.75),
         (0.98, 0.78, 0.05), (0.10, 0.55, 0.25), (0.95, 0.40, 0.05)]
PAINT_PRICE = [0, 500, 500, 700, 700, 900, 900, 1200]
NEON = [(0.15, 0.75, 1.0), (1.0, 0.1, 0.1), (0.1, 1.0, 0.3), (1.0, 0.2, 0.9), (1.0, 0.85, 0.1), (1.0, 1.0, 1.0),
        (0.55, 0.2, 1.0), (1.0, 0.45, 0.05)]
NEON_PRICE = [0, 600, 600, 800, 800, 1000, 1000, 1500]

UPGRADE_LINES = [("ENGINE", "Engine"), ("TOP SPEED", "Speed"), ("BRAKES", "Brake")]
# Coins for each upgrade step, by the level before it (UpgradeSystem on the garage's hub).
ENGINE_PRICE = [500 * (i + 1) for i in range(10)]
SPEED_PRICE = [500 * (i + 1) for i in range(10)]
BRAKE_PRICE = [400 * (i + 1) for i in range(10)]


def _tile(ui, g, name, caption, color, price, calls, pos, shop_refs, kind, picture=None):
    """One item: the tile (a button), its picture (a colour swatch, or the part's own picture with
    its name under it), the price with a coin, the lock over it."""
    # the padlock on a dark plate, so it reads on the white and light swatches too
    lock = obj("Lock", rt((40, 38), (38, 38)), [ui.image([0.06, 0.07, 0.1, 0.85], "square.png", False)],
               [ui.icon("Icon", "lock.png", (0, 0), 26)])
    price_label = ui.label("Price", str(price), (6, -46), (110, 28), 20, ui.GOLD)
    coin = ui.icon("Coin", "coin.png", (-46, -46), 22, ui.GOLD)
    if picture:
        w = 84 if picture.startswith("spoiler") else 64
        swatch = obj("Swatch", rt((0, 22), (w, 64 * w // 84 if w == 84 else 64)), [ui.image(ui.WHITE, picture, False)])
    else:
        swatch = obj("Swatch", rt((0, 8), (96, 64)), [ui.image(color, "pill.png", False)])
    kids = [swatch]
    if caption:
        kids.append(ui.label("Name", caption, (0, -17) if picture else (0, 8), (130, 26), 15 if picture else 17,
                             ui.WHITE))
    kids += [coin, price_label, lock]
    tile = obj(name, rt(pos, (140, 130)), [ui.image(ui.PANEL_HI, "square.png"), comp("Button", onClick=calls)], kids)
    shop_refs[kind + "Locks"].append(lock)
    shop_refs[kind + "PriceTexts"].append(price_label)
    shop_refs[kind + "Icons"].append(swatch)
    return tile


def customise_panels(ui, g, tabs):
    """The five sub-menus in the order of `tabs` ("PAINT", "WHEELS", "SPOILER", "MIRRORS", "NEON"), and the
    T_Shop component that sells their items. Returns (sub_menus, shop component)."""
    shop = g.customise  # the shop sits on the customisation menu
    click = ui.call(g.hub, "MainUtility.playClickSound")
    refs = {k + s: [] for k in ("ring", "mirror", "spoiler", "color", "neon") for s in ("Locks", "PriceTexts", "Icons")}
    items = {
        "PAINT": ("color", "T_Shop.BuyColor", [None] * len(PAINT), PAINT, PAINT_PRICE),
        "WHEELS": ("ring", "T_Shop.BuyRing", RING_NAMES, None, RING_PRICE),
        "SPOILER": ("spoiler", "T_Shop.BuySpoiler", SPOILER_NAMES, None, SPOILER_PRICE),
        "MIRRORS": ("mirror", "T_Shop.BuyMirror", MIRROR_NAMES, None, MIRROR_PRICE),
        "NEON": ("neon", "T_Shop.BuyNeonColor", [None] * len(NEON), NEON, NEON_PRICE),
    }
    subs = []
    for i, tab in enumerate(tabs):
        kind, op, names, colors, prices = items[tab]
        tiles = []
        for n, price in enumerate(prices):
            col, row = n % 3, n // 3
            caption = names[n] if names[n] else ("FACTORY" if kind == "color" and n == 0 else None)
            color = list(colors[n]) + [1] if colors else None
            picture = None if colors else {"ring": "rim", "spoiler": "spoiler", "mirror": "mirror"}[kind] + "%d.png" % n
            tiles.append(_tile(ui, g, "Item%d" % n, caption, color, price, [click, ui.call(shop, op, n)],
                               (-150 + col * 150, 95 - row * 140), refs, kind, picture))
        subs.append(obj(tab.title(), rt((-30, -20), (480, 520), (1, 0.5), (1, 0.5)), [ui.image(ui.PANEL, "panel.png")], [
            ui.label("Title", tab, (0, 225), (420, 50), 30)] + [obj("Items", rt((0, 18), (460, 440)), None, tiles)],
            active=(i == 0)))
    component = comp("T_Shop", shopWindow=ref(g.coin_dialog),
                     ringPrice=RING_PRICE, mirrorPrice=MIRROR_PRICE, spoilerPrice=SPOILER_PRICE,
                     colorPrice=PAINT_PRICE, neonPrice=NEON_PRICE,
                     CarColors=[list(c) + [1] for c in PAINT], NeonColors=[list(c) + [1] for c in NEON],
                     **{k: [ref(o) for o in v] if not k.endswith("PriceTexts") else [ref(o["components"][0]) for o in v]
                        for k, v in refs.items()})
    return subs, component


def upgrade_menu(ui, g):
    """Upgrade_Menu: child 0 the title text, then the panel with the three lines (level text, price text
    whose first child is the coin, the buy button). Returns (menu object, UpgradeSystem field refs)."""
    w, h = 760, 520
    click = ui.call(g.hub, "MainUtility.playClickSound")
    # Child 0, so drawn first: it stands above the panel, not on it.
    title = ui.label("Title", "Upgrade", (0, h / 2 + 40), (600, 60), 36)
    lines, fields = [], {}
    for i, (caption, key) in enumerate(UPGRADE_LINES):
        level = ui.label("Level", "0 /10", (-10, 0), (140, 60), 26, ui.GOLD, align="MiddleRight")
        price = obj("Price", rt((195, 0), (120, 60)), [ui.text("0", 24, "MiddleRight", ui.WHITE, True)],
                    [ui.icon("Coin", "coin.png", (-74, 0), 30, ui.GOLD)])
        buy = ui.button("Buy", "+", (300, 0), (80, 64), ui.GREEN, [click, ui.call(g.hub, "UpgradeSystem.%sUpgrade" % key)],
                        font=34)
        bar = obj(key, rt((0, 125 - i * 108), (700, 90)), [ui.image(ui.PANEL_HI, "pill.png")], [
            ui.label("Name", caption, (-190, 0), (280, 60), 26, align="MiddleLeft"), level, price, buy])
        lines.append(bar)
        lower = key.lower()
        fields[{"Engine": "EngineTXT", "Speed": "SpeedTXT", "Brake": "BrakeTXT"}[key]] = ref(level["components"][0])
        fields[lower + "PriceText"] = ref(price["components"][0])
        fields[lower + "Button"] = ref(buy["components"][1])
    body = ui.panel((w, h), [ui.title_bar("UPGRADE", w, h, ui.BLUE)] + lines + [
        ui.button("Close", "CLOSE", (0, -205), (240, 64), ui.GREY, ui.close_calls(g), font=26)])
    return obj("Upgrade_Menu", rt(stretch=True), [ui.image(ui.CLEAR)], [title, body], active=False), fields


def graphics_switches(ui, g, y):
    """Two rows of switches: for the level scenes (ambient sound, light shafts, bloom) and, under them,
    for every scene (edge smoothing, the sun's shadows); the GraphicsSettings component that flips them.
    Returns (rows object, component)."""
    click = ui.call(g.hub, "MainUtility.playClickSound")
    texts = {}

    def switch(caption, name, call, field, x, row_y, width, state):
        label = ui.label("State", state, (0, -6), (width - 10, 40), 26, ui.GOLD)
        texts[field] = ref(label["components"][0])
        return obj(name, rt((x, row_y), (width, 84)),
                   [ui.image(ui.PANEL_HI, "pill.png"), comp("Button", onClick=[click, call])],
                   [ui.label("Caption", caption, (0, 24), (width - 10, 30), 18, ui.MUTED), label])

    toggle = lambda key: ui.call(g.sound_dialog, "GraphicsSettings.Toggle", key)
    level = [switch(caption, key, toggle(key), field, -210 + i * 210, 0, 190, "OFF")
             for i, (caption, key, field) in enumerate([("AMBIENCE", "AmbientSound", "ambientText"),
                                                        ("LIGHT SHAFTS", "Shaft", "shaftText"),
                                                        ("BLOOM", "amplifyColor", "bloomText")])]
    screen = [switch("SMOOTH EDGES", "AntiAliasing", ui.call(g.sound_dialog, "GraphicsSettings.CycleAntiAliasing"),
                     "antiAliasingText", -110, 0, 200, "FXAA"),
              switch("SHADOWS", "Shadows", toggle("Shadows"), "shadowsText", 110, 0, 200, "ON")]
    rows = obj("Graphics", rt((0, y), (640, 200)), None, [
        obj("LevelSwitches", rt((0, 50), (640, 90)), None, level),
        obj("ScreenSwitches", rt((0, -50), (640, 90)), None, screen)])
    return rows, comp("GraphicsSettings", **texts)
