"""The page as a person meets it: served over loopback, opened in headless Chromium, started with a
click, read back from its canvas, its console kept. Driven through the DevTools protocol.

usage: pagetest.py PAGE_DIR CAPTURE_TOOL DATA_DIR SOURCE_DIR

PAGE_DIR is what scripts/build-web made; the Linux build's capture tool renders the same cases
from DATA_DIR for comparison. Prints one line per check with what it measured, and
"N passed, N failed"; the exit status is 1 when a check failed. QEV_WEB_OUT=DIR keeps the frames.
"""

import base64
import functools
import http.server
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket
from PIL import Image, ImageChops

# Scene times and what they show: the tunnel, the cloud with faces and captions, a picture
# zooming in, the end picture.
FRAMES = [("13", "tunnel"), ("37", "cloud with faces"), ("76", "picture"), ("108", "end")]
# The star layer of the tunnel without its image.
MISSING = ("13", "star.jpg")
# A mean difference over every channel of every pixel at most this, in levels of 255.
MEAN_LIMIT = 2.0
# A pixel whose channels differ by more than this counts as different in the report.
PIXEL_LIMIT = 16


class Browser:
    """One headless Chromium with one page, and the protocol's events as they came."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="qev-chromium-")
        # Port 0: Chromium picks a free one and writes it into the profile (DevToolsActivePort).
        self.process = subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--use-angle=swiftshader",
             "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required",
             "--no-first-run", "--no-default-browser-check", "--mute-audio",
             f"--user-data-dir={self.profile}", "--remote-debugging-address=127.0.0.1",
             "--remote-debugging-port=0", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        target = self._pageTarget()
        self.socket = websocket.create_connection(target, timeout=60)
        self.nextId = 0
        self.events = []
        for domain in ("Page", "Runtime", "Network"):
            self.call(f"{domain}.enable")
        self.call("Network.setCacheDisabled", cacheDisabled=True)
        # The viewport is the demo's size, so the canvas holds its pixels one to one.
        self.call("Emulation.setDeviceMetricsOverride", width=640, height=480,
                  deviceScaleFactor=1, mobile=False)
        # Every blit to the canvas (the device's Present) counted, and the time of the first,
        # from before the page's own scripts run.
        self.call("Page.addScriptToEvaluateOnNewDocument", source="""
            window.qevPresents = 0;
            const blit = WebGL2RenderingContext.prototype.blitFramebuffer;
            WebGL2RenderingContext.prototype.blitFramebuffer = function(...a) {
              if (this.getParameter(this.DRAW_FRAMEBUFFER_BINDING) === null) {
                if (window.qevPresents++ === 0) window.qevFirstPresent = performance.now();
              }
              return blit.apply(this, a);
            };""")

    def _pageTarget(self):
        deadline = time.monotonic() + 30
        while True:
            try:
                with open(os.path.join(self.profile, "DevToolsActivePort")) as active:
                    port = int(active.readline())
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as answer:
                    pages = [t for t in json.load(answer) if t["type"] == "page"]
                if pages:
                    return pages[0]["webSocketDebuggerUrl"]
            except (OSError, ValueError):
                pass  # not written or not listening yet
            if time.monotonic() > deadline:
                raise RuntimeError("chromium did not open its DevTools port")
            time.sleep(0.2)

    def close(self):
        self.socket.close()
        self.process.terminate()
        self.process.wait(10)
        shutil.rmtree(self.profile, ignore_errors=True)

    def call(self, method, **params):
        self.nextId += 1
        mine = self.nextId
        self.socket.send(json.dumps({"id": mine, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == mine:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def open(self, url):
        self.events = []
        self.call("Page.navigate", url=url)

    def waitFor(self, expression, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                if self.evaluate(expression):
                    return True
            except RuntimeError:
                pass  # the page's document is not there yet
            time.sleep(0.25)
        return False

    def console(self):
        """The page's console lines so far: (level, text)."""
        self.evaluate("0")  # collects the events sent meanwhile
        lines = []
        for e in self.events:
            if e.get("method") == "Runtime.consoleAPICalled":
                p = e["params"]
                lines.append((p["type"], " ".join(str(a.get("value", "")) for a in p["args"])))
        return lines

    def errors(self):
        """The console's errors and the page's uncaught exceptions so far, as text."""
        found = [text for level, text in self.console() if level == "error"]
        return found + [e["params"]["exceptionDetails"].get("text", "") for e in self.events
                        if e.get("method") == "Runtime.exceptionThrown"]

    def failedRequests(self):
        """The page's requests so far that failed or were answered 400 or above: (url, why)."""
        self.evaluate("0")  # collects the events sent meanwhile
        urls = {}
        failed = []
        for e in self.events:
            p = e.get("params", {})
            if e.get("method") == "Network.requestWillBeSent":
                urls[p["requestId"]] = p["request"]["url"]
            elif e.get("method") == "Network.responseReceived" and p["response"]["status"] >= 400:
                failed.append((p["response"]["url"], str(p["response"]["status"])))
            elif e.get("method") == "Network.loadingFailed":
                failed.append((urls.get(p["requestId"], "?"), p["errorText"]))
        return failed

    def screenshot(self):
        return decode("data:," + self.call("Page.captureScreenshot", format="png")["data"])

    def key(self, key, code, keyCode):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                      windowsVirtualKeyCode=keyCode, nativeVirtualKeyCode=keyCode)

    def click(self, selector, clicks=1):
        """A click in the middle of the element; with clicks=2, a double-click."""
        box = self.evaluate(f"(() => {{ const r = document.querySelector('{selector}')"
                            ".getBoundingClientRect(); return [r.x + r.width / 2, "
                            "r.y + r.height / 2]; })()")
        for count in range(1, clicks + 1):
            for kind in ("mousePressed", "mouseReleased"):
                self.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1],
                          button="left", clickCount=count)


def serve(folder):
    """An HTTP server for the folder on a free loopback port, in a thread; its address."""
    class quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(quiet, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return f"http://127.0.0.1:{server.server_address[1]}/"


def nativeFrame(tool, data, t, saveAs):
    """The Linux capture tool's frame at scene time t from the data folder, and its trace."""
    run = subprocess.run([tool, "--time", t, "--out", saveAs], cwd=data, capture_output=True,
                         text=True, env=dict(os.environ, SDL_VIDEODRIVER="offscreen",
                                             SDL_AUDIODRIVER="dummy"))
    if run.returncode != 0:
        raise RuntimeError(f"{tool} --time {t} failed: {run.stderr[-500:]}")
    return Image.open(saveAs).convert("RGB"), run.stderr.splitlines()


def decode(dataUrl):
    return Image.open(io.BytesIO(base64.b64decode(dataUrl.split(",", 1)[1]))).convert("RGB")


def difference(web, native):
    """Mean channel difference in levels, the largest, and the share of pixels past PIXEL_LIMIT."""
    d = ImageChops.difference(web, native)
    histogram = d.histogram()  # 256 bins per channel
    total = sum(level * count for i, count in enumerate(histogram) for level in [i % 256])
    mean = total / (web.width * web.height * 3)
    largest = max(i % 256 for i, count in enumerate(histogram) if count)
    differing = sum(1 for p in d.getdata() if max(p) > PIXEL_LIMIT)
    return mean, largest, differing / (web.width * web.height)


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        print(f"{'ok  ' if ok else 'FAIL'} {what}", flush=True)
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok


def capture(browser, url, saveAs):
    """The frame the page draws for its address, or None when none came."""
    browser.open(url)
    if not browser.waitFor("document.title === 'qev frame ready'", 180):
        return None
    frame = decode(browser.evaluate("window.qevFrame"))
    frame.save(saveAs)
    return frame


def withoutShadowMapTarget(trace):
    """The Linux trace as a page without 16-bit normalised textures (EXT_texture_norm16) writes
    it: the two-channel 16-bit target that start-up makes to try shadow maps (D3DFMT_G16R16)
    cannot be made in WebGL2 without them, so the demo says so instead, and the targets after it
    are numbered one lower."""
    made = "target 1 har xres = 1024 och yres = 1024!"
    if made not in trace:
        return trace
    i = trace.index(made)
    later = [re.sub(r"^target (\d+) har", lambda m: f"target {int(m.group(1)) - 1} har", line)
             for line in trace[i + 2:]]
    return trace[:i] + ["warning, shadowmaps aren't supported"] + later


def traceLines(lines):
    """The program's trace: the console's log (the page's own lines follow it)."""
    return [text for level, text in lines if level == "log"]


# What lies over the picture before the click: the loading bar, the button, the full-screen one.
OVER_PICTURE = "#bar, #play, #fullscreen"


def withoutControls(browser, picture):
    """The picture with the boxes of the page's controls over it blacked out."""
    boxes = browser.evaluate(f"[...document.querySelectorAll('{OVER_PICTURE}')].map(e => {{"
                             "const r = e.getBoundingClientRect(); "
                             "return [r.left, r.top, r.right, r.bottom]; })")
    picture = picture.copy()
    for left, top, right, bottom in boxes:
        picture.paste((0, 0, 0), (int(left), int(top), int(right) + 1, int(bottom) + 1))
    return picture


def checkPoster(checks, browser, tool, data, out):
    """Before the click: the page shows its poster, the capture tool's frame of the time the
    page names, under its controls."""
    t = browser.evaluate("document.getElementById('poster').dataset.time")
    loaded = browser.waitFor("document.getElementById('poster').complete", 30)
    native, _ = nativeFrame(tool, data, t, f"{out}/linux-poster-{t}.png")
    seen = withoutControls(browser, browser.screenshot())
    seen.save(f"{out}/web-poster.png")
    mean, largest, _ = difference(seen, withoutControls(browser, native))
    # The frame is far from black, so a page still black before the click fails here.
    checks.check(loaded and mean <= MEAN_LIMIT,
                 f"before the click the page shows the frame at {t} s: mean difference "
                 f"{mean:.2f} levels outside the controls, largest {largest}")


def checkWithoutPoster(checks, browser, url):
    """A page whose poster cannot be had loads all the same, black under its controls."""
    browser.call("Network.setBlockedURLs", urls=["*/poster.png"])
    try:
        browser.open(url)
        ready = browser.waitFor("!document.getElementById('play').disabled", 120)
        seen = withoutControls(browser, browser.screenshot()) if ready else None
    finally:
        browser.call("Network.setBlockedURLs", urls=[])
    # A broken image's icon or its text would show as something not black.
    checks.check(ready and seen.getextrema() == ((0, 0),) * 3,
                 "without its poster the page loads and offers to play over black"
                 + ("" if ready else ": it did not load"))


def compareFrames(checks, browser, url, tool, data, out):
    """Frames against the Linux build's, and the start-up trace of the first of them."""
    for i, (t, scene) in enumerate(FRAMES):
        native, trace = nativeFrame(tool, data, t, f"{out}/linux-{t}.png")
        frame = capture(browser, f"{url}?time={t}", f"{out}/web-{t}.png")
        if not checks.check(frame is not None, f"{scene} at {t} s: the page drew a frame"):
            continue
        mean, largest, share = difference(frame, native)
        # A black picture matches nothing the demo draws at these times.
        checks.check(mean <= MEAN_LIMIT and frame.getextrema() != ((0, 0),) * 3,
                     f"{scene} at {t} s: mean difference {mean:.2f} levels, largest {largest}, "
                     f"{100 * share:.2f} % of pixels past {PIXEL_LIMIT}")
        if i == 0:
            # The page's trace starts with the entry's line, which the capture tool has not.
            norm16 = browser.evaluate("document.createElement('canvas').getContext('webgl2')"
                                      ".getSupportedExtensions().includes('EXT_texture_norm16')")
            expected = ["entering main"] + (trace if norm16 else withoutShadowMapTarget(trace))
            got = traceLines(browser.console())
            checks.check(got[:len(expected)] == expected,
                         f"the start-up trace in the console: {len(expected)} lines in order")
            mismatch = next((n for n, (a, b) in enumerate(zip(got, expected)) if a != b), None)
            if mismatch is not None:
                print(f"     line {mismatch + 1}: {got[mismatch]!r}, expected "
                      f"{expected[mismatch]!r}")


def compareMissing(checks, browser, url, tool, data, out):
    """A missing image: the same absence as in the Linux build."""
    t, name = MISSING
    without = tempfile.mkdtemp(prefix="qev-without-")
    try:
        shutil.copytree(data, without, dirs_exist_ok=True)
        os.remove(os.path.join(without, name))
        native, _ = nativeFrame(tool, without, t, f"{out}/linux-{t}-without.png")
    finally:
        shutil.rmtree(without)
    frame = capture(browser, f"{url}?time={t}&without={name}", f"{out}/web-{t}-without.png")
    if checks.check(frame is not None, f"without {name}: the page drew a frame"):
        mean, _, _ = difference(frame, native)
        # And it is not the frame with the image: the absence shows.
        withMean, _, _ = difference(frame, Image.open(f"{out}/linux-{t}.png").convert("RGB"))
        checks.check(mean <= MEAN_LIMIT and withMean > 2 * MEAN_LIMIT,
                     f"without {name}: mean difference {mean:.2f} levels from the Linux frame "
                     f"without it, {withMean:.2f} from the one with it")


def checkFailure(checks, browser, url, sources):
    """A failure: in a browser that gives the page no WebGL, the device's creation fails and the
    error dialog shows its file, line and message in the page, as thrown. The line is read from
    the source: the throw that guards the device's creation."""
    source = open(f"{sources}/d3d/dxbase.cpp").read().splitlines()
    create = next(n for n, text in enumerate(source) if "direct3d->CreateDevice(" in text)
    line = next(n for n in range(create, len(source)) if "QEV_THROW" in source[n]) + 1
    # Every canvas of the next documents refuses a WebGL context, as such a browser's would.
    refusal = browser.call("Page.addScriptToEvaluateOnNewDocument", source="""(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function(kind, ...rest) {
          return /webgl/.test(kind) ? null : getContext.call(this, kind, ...rest);
        };
      })()""")["identifier"]
    try:
        browser.open(f"{url}?time=13")
        shown = browser.waitFor(
            "!document.getElementById('failure').classList.contains('hidden')", 180)
        text = browser.evaluate("document.getElementById('dialog').innerText") if shown else ""
    finally:
        browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=refusal)
    # The trace is the console's log; the errors are the platform's one line on what it refused
    # (no context) and the failure's dialog.
    errors = browser.errors()
    refused = [e for e in errors if e.startswith("no OpenGL")]
    dialog = [e for e in errors if not e.startswith("no OpenGL")]
    checks.check(shown and "File: .\\dxbase\n" in text and f"Line: {line}\n" in text
                 and "Message:\nauto throw(d3d)" in text and len(refused) == 1
                 and len(dialog) == 1 and f"Line: {line}\n" in dialog[0]
                 and "auto throw(d3d)" in dialog[0],
                 f"without WebGL a failure shows the dialog: File .\\dxbase, Line {line}, "
                 f"auto throw(d3d); the console's errors: {refused[:1]} and the dialog's text")


def checkPlaying(checks, browser, url, tool, data, out):
    """Opened, loaded, its poster shown, started with a click; the music pulled and audible,
    frames shown; played and ended without an error in the console or a request that failed."""
    browser.open(url)
    ready = browser.waitFor("!document.getElementById('play').disabled", 120)
    checks.check(ready, "the page loads and offers to play")
    if not ready:
        return
    checkPoster(checks, browser, tool, data, out)
    browser.click("#play")
    started = browser.waitFor("window.qevPresents > 0", 180)
    gone = browser.evaluate("document.getElementById('poster') === null")
    checks.check(started and gone, "frames come after the click, the poster gone")
    if not started:
        return
    loaded, clicked, first = browser.evaluate(
        "[window.qevLoaded, window.qevStarted, window.qevFirstPresent]")
    print(f"     page open to ready to play {loaded / 1000:.2f} s, click to first frame "
          f"{(first - clicked) / 1000:.2f} s")
    # SDL's audio node: its buffers counted and their loudness summed from now on.
    browser.evaluate("""(() => {
        window.qevAudio = {buffers: 0, energy: 0};
        const node = Module.SDL2.audio.scriptProcessorNode;
        const pull = node.onaudioprocess;
        node.onaudioprocess = (e) => {
          pull(e);
          window.qevAudio.buffers++;
          for (const x of e.outputBuffer.getChannelData(0)) window.qevAudio.energy += x * x;
        };
        window.qevPresentsFrom = [window.qevPresents, performance.now()];
      })()""")
    time.sleep(10)
    state, buffers, energy = browser.evaluate(
        "[Module.SDL2.audioContext.state, window.qevAudio.buffers, window.qevAudio.energy]")
    presents, since = browser.evaluate("window.qevPresentsFrom")
    now, count = browser.evaluate("[performance.now(), window.qevPresents]")
    checks.check(state == "running" and buffers > 0 and energy > 1.0,
                 f"music: audio context {state}, {buffers} buffers pulled in 10 s, "
                 f"energy {energy:.1f}")
    rate = (count - presents) / ((now - since) / 1000)
    checks.check(count > presents, f"playing: {rate:.1f} frames/s")
    failures = [text for _, text in browser.console()
                if "exception catched" in text or "Aborted" in text]
    checks.check(not failures, "no failure in the console while playing"
                 + (f": {failures[0]}" if failures else ""))
    # The player's Space: the title says where it paused and the music stops with the picture;
    # Space again plays on.
    browser.key(" ", "Space", 32)
    paused = browser.waitFor(r"/^QEV - paused at \d+\.\d\d s$/.test(document.title)", 30)
    title = browser.evaluate("document.title")
    time.sleep(0.5)
    before = browser.evaluate("window.qevAudio.energy")
    time.sleep(2)
    during = browser.evaluate("window.qevAudio.energy") - before
    checks.check(paused and during < 0.01,
                 f"Space pauses: title '{title}', music energy {during:.3f} in 2 s paused")
    browser.key(" ", "Space", 32)
    resumed = browser.waitFor("document.title === 'QEV'", 30)
    before = browser.evaluate("window.qevAudio.energy")
    time.sleep(2)
    after = browser.evaluate("window.qevAudio.energy") - before
    checks.check(resumed and after > 1.0,
                 f"Space plays on: title '{browser.evaluate('document.title')}', "
                 f"music energy {after:.1f} in 2 s")
    # The same player's mouse: a click on the picture pauses and the next plays on; a
    # double-click is the page's full screen, and another leaves it.
    browser.click("#canvas")
    clickPaused = browser.waitFor(r"/^QEV - paused at \d+\.\d\d s$/.test(document.title)", 30)
    pausedTitle = browser.evaluate("document.title")
    time.sleep(0.8)  # not a double-click
    browser.click("#canvas")
    clickPlayed = browser.waitFor("document.title === 'QEV'", 30)
    checks.check(clickPaused and clickPlayed,
                 f"a click pauses ('{pausedTitle}') and the next plays on")
    time.sleep(0.8)
    browser.click("#canvas", clicks=2)
    entered = browser.waitFor("document.fullscreenElement !== null", 10)
    time.sleep(0.8)
    browser.click("#canvas", clicks=2)
    left = browser.waitFor("document.fullscreenElement === null", 10)
    checks.check(entered and left, "a double-click enters full screen and another leaves it")
    # F and the button toggle full screen, and the page keeps F from the demo.
    browser.key("f", "KeyF", 70)
    entered = browser.waitFor("document.fullscreenElement !== null", 10)
    browser.click("#fullscreen")
    left = browser.waitFor("document.fullscreenElement === null", 10)
    checks.check(entered and left, "F enters full screen and the button leaves it")
    # Escape ends the demo by an exception thrown in its loop, which has given the thread to the
    # browser at every sleep: it must unwind to the entry all the same, as in a window.
    browser.key("Escape", "Escape", 27)
    ended = browser.waitFor("window.qevExitStatus !== undefined", 30)
    status = browser.evaluate("window.qevExitStatus") if ended else None
    ending = [text for _, text in browser.console() if text in (
        "entering ~texture..", "leaving ~texture..", "quit exception catched")]
    checks.check(status == 1 and ending == ["entering ~texture..", "leaving ~texture.."] * 2
                 + ["quit exception catched"],
                 f"Escape ends the demo: status {status}, trace ending {ending[-1:]}")
    errors = browser.errors()
    checks.check(not errors, f"{len(browser.console())} console lines while playing, "
                 f"{len(errors)} errors" + (f": {errors[0]!r}" if errors else ""))
    # The requests, the icon's among them: the browser asks for it once the page has loaded.
    failed = browser.failedRequests()
    checks.check(not failed, "every request of the page answered"
                 + (f": {failed[0][0]} {failed[0][1]}" if failed else ""))


def main():
    page, tool, data, sources = (os.path.abspath(a) for a in sys.argv[1:5])
    out = os.environ.get("QEV_WEB_OUT") or tempfile.mkdtemp(prefix="qev-web-")
    os.makedirs(out, exist_ok=True)
    size = sum(os.path.getsize(os.path.join(page, f)) for f in os.listdir(page))
    print(f"     the page downloads {size / 1e6:.1f} MB")
    url = serve(page)
    checks = Checks()
    browser = Browser()
    try:
        compareFrames(checks, browser, url, tool, data, out)
        compareMissing(checks, browser, url, tool, data, out)
        checkFailure(checks, browser, url, sources)
        checkWithoutPoster(checks, browser, url)
        checkPlaying(checks, browser, url, tool, data, out)
    finally:
        browser.close()
    print(f"     frames in {out}")
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
