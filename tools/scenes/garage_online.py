"""The garage's online screens: the promotion feed's pictures (ReadJson) and the reward wallet
(FirstSceneController), built with the garage's UI helpers (tools/scenes/garage.py).

    add_ids(g)            ids of the objects below, before the canvas is built
    promotion_picture(g)  the full-screen promotion picture ("AdImage") with its download and close buttons
    duro_picture(g)       the promoted sibling app's picture, a child of the hub's sibling button
    featured_button(g)    the more-apps list's button that shows the next cached promotion picture
    wallet(g)             the wallet screen ("RewardWallet")
    feed_object(g)        the scene object carrying ReadJson

The wallet screen's children, as the code reads them: the toast "Msg" has its text as child 0; each
history row ("HistoryRow", the template, kept inactive) has five texts as children 0-4: number, type,
rupees, dollars, status.
"""
from . import garage as gs
from .scene import ID, comp, obj, ref
from .ui import rt

W, H = 1280, 720


def add_ids(g):
    for n in ("feed_object_id", "wallet", "wallet_exit", "wallet_msg", "history_content", "history_row", "wallet_offline",
              "native_panel", "drawer_paypal", "drawer_paytm", "drawer_bank", "withdraw_panel"):
        setattr(g, n, {"id": ID()})
    g.ad_image_comp = comp("Image", color=[1, 1, 1, 1], raycastTarget=True, preserveAspect=True)
    g.duro_comp = comp("Image", color=[1, 1, 1, 1], raycastTarget=False, preserveAspect=True)


def _text_comp(s, size, color=None, align="MiddleCenter", bold=True):
    return gs.text(s, size, align, color or gs.WHITE, bold)


def _label_with(name, comp_, pos, size, anchor=(0.5, 0.5)):
    return obj(name, rt(pos, size, anchor), [comp_])


# ---- the promotion feed -------------------------------------------------------------------------------

def promotion_picture(g):
    """Full-screen promotion picture: ReadJson shows a cached picture in its Image; the back key and the
    close button hide it; the install button opens the picture's store link."""
    feed = g.feed_object_id
    download = gs.button("Download", "INSTALL NOW", (0, 56), (320, 84), gs.GREEN, [
        gs.call(g.hub, "MainUtility.playClickSound"), gs.call(feed, "ReadJson.ClickonDownloadButton")],
        anchor=(0.5, 0), pivot=(0.5, 0), font=30, glyph="play.png")
    # top left: the top bar (coins) stays over the top right corner
    close = gs.round_button("Close", "cross.png", (56, -48), 72, gs.RED, [
        gs.call(g.hub, "MainUtility.playClickSound"), gs.call(feed, "ReadJson.clickCloseButton")], anchor=(0, 1))
    return obj("AdImage", rt(stretch=True), [g.ad_image_comp], [download, close],
               oid=g.ad_image["id"], active=False)


def duro_picture(g):
    """The promoted sibling app's cached picture, hidden with the hub's sibling button: up in the
    right-hand corner under the coin balance, clear of the carousel's ">" arrow between them."""
    return obj("DuroAd", rt((0, 220), (300, 160), (0.5, 1), (0.5, 0)), [g.duro_comp], active=False)


def featured_button(g):
    """Closes the more-apps list and shows the next cached promotion picture."""
    return gs.button("Featured", "FEATURED GAME", (0, 34), (300, 64), gs.ORANGE, [
        gs.call(g.hub, "MainUtility.playClickSound"), gs.call(g.hub, "MainUtility.BackPressed"),
        gs.call(g.feed_object_id, "ReadJson.ShowOfflineAds")], anchor=(0.5, 0), pivot=(0.5, 0), font=24,
        glyph="flame.png")


def feed_object(g, canvas_children):
    """ReadJson; the more-apps list's empty-list notice says when the feed is offline."""
    note = gs.find(canvas_children, g.more_apps["id"])["children"][0]["children"][0]["children"][3]
    assert note["name"] == "Empty"
    return obj("ReadJson", None, [comp("ReadJson", adImage=ref(g.ad_image_comp), DuroAd=ref(g.duro_comp),
                                       OfflineNote=ref(gs.component_id(note, "Text")))],
               oid=g.feed_object_id["id"])


# ---- the reward wallet --------------------------------------------------------------------------------

def _field(name, hint, pos, size, texts):
    """An input line: a light box (Image and InputField) with its text and a placeholder."""
    value = comp("Text", text="", fontSize=26, alignment="MiddleLeft", color=gs.INK, raycastTarget=False,
                 horizontalOverflow="Overflow", verticalOverflow="Overflow")
    hint_text = comp("Text", text=hint, fontSize=24, alignment="MiddleLeft", color=[0.45, 0.48, 0.55, 1],
                     raycastTarget=False, horizontalOverflow="Overflow", verticalOverflow="Overflow")
    hint_obj = obj("Placeholder", rt((0, 0), (size[0] - 32, size[1])), [hint_text])
    field = comp("InputField", textComponent=ref(value), placeholder=ref(hint_text), characterLimit=40,
                 caretColor=gs.INK)
    texts[name] = field
    return obj(name, rt(pos, size), [gs.image([0.93, 0.94, 0.96, 1], "pill.png"), field], [
        obj("Text", rt((0, 0), (size[0] - 32, size[1])), [value]), hint_obj])


def _drawer(g, name, oid, title, fields, amount_name, amount_comp, press, texts):
    w, h = 440, 460
    kids = [gs.label("Title", title, (0, h / 2 - 40), (w - 40, 44), 28)]
    y = h / 2 - 95
    for fname, hint in fields:
        kids.append(_field(fname, hint, (0, y), (w - 60, 50), texts))
        y -= 58
    kids.append(gs.label("YouGet", "You get", (-110, -h / 2 + 118), (180, 40), 22, gs.MUTED, bold=False))
    kids.append(_label_with(amount_name, amount_comp, (90, -h / 2 + 118), (220, 44)))
    kids.append(gs.button("Withdraw", "WITHDRAW", (0, -h / 2 + 48), (280, 72), gs.GREEN, [
        gs.call(g.hub, "MainUtility.playClickSound"), gs.call(g.wallet, "FirstSceneController." + press)], font=28))
    return obj(name, rt((0, 0), (w, h)), [gs.image(gs.PANEL_HI, "panel.png")], kids, oid=oid["id"], active=False)


def wallet(g):
    """The reward wallet screen, full screen, opened and closed through the hub's ToggleObject."""
    click = gs.call(g.hub, "MainUtility.playClickSound")
    t = {}  # components the controller points at
    for n, size, color in (("CoinTxt", 64, gs.GOLD), ("INRText", 30, gs.WHITE), ("DollarText", 30, gs.WHITE),
                           ("INRText1", 30, gs.GOLD), ("INRText2", 30, gs.GOLD), ("DollarText1", 30, gs.GOLD)):
        t[n] = _text_comp("0", size, color)

    # balance card (left)
    balance = obj("Balance", rt((-430, 120), (360, 300)), [gs.image(gs.PANEL_HI, "panel.png")], [
        gs.label("Caption", "YOUR COINS", (0, 110), (320, 40), 24, gs.MUTED),
        gs.icon("Coin", "coin.png", (-120, 40), 56, gs.GOLD),
        _label_with("Coins", t["CoinTxt"], (30, 40), (240, 80)),
        gs.label("Worth", "worth", (0, -30), (320, 30), 20, gs.MUTED, bold=False),
        _label_with("Rupees", t["INRText"], (0, -70), (320, 40)),
        _label_with("Dollars", t["DollarText"], (0, -110), (320, 40))])

    # the native ad the ad-network manager puts here (right under the balance)
    ad = {n: comp("RawImage", color=[1, 1, 1, 1], raycastTarget=True) for n in ("adIcon", "adChoices")}
    for n, size, color in (("adHeadline", 20, gs.WHITE), ("adAdvertiser", 18, gs.MUTED), ("adCallToAction", 22, gs.INK)):
        ad[n] = _text_comp("", size, color, "MiddleLeft" if n != "adCallToAction" else "MiddleCenter",
                           bold=n != "adAdvertiser")
    # a network's headline runs to two lines inside the panel rather than past its edge
    ad["adHeadline"]["horizontalOverflow"] = "Wrap"
    native = obj("NativeAd", rt((-430, -210), (360, 200)), [gs.image([0.2, 0.22, 0.3, 1], "panel.png")], [
        gs.label("AdTag", "AD", (-150, 86), (44, 28), 16, gs.GOLD),
        obj("Icon", rt((-120, 20), (96, 96)), [ad["adIcon"]]),
        obj("Choices", rt((160, 92), (24, 24)), [ad["adChoices"]]),
        obj("Headline", rt((60, 44), (220, 52)), [ad["adHeadline"]]),
        obj("Advertiser", rt((60, 0), (220, 28)), [ad["adAdvertiser"]]),
        obj("CallToAction", rt((0, -70), (300, 56)), [gs.image(gs.GOLD, "pill.png"), comp("Button")],
            [obj("Text", rt(stretch=True), [ad["adCallToAction"]])])],
        oid=g.native_panel["id"], active=False)

    # the three methods and their drawers (middle)
    fields = {}
    drawers = [
        _drawer(g, "PayPalDrawer", g.drawer_paypal, "PayPal", [("PayPalId", "PayPal id or e-mail")], "Amount",
                t["DollarText1"], "PayPal_Withdraw", fields),
        _drawer(g, "PaytmDrawer", g.drawer_paytm, "Paytm", [("PaytmNum", "Paytm number")], "Amount",
                t["INRText1"], "Paytm_Withdraw", fields),
        _drawer(g, "BankDrawer", g.drawer_bank, "Bank transfer",
                [("AccHolderName", "Account holder"), ("AccNo", "Account number"), ("IFSCCode", "IFSC code"),
                 ("BankName", "Bank name")], "Amount", t["INRText2"], "BankTransfer_Withdraw", fields),
    ]
    all_drawers = [g.drawer_paypal, g.drawer_paytm, g.drawer_bank]

    def opener(name, caption, x, drawer, clear):
        calls = [click, gs.call(g.wallet, "FirstSceneController." + clear)]
        calls += [gs.call(d, "GameObject.SetActive", d is drawer) for d in all_drawers]
        return gs.button(name, caption, (x, 250), (140, 60), gs.BLUE, calls, font=22)

    methods = [opener("PayPal", "PAYPAL", -150, g.drawer_paypal, "OpenPayPal_Drawer"),
               opener("Paytm", "PAYTM", 0, g.drawer_paytm, "OpenPaytm_Drawer"),
               opener("Bank", "BANK", 150, g.drawer_bank, "OpenBankTransfer_Drawer")]
    pick = gs.label("Pick", "Pick a way to cash out your coins.", (0, -20), (420, 80), 24, gs.MUTED, bold=False,
                    overflow="Wrap")
    withdraw = obj("WithDrawPanel", rt((0, -30), (460, 600)), None, methods + [pick] + drawers,
                   oid=g.withdraw_panel["id"])
    for d in drawers:
        d["transform"]["anchoredPosition"] = [0, -50]

    # history (right)
    row_texts = [("No", -182, 34, "MiddleLeft"), ("Type", -146, 90, "MiddleLeft"), ("Inr", 24, 80, "MiddleRight"),
                 ("Usd", 88, 60, "MiddleRight"), ("Status", 186, 80, "MiddleRight")]
    # The template row waits (inactive) beside the list; its place is the first row's place inside
    # the list, and each further row goes one row height lower.
    row = obj("HistoryRow", rt((0, 200), (380, 40)), [gs.image([1, 1, 1, 0.05], None, False)], [
        obj(n, rt((x, 0), (w, 36), pivot=(0 if a == "MiddleLeft" else 1, 0.5)), [_text_comp("", 16, gs.WHITE, a, False)])
        for n, x, w, a in row_texts], oid=g.history_row["id"], active=False)
    head = obj("Columns", rt((0, 226), (380, 36)), None, [
        obj(n, rt((x, 0), (w, 30), pivot=(0 if a == "MiddleLeft" else 1, 0.5)), [_text_comp(c, 14, gs.MUTED, a)])
        for (n, x, w, a), c in zip(row_texts, ["NO.", "TYPE", "INR", "USD", "STATUS"])])
    content = obj("HistoryContent", rt((0, -30), (380, 440)), None, [], oid=g.history_content["id"])
    history = obj("History", rt((430, -30), (400, 600)), [gs.image(gs.PANEL_HI, "panel.png")], [
        gs.label("Title", "WITHDRAWALS", (0, 268), (360, 44), 28), head, row, content])

    offline = obj("Offline", rt((-430, -68), (360, 60)), [gs.image([0.82, 0.22, 0.2, 0.9], "pill.png", False)], [
        gs.label("Text", "Offline: no rates until the reward server answers", (0, 0), (330, 56), 18, overflow="Wrap")],
        oid=g.wallet_offline["id"], active=False)
    msg = obj("Msg", rt((0, 60), (620, 70), (0.5, 0), (0.5, 0)), [gs.image([0, 0, 0, 0.85], "pill.png", False)], [
        gs.label("Text", "", (0, 0), (600, 60), 26)], oid=g.wallet_msg["id"], active=False)
    exit_panel = gs.modal("ExitPanel", gs.panel((600, 340), [
        gs.title_bar("EXIT GAME", 600, 340, gs.RED),
        gs.label("Message", "Quit the game now?", (0, 20), (520, 80), 28, bold=False),
        gs.button("No", "NO", (-130, -110), (220, 72), gs.GREEN, [click, gs.call(g.wallet, "FirstSceneController.No")]),
        gs.button("Yes", "YES", (130, -110), (220, 72), gs.RED, [click, gs.call(g.wallet, "FirstSceneController.Yes")])]),
        dim=True) | {"id": g.wallet_exit["id"]}

    back = gs.round_button("Back", "back.png", (56, -48), 72, gs.GREY, [
        click, gs.call(g.hub, "MainUtility.ToggleObject", ref(g.wallet))], anchor=(0, 1))
    quit_button = gs.round_button("Exit", "power.png", (140, -48), 72, gs.GREY, [
        click, gs.call(g.wallet_exit, "GameObject.SetActive", True)], anchor=(0, 1))
    title = gs.title_bar("REWARD WALLET", W * 2, H, gs.GREEN, y=H / 2 - 42)

    controller = comp("FirstSceneController",
                      CoinTxt=ref(t["CoinTxt"]), INRText=ref(t["INRText"]), INRText1=ref(t["INRText1"]),
                      INRText2=ref(t["INRText2"]), DollarText=ref(t["DollarText"]),
                      DollarText1=ref(t["DollarText1"]),
                      PayPalId=ref(fields["PayPalId"]), PaytmNum=ref(fields["PaytmNum"]),
                      AccHolderName=ref(fields["AccHolderName"]), AccNo=ref(fields["AccNo"]),
                      IFSCCode=ref(fields["IFSCCode"]), BankName=ref(fields["BankName"]),
                      ExitPanel=ref(g.wallet_exit), WithDrawPanel=ref(g.withdraw_panel), msg=ref(g.wallet_msg),
                      HistoryContent=ref(g.history_content), HistoryPrefab=ref(g.history_row),
                      OfflineNote=ref(g.wallet_offline), adNativePanel=ref(g.native_panel),
                      adIcon=ref(ad["adIcon"]), adChoices=ref(ad["adChoices"]), adHeadline=ref(ad["adHeadline"]),
                      adCallToAction=ref(ad["adCallToAction"]), adAdvertiser=ref(ad["adAdvertiser"]))
    controller["id"] = ID()
    return obj("RewardWallet", rt(stretch=True), [gs.image(gs.SCREEN), controller], [
        title, back, quit_button, offline, balance, native, withdraw, history, msg, exit_panel],
        oid=g.wallet["id"], active=False)
