#!/usr/bin/python3
"""The game in headless Chromium against the scripted game.

Serves the web build's site from a local server (Python's http.server, as a player would), opens it
in headless Chromium through chromedriver and plays: the menu is open at start, Escape closes it,
level 1 is played to its level screen, a key starts level 2, the music plays after the first key, a
level code typed into the menu jumps to its level, and Quit shows the page's end. Each picture of the
game window equals the picture `vellorin-headless` makes from the same keys, pixel for pixel, and the
browser's console shows no error.

Usage: browser_test.py SITE_DIR VELLORIN_HEADLESS GAME_DIR
"""
import base64
import functools
import http.server
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

BOARD = 480          # the board: 20 x 20 cells of 24 pixels at the window's top-left corner
TEXT_ROWS = (205, 260)  # the level screen's two lines of text (canvas text differs from FreeType)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def read_png(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is no PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6) or body[12] != 0:
                fail(path + ": not an 8-bit RGB picture")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        filt, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


class Page:
    """The game's page in Chromium, and what its canvases show."""

    def __init__(self, url):
        options = Options()
        options.binary_location = "/usr/bin/chromium"
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--window-size=1024,768", "--mute-audio"):
            options.add_argument(arg)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.set_script_timeout(30)
        self.driver.get(url)
        self.console = []

    def close(self):
        self.driver.quit()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait(self, what, check, seconds=15):
        end = time.time() + seconds
        while time.time() < end:
            value = check()
            if value:
                return value
            time.sleep(0.05)
        fail("timed out waiting for " + what)

    def keys(self, *keys):
        chain = ActionChains(self.driver)
        for k in keys:
            chain.send_keys(k)
        chain.perform()

    def visible_windows(self):
        """[(width, height)] of the shown canvases."""
        return self.js("return Array.from(document.querySelectorAll('#screen canvas'))"
                       ".filter(c => c.style.display !== 'none').map(c => [c.width, c.height]);")

    def canvas_pixels(self, width, height):
        """Rows of (r, g, b) of the top-left width x height of the shown 680x492 canvas."""
        b64 = self.js("""
            const c = Array.from(document.querySelectorAll('#screen canvas'))
                .find(c => c.width === 680 && c.height === 492);
            const d = c.getContext('2d').getImageData(0, 0, arguments[0], arguments[1]).data;
            let s = '';
            for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
            return btoa(s);""", width, height)
        raw = base64.b64decode(b64)
        return [[tuple(raw[(y * width + x) * 4:(y * width + x) * 4 + 3]) for x in range(width)]
                for y in range(height)]

    def click_menu(self, x, y):
        canvas = self.driver.find_element("css selector", "#screen canvas[width='640'][height='480']")
        # Selenium offsets are from the element's centre.
        ActionChains(self.driver).move_to_element_with_offset(canvas, x - 320, y - 240).click().perform()

    def choose_file(self, path, open_chooser):
        """Opens the game's file chooser with `open_chooser` and answers it with `path`."""
        # Headless Chromium cancels file choosers at once unless the test takes them over.
        self.driver.execute_cdp_cmd("Page.enable", {})
        self.driver.execute_cdp_cmd("Page.setInterceptFileChooserDialog", {"enabled": True})
        open_chooser()
        chooser = self.wait("the file chooser", lambda: self.driver.find_elements("css selector", "input[type=file]"))
        chooser[0].send_keys(path)

    def errors(self):
        self.console += self.driver.get_log("browser")
        return [e for e in self.console if e.get("level") == "SEVERE"]


def same_region(got, want, skip_rows=None):
    for y in range(BOARD):
        if skip_rows and skip_rows[0] <= y < skip_rows[1]:
            continue
        if got[y][:BOARD] != want[y][:BOARD]:
            return False
    return True


def expect_picture(page, want_path, name, skip_rows=None):
    _, _, want = read_png(want_path)
    last = [None]

    def check():
        last[0] = page.canvas_pixels(BOARD, BOARD)
        return same_region(last[0], want, skip_rows)

    end = time.time() + 15
    while time.time() < end:
        if check():
            print("ok: " + name)
            return
        time.sleep(0.1)
    diffs = sum(1 for y in range(BOARD) for x in range(BOARD) if last[0][y][x] != want[y][x])
    fail("%s: the board region differs from the scripted game's in %d pixels" % (name, diffs))


class Handler(http.server.SimpleHTTPRequestHandler):
    """The site as http.server serves it, but for the paths in `missing` (404)."""
    missing = set()

    def log_message(self, *args):
        pass

    def send_head(self):
        if self.path.split("?")[0] in self.missing:
            self.send_error(404, "File not found")
            return None
        return super().send_head()


def serve(site, missing=()):
    handler = type("SiteHandler", (Handler,), {"missing": set(missing)})
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(handler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def failures(site):
    """What a broken site does: the page says so, or the game's message box does."""
    # No data package: the page says it could not load the game's data.
    server, url = serve(site, ["/vellorin.data"])
    page = Page(url)
    try:
        text = page.wait("the page to report the missing data", lambda: page.js(
            "const f = document.getElementById('failure');"
            "return getComputedStyle(f).display !== 'none' && f.textContent;"))
        if "data could not be loaded" not in text:
            fail("the page's report of missing data: " + text)
        print("ok: a missing data package is reported on the page")
    finally:
        page.close()
        server.shutdown()
    # No recording of the first piece: the music fails as a missing MIDI device does, in the
    # toolkit's message box, and the game goes on to its menu.
    server, url = serve(site, ["/music/Music1.opus"])
    page = Page(url)
    try:
        page.wait("the message box", lambda: any(w not in ([640, 480], [680, 492]) for w in page.visible_windows()))
        trace = page.js("return VL.trace;")
        message = [t for t in trace if t.startswith("message: ")]
        if not message or "music/Music1.opus" not in message[0] or "404" not in message[0]:
            fail("the message of a missing recording: %r" % message)
        page.keys(Keys.ENTER)
        page.wait("the menu after the message", lambda: sorted(page.visible_windows()) == [[640, 480], [680, 492]])
        print("ok: a missing recording is reported in the message box and the game goes on")
    finally:
        page.close()
        server.shutdown()


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    site, headless, game_dir = sys.argv[1:]
    scratch = tempfile.TemporaryDirectory(prefix="vellorin-web-")
    tmp = scratch.name
    shots = {n: os.path.join(tmp, n + ".png")
             for n in ("board1", "level_screen", "level2", "level5", "custom", "custom_long")}
    # Custom levels for the file chooser: a good one (level 3 of the campaign) and one cut short.
    custom, short = os.path.join(tmp, "custom.vrc"), os.path.join(tmp, "short.vrc")
    with open(os.path.join(game_dir, "levels", "Level3.vrl"), "rb") as f:
        level3 = f.read()
    with open(custom, "wb") as f:
        f.write(level3)
    with open(short, "wb") as f:
        f.write(level3[:1000])
    # Level 4 under a name the page cuts to its last 200 characters: cut in UTF-16 units, the cut would split the
    # twentieth-last emoji's surrogate pair (5 + 2 x 20 + 161 + 4 = 210 units; 250 bytes in UTF-8).
    long_named = os.path.join(tmp, "a" * 5 + "\U0001F600" * 20 + "b" * 161 + ".vrc")
    with open(os.path.join(game_dir, "levels", "Level4.vrl"), "rb") as f, open(long_named, "wb") as g:
        g.write(f.read())
    script = "\n".join([
        "key Escape",
        "key Right",
        "shot " + shots["board1"],
        "key Right",
        "wait 3000",
        "shot " + shots["level_screen"],
        "key Space",
        "shot " + shots["level2"],
        "key Escape",
        "type FAVLRNX",
        "click 328 256",
        "shot " + shots["level5"],
        "key Escape",
        "dialog " + custom,
        "click 328 228",
        "shot " + shots["custom"],
        "key Escape",
        "dialog " + long_named,
        "click 328 228",
        "shot " + shots["custom_long"],
        "key Escape",
        "dialog " + short,
        "click 328 228",
        "ok",
        "click 328 316",
        "",
    ])
    run = subprocess.run([headless, "--dir", game_dir], input=script, capture_output=True, text=True, timeout=60)
    if run.returncode != 0 or any(not os.path.exists(p) for p in shots.values()):
        fail("the scripted game failed:\n" + run.stdout + run.stderr)
    # The desktop's message for the short file, with the path the page gives the chosen file.
    want_message = [line for line in run.stdout.splitlines() if line.startswith("message: ")]
    if len(want_message) != 1:
        fail("the scripted game's messages: %r" % want_message)
    want_message = want_message[0].replace(short, "/uploads/short.vrc")

    server, url = serve(site)
    page = Page(url)
    try:
        # The menu opens at start, over the game window.
        page.wait("the menu at start", lambda: [640, 480] in page.visible_windows() and [680, 492] in page.visible_windows())
        print("ok: the menu is open at start")
        if page.js("return window.scrollY") != 0:
            fail("the page scrolled")
        page.keys(Keys.ESCAPE)
        page.wait("Escape to close the menu", lambda: [640, 480] not in page.visible_windows())
        print("ok: Escape closes the menu")
        page.keys(Keys.ARROW_RIGHT)
        expect_picture(page, shots["board1"], "a push on level 1")
        # The first key starts the music the browser held back (Escape does not count as one for it).
        page.wait("the music to play", lambda: page.js(
            "const e = VL.audio.element; return !!e && !e.paused && e.currentTime > 0;"), 20)
        print("ok: the music plays after the first key")
        page.keys(Keys.ARROW_RIGHT)
        expect_picture(page, shots["level_screen"], "level 1 ends in its level screen", TEXT_ROWS)
        page.keys(Keys.SPACE)
        expect_picture(page, shots["level2"], "a key starts level 2")
        if page.js("return window.scrollY") != 0:
            fail("Space or an arrow scrolled the page")
        page.keys(Keys.ESCAPE)
        page.wait("Escape to open the menu", lambda: [640, 480] in page.visible_windows())
        page.keys(*"FAVLRNX")
        page.click_menu(328, 256)
        expect_picture(page, shots["level5"], "a typed level code jumps to level 5")
        # Load Custom Level: the browser's file chooser, its file copied into the game's files.
        page.keys(Keys.ESCAPE)
        page.wait("the menu again", lambda: [640, 480] in page.visible_windows())
        page.choose_file(custom, lambda: page.click_menu(328, 228))
        expect_picture(page, shots["custom"], "a custom level from the file chooser")
        page.keys(Keys.ESCAPE)
        page.wait("the menu again", lambda: [640, 480] in page.visible_windows())
        page.choose_file(long_named, lambda: page.click_menu(328, 228))
        expect_picture(page, shots["custom_long"], "a custom level with a long name, cut between characters")
        if [t for t in page.js("return VL.trace;") if t.startswith("message: ")]:
            fail("a custom level with a long name: %r" % page.js("return VL.trace;"))
        page.keys(Keys.ESCAPE)
        page.wait("the menu again", lambda: [640, 480] in page.visible_windows())
        page.choose_file(short, lambda: page.click_menu(328, 228))
        got = page.wait("the message box", lambda: [t for t in page.js("return VL.trace;") if t.startswith("message: ")])
        if got[-1] != want_message:
            fail("a custom level cut short: %r, the desktop says %r" % (got[-1], want_message))
        print("ok: a custom level cut short gives the desktop's message")
        page.keys(Keys.ENTER)
        page.wait("the message box to close", lambda: sorted(page.visible_windows()) == [[640, 480], [680, 492]])
        page.click_menu(328, 316)
        page.wait("the page's end", lambda: page.js(
            "return VL.ended && getComputedStyle(document.getElementById('ended')).display !== 'none';"))
        print("ok: Quit ends the game and the page says so")
        errors = page.errors()
        if errors:
            fail("the console shows errors:\n" + "\n".join(e["message"] for e in errors))
        print("ok: no error in the console")
    finally:
        page.close()
        server.shutdown()
    failures(site)
    print("browser test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
