#!/usr/bin/python3
"""Figures of the browser version: what an idle tab costs, and the site's download size.

Serves the site locally, opens it in headless Chromium and measures the processor time of Chromium's
processes (the page's renderer, and all of them) over a stretch in which nobody touches the game:
a blank page for comparison, the game at start with its menu open (silent: no key yet), and the game
in play after two keys (the music playing). Prints the shares of one core; asserts nothing.

Usage: web_idle.py SITE_DIR [SECONDS]
"""
import functools
import gzip
import http.server
import os
import sys
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

TICKS = os.sysconf("SC_CLK_TCK")


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children.get(p, []):
            out.append(c)
            todo.append(c)
    return out


def cpu_ticks(pids):
    """(renderer ticks, all ticks) of the processes."""
    renderer = total = 0
    for p in pids:
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%d/cmdline" % p, "rb") as f:
                cmdline = f.read()
        except OSError:
            continue
        ticks = int(fields[11]) + int(fields[12])
        total += ticks
        if b"--type=renderer" in cmdline:
            renderer += ticks
    return renderer, total


def measure(driver, root, seconds):
    pids = descendants(root)
    r0, t0 = cpu_ticks(pids)
    time.sleep(seconds)
    r1, t1 = cpu_ticks(pids)
    return 100.0 * (r1 - r0) / TICKS / seconds, 100.0 * (t1 - t0) / TICKS / seconds


def main():
    site = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0

    print("Site download (bytes, and gzip-compressed as a server may send them):")
    first = 0
    for name in ("index.html", "vellorin.js", "vellorin.wasm", "vellorin.data"):
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        first += len(data)
        print("  %-16s %9d  %9d" % (name, len(data), len(gzip.compress(data, 9))))
    music = sum(os.path.getsize(os.path.join(site, "music", n)) for n in os.listdir(os.path.join(site, "music")))
    print("  %-16s %9d  (the first load; the recordings come after)" % ("first load", first))
    print("  %-16s %9d" % ("music/*.opus", music))

    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=site)
    http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]

    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1024,768", "--mute-audio"):
        options.add_argument(arg)
    service = Service("/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    root = service.process.pid
    try:
        print("Idle tab, %.0f s each (share of one core: the page's renderer / all of Chromium):" % seconds)
        driver.get("about:blank")
        time.sleep(3)  # Chromium's own start-up settles
        print("  blank page                   %5.2f %% / %5.2f %%" % measure(driver, root, seconds))
        driver.get(url)
        end = time.time() + 20
        while time.time() < end and not driver.execute_script("return typeof VL !== 'undefined' && VL.presents > 0"):
            time.sleep(0.05)
        time.sleep(1)
        print("  menu open at start (silent)  %5.2f %% / %5.2f %%" % measure(driver, root, seconds))
        # Escape closes the menu; Enter (a redraw) is a key the browser lets start sound (Escape is not).
        ActionChains(driver).send_keys(Keys.ESCAPE).send_keys(Keys.ENTER).perform()
        time.sleep(2)
        playing = driver.execute_script("const e = VL.audio.element; return !!e && !e.paused;")
        label = "in play, music on" if playing else "in play (no music)"
        print("  %-28s %5.2f %% / %5.2f %%" % (label, *measure(driver, root, seconds)))
    finally:
        driver.quit()
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
