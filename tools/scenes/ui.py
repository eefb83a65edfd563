"""UI helpers (UI units of the 1280x720 reference canvas, matched by height): rects, texts, images,
buttons, pointer bindings and dialogs. Shared by every generated scene with a canvas."""
from .scene import comp, obj, ref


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


def dialog(name, header_color, children_of_panel, active=False, panel_size=(720, 470), panel_color=None, dim=None):
    """A full-screen dim layer (blocks what is under it) with a centred panel as its first child."""
    panel = obj("Panel", rt((0, 0), panel_size), [image(panel_color or PANEL)], children_of_panel)
    return obj(name, rt(stretch=True), [image(dim or DIM)], [panel], active=active)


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
