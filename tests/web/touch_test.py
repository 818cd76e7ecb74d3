#!/usr/bin/python3
"""The game on a phone: Chromium's mobile emulation, played with real touch events.

For a phone held upright (390 x 844) and on its side (844 x 390) the page is loaded with touch
emulation, and every touch goes through the DevTools protocol (Input.dispatchTouchEvent), as the
browser's own touch input: the whole menu and game window are visible and the touch buttons lie
outside the board; New Game is tapped, two swipes solve level 1 and reach its level screen, a tap
starts level 2, a held swipe repeats, the Restart button starts the level again, the Menu button
opens the menu, a level code typed through the page's text input (Input.insertText, as an on-screen keyboard types) jumps to its level. Each picture
of the game window equals the one `vellorin-headless` makes from the same keys and clicks, and the
board on the screen equals it scaled. Turning the phone re-fits the game; upright, Quit from the menu
ends it. Then, with the server gone,
a reload starts the game from the service worker's cache, and a changed site replaces the cached one.

Usage: touch_test.py SITE_DIR VELLORIN_HEADLESS GAME_DIR
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

import browser_test as bt
from browser_test import fail

# Client-pixel centres in the menu window (640 x 480) of its entries and its level-code box.
NEW_GAME, JUMP, CODE_BOX, QUIT = (328, 196), (328, 256), (332, 282), (328, 316)
CODE = "FAVLRNX"  # level 5


class TouchPage(bt.Page):
    """The page in a phone's size, with touch."""

    def __init__(self, url, width, height, dpr=3):
        self.width, self.height, self.dpr = width, height, dpr
        super().__init__("about:blank")
        self.emulate(width, height)
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.driver.get(url)

    def emulate(self, width, height):
        self.width, self.height = width, height
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": self.dpr, "mobile": True,
            "screenOrientation": {"type": "portraitPrimary" if height > width else "landscapePrimary",
                                  "angle": 0 if height > width else 90}})

    def touch(self, kind, points):
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": 0} for x, y in points]})

    def tap(self, x, y):
        self.touch("touchStart", [(x, y)])
        self.touch("touchEnd", [])

    def swipe(self, x, y, dx, dy, hold=False):
        self.touch("touchStart", [(x, y)])
        for i in range(1, 5):
            self.touch("touchMove", [(x + dx * i / 4, y + dy * i / 4)])
        if not hold:
            self.touch("touchEnd", [])

    def rect(self, selector):
        return self.js("const e = document.querySelector(arguments[0]);"
                       "if (!e || getComputedStyle(e).display === 'none') return null;"
                       "const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height];", selector)

    def window_rect(self, width, height):
        return self.rect("#screen canvas[width='%d'][height='%d']" % (width, height))

    def at(self, width, height, x, y):
        """The page point of client pixel (x, y) of the shown window of that size (its centre)."""
        r = self.window_rect(width, height)
        return r[0] + (x + 0.5) * r[2] / width, r[1] + (y + 0.5) * r[3] / height

    def board_centre(self):
        r = self.window_rect(680, 492)
        return r[0] + r[2] * 240 / 680, r[1] + r[3] * 240 / 492

    def screenshot_rows(self, x, y, w, h):
        """Rows of (r, g, b) of the page's region, one pixel per CSS pixel."""
        png = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": False,
            "clip": {"x": x, "y": y, "width": w, "height": h, "scale": 1.0 / self.dpr}})["data"]
        path = os.path.join(tempfile.gettempdir(), "vellorin-touch-%d.png" % os.getpid())
        with open(path, "wb") as f:
            f.write(base64.b64decode(png))
        try:
            return bt.read_png(path)
        finally:
            os.remove(path)


def fits(page, what, r):
    if r is None:
        fail("%s is not shown" % what)
    if r[0] < -0.5 or r[1] < -0.5 or r[0] + r[2] > page.width + 0.5 or r[1] + r[3] > page.height + 0.5:
        fail("%s at %r is not all inside the %dx%d screen" % (what, r, page.width, page.height))


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def check_layout(page, name):
    """The game window and the menu wholly on the screen, the buttons shown and off the board."""
    game = page.window_rect(680, 492)
    fits(page, "the game window", game)
    menu = page.window_rect(640, 480)
    if menu is not None:
        fits(page, "the menu", menu)
    # As large as the screen allows: one side of the stage and its button bar fill the screen.
    bar = page.rect("#touchbar")
    fits(page, "the touch buttons", bar)
    full = max((game[2] + (bar[2] if bar[0] >= game[0] + game[2] - 1 else 0)) / page.width,
               (game[3] + (bar[3] if bar[1] >= game[1] + game[3] - 1 else 0)) / page.height)
    if full < 0.98:
        fail("%s: the game does not fill the screen (%.2f)" % (name, full))
    board = [game[0], game[1], game[2] * 480 / 680, game[3] * 480 / 492]
    for button in page.js("return Array.from(document.querySelectorAll('#touchbar button'))"
                          ".map(b => { const r = b.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });"):
        fits(page, "a touch button", button)
        if overlap(button, board):
            fail("%s: a touch button covers the board" % name)
        if button[2] < 44 or button[3] < 44:
            fail("%s: a touch button of %r is too small for a finger" % (name, button))
    if page.js("return window.scrollX || window.scrollY"):
        fail("%s: the page scrolled" % name)
    print("ok: %s: the game fits the %dx%d screen (scale %.3f), buttons beside the board" % (
        name, page.width, page.height, page.js("return VL.scale")))


def scaled(rows, width, height):
    """The picture `rows` shrunk or grown to width x height by area averaging."""
    sh, sw = len(rows), len(rows[0])
    fx, fy = sw / width, sh / height
    spans_x = [(int(x * fx), max(int(x * fx) + 1, int((x + 1) * fx + 0.999))) for x in range(width)]
    out = []
    for y in range(height):
        y0, y1 = int(y * fy), max(int(y * fy) + 1, int((y + 1) * fy + 0.999))
        src = rows[y0:min(y1, sh)]
        line = []
        for x0, x1 in spans_x:
            n, r, g, b = 0, 0, 0, 0
            for row in src:
                for p in row[x0:min(x1, sw)]:
                    r += p[0]
                    g += p[1]
                    b += p[2]
                    n += 1
            line.append((r / n, g / n, b / n))
        out.append(line)
    return out


def mean_difference(a, b):
    """Mean difference per colour channel (0 to 255)."""
    total, n = 0.0, 0
    for ra, rb in zip(a, b):
        for pa, pb in zip(ra, rb):
            total += abs(pa[0] - pb[0]) + abs(pa[1] - pb[1]) + abs(pa[2] - pb[2])
            n += 3
    return total / n


def expect_board_on_screen(page, want_path, other_path, name):
    """The board as the screen shows it equals the scripted game's picture scaled, and is clearly
    not `other_path` (the picture before the move)."""
    game = page.window_rect(680, 492)
    # Whole CSS pixels inside the board (the edges blend with the neighbours when smooth).
    x0, y0 = int(game[0]) + 1, int(game[1]) + 1
    x1, y1 = int(game[0] + game[2] * 480 / 680) - 1, int(game[1] + game[3] * 480 / 492) - 1
    _, _, shot = page.screenshot_rows(x0, y0, x1 - x0, y1 - y0)
    k = game[2] / 680

    def board_as_shown(path):
        _, _, rows = bt.read_png(path)
        rows = [r[:480] for r in rows[:480]]
        full = scaled(rows, int(round(480 * k)), int(round(480 * k)))
        ox, oy = x0 - game[0], y0 - game[1]
        return [line[int(round(ox)):int(round(ox)) + len(shot[0])]
                for line in full[int(round(oy)):int(round(oy)) + len(shot)]]

    want, other = board_as_shown(want_path), board_as_shown(other_path)
    near = mean_difference(shot, want)
    # Where the move changed the picture: the screen shows the new picture there, not the old one.
    moved = [(y, x) for y in range(len(shot)) for x in range(len(shot[0]))
             if sum(abs(a - b) for a, b in zip(want[y][x], other[y][x])) > 60]

    def there(picture):
        return sum(sum(abs(a - b) for a, b in zip(shot[y][x], picture[y][x])) for y, x in moved) / (3 * len(moved))

    if not moved:
        fail(name + ": the move changes nothing in the picture")
    near_moved, far_moved = there(want), there(other)
    if near > 6 or near_moved * 3 > far_moved:
        fail("%s: the board on the screen differs from the scripted game's scaled picture "
             "(mean difference %.2f; where the move changed it %.2f, against %.2f from the picture before)"
             % (name, near, near_moved, far_moved))
    print("ok: %s: the board on the screen is the scripted game's, scaled (mean difference %.2f; %.2f where "
          "the move changed it, %.2f from the picture before)" % (name, near, near_moved, far_moved))


# VL.scaleFor(width, height, touch, device pixels per CSS pixel) -> (scale, crisp)
SCALES = [
    ((1024, 768, False, 1), (1, True)),          # a desktop keeps 1:1 where the game fits ...
    ((1360, 984, False, 1), (1, True)),          # ... even where twice would fit
    ((1024, 768, False, 1.25), (1, True)),       # (at any zoom of the desktop)
    ((600, 420, False, 1), (420 / 492, False)),  # a window too small: shrunk, smooth
    ((390, 844 - 72, True, 3), (390 / 680, False)),   # a phone upright: as large as fits, smooth
    ((1180 - 104, 820, True, 2), (1.5, True)),   # a tablet on its side: 3 device pixels a pixel
    ((1360, 984, True, 1), (2, True)),           # touch screens grow by whole multiples ...
    ((1400, 1000, True, 1), (2, True)),          # ... giving up at most a tenth (2 of 2.03)
    ((1300, 900, True, 1), (900 / 492, False)),  # ... and no more (1 of 1.83: smooth)
]


def check_scales(page):
    for args, (scale, crisp) in SCALES:
        got = page.js("const f = VL.scaleFor.apply(null, arguments); return [f.scale, f.crisp];", *args)
        if abs(got[0] - scale) > 1e-9 or got[1] != crisp:
            fail("the scale for %r: %r, not %r" % (args, got, [scale, crisp]))
    print("ok: the scales of %d screens (crisp at whole device pixels, 1:1 on a desktop)" % len(SCALES))


def press(page, key):
    """Taps the touch button of the key (27 Menu, 32 Restart)."""
    button = page.rect("#touchbar button[data-key='%d']" % key)
    page.tap(button[0] + button[2] / 2, button[1] + button[3] / 2)


def paste_first_line(page, name, url):
    """A paste into the level-code input reaches the box as the clipboard holds it, and the box keeps
    its first line: "F" of "F\nA" is level 70, which does not exist (the input itself would have
    made "F A", level 38). Leaves the box empty and the input open."""
    page.driver.execute_cdp_cmd("Browser.grantPermissions", {
        "origin": url.rstrip("/"), "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    wrote = page.driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "navigator.clipboard.writeText('F\\nA').then(() => done('ok'), e => done(String(e)));")
    if wrote != "ok":
        fail(name + ": cannot fill the clipboard: " + wrote)
    # The keyboard's paste (a key the page does not see as a key, as on-screen keyboards send).
    for kind in ("rawKeyDown", "keyUp"):
        page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": "Unidentified", "windowsVirtualKeyCode": 229,
            "commands": ["paste"] if kind == "rawKeyDown" else []})
    page.tap(*page.at(640, 480, *JUMP))
    got = page.wait("the message box", lambda: [t for t in page.js("return VL.trace;") if t.startswith("message: ")])
    if got[-1] != "message: Wrong Levelcode!":
        fail("%s: a pasted code: %r" % (name, got[-1]))
    press(page, 27)  # Escape: the message box's OK
    page.wait("the message box to close", lambda: sorted(page.visible_windows()) == [[640, 480], [680, 492]])
    page.tap(*page.at(640, 480, *CODE_BOX))
    page.wait("the level-code input to take the focus",
              lambda: page.js("return document.activeElement && document.activeElement.id === 'levelcode'"))
    # A real Backspace key empties the box again.
    for kind in ("rawKeyDown", "keyUp"):
        page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": "Backspace", "code": "Backspace", "windowsVirtualKeyCode": 8})
    print("ok: %s: a paste into the level-code input reaches the box by the box's rule (its first line)" % name)


def play(site, url, width, height, shots, go_key, quit_at_end=False):
    """One phone, from the menu at start to level 5 by a typed code."""
    name = "%dx%d" % (width, height)
    page = TouchPage(url, width, height)
    try:
        page.wait("the menu at start", lambda: [640, 480] in page.visible_windows() and [680, 492] in page.visible_windows())
        check_layout(page, name)
        if quit_at_end:
            check_scales(page)
        page.tap(*page.at(640, 480, *NEW_GAME))
        page.wait("New Game to close the menu", lambda: [640, 480] not in page.visible_windows())
        x, y = page.board_centre()
        step = 60
        page.swipe(x, y, step, 0)
        bt.expect_picture(page, shots["board1"], name + ": a swipe right pushes on level 1")
        expect_board_on_screen(page, shots["board1"], shots["start"], name)
        page.swipe(x, y, step, 0)
        bt.expect_picture(page, shots["level_screen"], name + ": a second swipe solves level 1", bt.TEXT_ROWS)
        page.tap(x, y)
        bt.expect_picture(page, shots["level2"], name + ": a tap on the level screen starts level 2")
        # A swipe held down repeats as a held key does, and stops when the finger lifts.
        before = page.js("return VL.touchKeys.repeats")
        page.swipe(x, y, 0, -step, hold=True)
        page.wait("a held swipe to repeat", lambda: page.js("return VL.touchKeys.repeats") > before, 5)
        page.touch("touchEnd", [])
        stopped = page.js("return VL.touchKeys.repeats")
        time.sleep(0.3)
        if page.js("return VL.touchKeys.repeats") != stopped:
            fail(name + ": the key still repeats after the finger lifted")
        _, _, level2 = bt.read_png(shots["level2"])
        page.wait("the held swipe's moves to be drawn", lambda: not bt.same_region(page.canvas_pixels(bt.BOARD, bt.BOARD), level2))
        print("ok: %s: a held swipe repeats like a held key, and stops" % name)
        # The Restart button: the level starts again, as it began.
        press(page, 32)
        bt.expect_picture(page, shots["level2"], name + ": the Restart button starts the level again")
        # The Menu button opens the menu.
        press(page, 27)
        page.wait("the Menu button to open the menu", lambda: [640, 480] in page.visible_windows())
        print("ok: %s: the Menu button opens the menu" % name)
        check_layout(page, name + " with the menu")
        # The level-code box: a tap opens the on-screen keyboard's input; what it types reaches the box.
        page.tap(*page.at(640, 480, *CODE_BOX))
        page.wait("the level-code input to take the focus",
                  lambda: page.js("return document.activeElement && document.activeElement.id === 'levelcode'"))
        if go_key:
            paste_first_line(page, name, url)
        page.driver.execute_cdp_cmd("Input.insertText", {"text": CODE})
        if go_key:
            # The keyboard's Go.
            for kind in ("rawKeyDown", "keyUp"):
                page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                    "type": kind, "key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13})
        else:
            page.tap(*page.at(640, 480, *JUMP))
        bt.expect_picture(page, shots["level5"], "%s: a code typed on the on-screen keyboard jumps to level 5 (%s)"
                          % (name, "Go" if go_key else "Jump To Level"))
        if page.js("return document.activeElement && document.activeElement.id === 'levelcode'"):
            fail(name + ": the on-screen keyboard stays open after the jump")
        # Turned: the game is fitted to the new screen.
        page.emulate(height, width)
        page.wait("the game to be re-fitted", lambda: page.window_rect(680, 492)[2] <= height + 0.5 and
                  page.window_rect(680, 492)[3] <= width + 0.5)
        check_layout(page, name + " turned")
        errors = page.errors()
        if errors:
            fail(name + ": the console shows errors:\n" + "\n".join(e["message"] for e in errors))
        if quit_at_end:
            press(page, 27)
            page.wait("the menu", lambda: [640, 480] in page.visible_windows())
            page.tap(*page.at(640, 480, *QUIT))
            page.wait("the page's end", lambda: page.js(
                "return VL.ended && getComputedStyle(document.getElementById('ended')).display !== 'none';"))
            if page.rect("#touchbar") is not None or page.js("return document.documentElement.classList.contains('playing')"):
                fail(name + ": after Quit the touch buttons or the page's play mode stay")
            print("ok: %s: Quit ends the game; the page is an ordinary page again" % name)
        return page
    except BaseException:
        page.close()
        raise


def offline(page, server):
    """Once visited, the site starts with no server at all."""
    page.wait("the service worker", lambda: page.js("return !!navigator.serviceWorker.controller"), 20)
    # The player asks for all the music: the touch bar's Offline button.
    button = page.rect("#keepmusic")
    page.tap(button[0] + button[2] / 2, button[1] + button[3] / 2)
    page.wait("the music to be kept", lambda: page.js("return document.getElementById('keepmusic').textContent") == "Saved", 30)
    kept = page.driver.execute_async_script(
        "const done = arguments[arguments.length - 1]; VL.keepMusicOffline().then(done, e => done(String(e)));")
    if not isinstance(kept, dict) or kept.get("music") != kept.get("of") or not kept.get("of"):
        fail("keeping the music for offline play: %r" % kept)
    print("ok: the Offline button keeps all %d recordings for offline play" % kept["of"])
    server.shutdown()
    server.server_close()
    page.driver.execute_cdp_cmd("Network.enable", {})
    page.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    page.driver.refresh()
    page.wait("the menu with no network", lambda: page.js(
        "return typeof VL !== 'undefined' && VL.presents > 0") and [640, 480] in page.visible_windows(), 20)
    page.tap(*page.at(640, 480, *NEW_GAME))
    page.wait("New Game offline", lambda: [640, 480] not in page.visible_windows())
    # The first piece's recording comes from the cache too (a missing one would bring a message box).
    page.wait("the music offline", lambda: page.js("return !!VL.audio.objectUrl"), 20)
    if any(t.startswith("message: ") for t in page.js("return VL.trace;")):
        fail("offline: %r" % page.js("return VL.trace;"))
    print("ok: with no network a reload starts the game from the cache, music included")


def update(site):
    """A changed site replaces the cached one: a new cache, the old one gone, the new page shown."""
    with tempfile.TemporaryDirectory(prefix="vellorin-site-") as copy:
        copy = os.path.join(copy, "site")
        shutil.copytree(site, copy)
        server, url = bt.serve(copy)
        page = bt.Page(url)
        try:
            page.wait("the service worker", lambda: page.js("return !!navigator.serviceWorker.controller"), 20)
            old = page.driver.execute_async_script("caches.keys().then(arguments[arguments.length - 1]);")
            with open(os.path.join(copy, "sw.js")) as f:
                worker = f.read()
            new_name = old[0] + "-next"
            with open(os.path.join(copy, "sw.js"), "w") as f:
                f.write(worker.replace("'%s'" % old[0], "'%s'" % new_name))
            with open(os.path.join(copy, "index.html")) as f:
                html = f.read()
            with open(os.path.join(copy, "index.html"), "w") as f:
                f.write(html.replace("<title>", '<meta name="x-site" content="next">\n<title>'))
            page.driver.refresh()
            page.wait("the new cache alone", lambda: page.driver.execute_async_script(
                "caches.keys().then(arguments[arguments.length - 1]);") == [new_name], 20)
            page.driver.refresh()
            page.wait("the new page", lambda: page.js("return !!document.querySelector('meta[name=x-site]')"), 20)
            page.wait("the game", lambda: page.js("return typeof VL !== 'undefined' && VL.presents > 0"))
            print("ok: an updated site replaces the cached one (cache %s gone, %s in its place)" % (old[0], new_name))
        finally:
            page.close()
            server.shutdown()


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    site, headless, game_dir = sys.argv[1:]
    scratch = tempfile.TemporaryDirectory(prefix="vellorin-touch-")
    shots = {n: os.path.join(scratch.name, n + ".png") for n in ("start", "board1", "level_screen", "level2", "level5")}
    # The same keys and clicks as the touches: a tap is Shift, the Menu button Escape.
    script = "\n".join([
        "click %d %d" % NEW_GAME,
        "shot " + shots["start"],
        "key Right",
        "shot " + shots["board1"],
        "key Right",
        "wait 3000",
        "shot " + shots["level_screen"],
        "key Shift",
        "shot " + shots["level2"],
        "key Escape",
        "type " + CODE,
        "click %d %d" % JUMP,
        "shot " + shots["level5"],
        "",
    ])
    run = subprocess.run([headless, "--dir", game_dir], input=script, capture_output=True, text=True, timeout=60)
    if run.returncode != 0 or any(not os.path.exists(p) for p in shots.values()):
        fail("the scripted game failed:\n" + run.stdout + run.stderr)
    server, url = bt.serve(site)
    try:
        play(site, url, 390, 844, shots, go_key=False, quit_at_end=True).close()
        page = play(site, url, 844, 390, shots, go_key=True)
        try:
            offline(page, server)
        finally:
            page.close()
    finally:
        server.shutdown()
    update(site)
    print("touch test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
