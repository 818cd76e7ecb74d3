#!/usr/bin/python3
"""Figures of the browser version on a phone: the first load, installability and a Lighthouse report.

Serves the site locally (Python's http.server: no compression, no cache headers) and prints
- the files a first visit loads, raw and gzip-compressed as a server may send them: what the game
  needs to start, what the service worker adds for offline play, and the music;
- a first visit in headless Chromium as a 390x844 phone: bytes over the network and the time until
  the first picture, until the service worker controls the page;
- whether Chromium finds the site installable (Page.getInstallabilityErrors);
- a Lighthouse report (npm's `lighthouse`, run against the installed Chromium; its path in
  $VELLORIN_LIGHTHOUSE, else `lighthouse` on PATH): the category scores and every audit it still
  flags. Without Lighthouse this part says so.
Asserts nothing.

Usage: web_mobile.py SITE_DIR [REPORT_DIR]
"""
import functools
import gzip
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

START = ["index.html", "vellorin.js", "vellorin.wasm", "vellorin.data", "manifest.webmanifest",
         "icons/32x32/vellorin.png"]
OFFLINE = ["sw.js", "icons/180x180/vellorin.png", "icons/192x192/vellorin.png", "icons/512x512/vellorin.png",
           "icons/scalable/vellorin.svg"]


def sizes(site, files):
    raw = packed = 0
    for name in files:
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        raw += len(data)
        packed += len(gzip.compress(data, 9))
    return raw, packed


def serve(site):
    http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def first_visit(url):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--mute-audio"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        start = time.time()
        driver.get(url)
        picture = controlled = None
        end = time.time() + 30
        while time.time() < end and (picture is None or controlled is None):
            if picture is None and driver.execute_script("return typeof VL !== 'undefined' && VL.presents > 0"):
                picture = time.time() - start
            if controlled is None and driver.execute_script("return !!navigator.serviceWorker.controller"):
                controlled = time.time() - start
            time.sleep(0.02)
        time.sleep(1)
        page_bytes = driver.execute_script(
            "return performance.getEntries().filter(e => 'transferSize' in e)"
            ".map(e => [e.name, e.transferSize]);")
        errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {}).get("installabilityErrors", [])
        manifest = driver.execute_cdp_cmd("Page.getAppManifest", {})
        return picture, controlled, page_bytes, errors, manifest.get("errors", [])
    finally:
        driver.quit()


def lighthouse(url, report_dir):
    tool = os.environ.get("VELLORIN_LIGHTHOUSE") or shutil.which("lighthouse")
    if not tool:
        print("Lighthouse: not found (npm's lighthouse, on PATH or in $VELLORIN_LIGHTHOUSE): no report")
        return
    out = os.path.join(report_dir, "lighthouse")
    run = subprocess.run([tool, url, "--chrome-path=/usr/bin/chromium", "--quiet", "--form-factor=mobile",
                          "--chrome-flags=--headless=new --no-sandbox --disable-gpu",
                          "--output=json", "--output=html", "--output-path=" + out],
                         capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        print("Lighthouse: failed (%d): %s" % (run.returncode, (run.stderr or run.stdout).strip()[-400:]))
        return
    with open(out + ".report.json") as f:
        report = json.load(f)
    print("Lighthouse %s (mobile, simulated slow 4G; report in %s.report.html):"
          % (report.get("lighthouseVersion"), out))
    for key, category in report["categories"].items():
        print("  %-16s %3.0f" % (key, 100 * (category["score"] or 0)))
    for metric in ("first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
                   "cumulative-layout-shift", "speed-index", "interactive", "total-byte-weight"):
        audit = report["audits"].get(metric)
        if audit:
            print("  %-26s %s" % (metric, audit.get("displayValue", "")))
    print("  Still flagged (score below 0.9):")
    for key, category in report["categories"].items():
        for ref in category["auditRefs"]:
            audit = report["audits"][ref["id"]]
            if audit.get("scoreDisplayMode") in ("notApplicable", "manual", "informative"):
                continue
            if audit.get("score") is not None and audit["score"] < 0.9:
                print("    %-15s %-34s %s %s" % (key, ref["id"], audit.get("displayValue", ""), audit["title"]))


def main():
    site = sys.argv[1]
    report_dir = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="vellorin-web-bench-")
    os.makedirs(report_dir, exist_ok=True)
    music = sorted("music/" + n for n in os.listdir(os.path.join(site, "music")))
    print("First visit, files (bytes, and gzip-compressed as a server may send them):")
    for label, files in (("to start the game", START), ("added for offline play", OFFLINE),
                         ("music (as it plays)", music)):
        raw, packed = sizes(site, files)
        print("  %-24s %9d  %9d" % (label, raw, packed))

    server, url = serve(site)
    try:
        picture, controlled, page_bytes, errors, manifest_errors = first_visit(url)
        print("A first visit in Chromium as a 390x844 phone (local server, no compression):")
        print("  first picture after      %s" % ("%.2f s" % picture if picture else "never"))
        print("  service worker in charge %s" % ("%.2f s" % controlled if controlled else "never"))
        print("  bytes the page fetched   %d (%d requests; the service worker's own fetches not counted)"
              % (sum(b for _, b in page_bytes), len(page_bytes)))
        print("Installable: %s" % ("yes" if not errors and not manifest_errors else
                                   "no: %r %r" % (errors, manifest_errors)))
        lighthouse(url, report_dir)
    finally:
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
