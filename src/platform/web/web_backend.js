// The page side of the web backend (web_backend.cpp): the windows as canvases, the queue of input
// the program waits on, the file chooser, the clipboard and the music's recordings. Everything here
// runs on the page's one thread; the program reads the queue when it wakes.
var VL = (function () {
  'use strict';

  // Record kinds, as web_backend.cpp numbers them.
  var KEY_DOWN = 1, TEXT = 2, MOUSE_DOWN = 3, MOUSE_UP = 4, MOUSE_MOVE = 5, TOUCH_KEY = 6, PAGE_FOCUS = 10,
      PAGE_BLUR = 11, RECORDING_ENDED = 20, DIALOG_CHOSEN = 21, DIALOG_CANCELLED = 22;
  var SHIFT = 1, ALT = 2, CTRL = 4, LEFT = 8, RIGHT = 16, MIDDLE = 32;

  // Windows virtual-key codes by the key's position (KeyboardEvent.code).
  var CODES = {
    Backspace: 8, Tab: 9, Enter: 13, NumpadEnter: 13, ShiftLeft: 16, ShiftRight: 16, ControlLeft: 17,
    ControlRight: 17, AltLeft: 18, AltRight: 18, Pause: 19, CapsLock: 20, Escape: 27, Space: 32,
    PageUp: 33, PageDown: 34, End: 35, Home: 36, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39,
    ArrowDown: 40, PrintScreen: 44, Insert: 45, Delete: 46, MetaLeft: 91, MetaRight: 92,
    ContextMenu: 93, NumpadMultiply: 106, NumpadAdd: 107, NumpadSubtract: 109, NumpadDecimal: 110,
    NumpadDivide: 111, NumLock: 144, ScrollLock: 145, Semicolon: 186, Equal: 187, Comma: 188,
    Minus: 189, Period: 190, Slash: 191, Backquote: 192, BracketLeft: 219, Backslash: 220,
    BracketRight: 221, Quote: 222, IntlBackslash: 226
  };
  var MODIFIER_KEYS = { 16: 1, 17: 1, 18: 1, 20: 1, 91: 1, 92: 1, 144: 1, 145: 1 };
  // With Ctrl held only the edit box's own keys stay with the game; the browser keeps the rest.
  var CTRL_KEYS = { 65: 1, 67: 1, 86: 1, 88: 1, 90: 1, 45: 1, 46: 1, 37: 1, 39: 1, 36: 1, 35: 1, 8: 1 };

  var vl = {
    screenWidth: 0,
    screenHeight: 0,
    presents: 0,          // pictures presented so far (tests wait on it)
    trace: [],            // the program's last trace lines ("modal: menu", "message: ...")
    ended: false,
    answer: '',           // the text answer of the last asynchronous call
    queue: [],
    wakeUp: null,
    wakeTimer: 0,
    windows: {},
    zOrder: 0,
    buttons: 0,
    capture: 0,           // the window a pressed mouse button belongs to
    screen: null,
    scale: 1,             // the stage's scale on the page, and whether it is drawn crisp
    crisp: true,
    touch: false,         // a touch screen: the buttons are shown
    touchKeys: { keys: 0, repeats: 0 },  // keys made by swipes and taps so far (tests look)
    audio: { element: null, token: 0, url: '', objectUrl: '', blobs: {} }
  };

  function push(record) {
    vl.queue.push(record);
    if (vl.wakeUp) {
      var wake = vl.wakeUp;
      vl.wakeUp = null;
      wake();
    }
  }

  vl.wait = function (timeoutMs) {
    if (vl.queue.length) return Promise.resolve();
    return new Promise(function (resolve) {
      var done = function () {
        if (vl.wakeTimer) clearTimeout(vl.wakeTimer);
        vl.wakeTimer = 0;
        vl.wakeUp = null;
        resolve();
      };
      vl.wakeUp = done;
      // Timers of more than about 24 days would fire at once; a long wait simply ends early.
      if (timeoutMs >= 0) vl.wakeTimer = setTimeout(done, Math.min(0x7fffffff, Math.max(0, Math.ceil(timeoutMs))));
    });
  };

  vl.pull = function (fields, text, capacity) {
    var r = vl.queue.shift();
    if (!r) return 0;
    var f = fields >> 2;
    HEAP32[f] = r.kind;
    HEAP32[f + 1] = r.window || 0;
    HEAP32[f + 2] = r.key || 0;
    HEAP32[f + 3] = r.shift || 0;
    HEAP32[f + 4] = r.repeat ? 1 : 0;
    HEAP32[f + 5] = r.x || 0;
    HEAP32[f + 6] = r.y || 0;
    HEAP32[f + 7] = r.button || 0;
    stringToUTF8(r.text || '', text, capacity);
    return 1;
  };

  // ---- The screen and its windows ----

  // The game's "desktop" is exactly the game window's size: the toolkit centres the game window on
  // it, and the menu and message boxes over that. The page shows this stage scaled to the visible
  // viewport (see fit()).
  var STAGE_WIDTH = 680, STAGE_HEIGHT = 492;
  // Touch devices get two buttons (Menu, Restart) in a bar below or beside the stage, never over it.
  var BAR_BELOW = 72, BAR_BESIDE = 104;

  // A phone or tablet: the finger is the main pointer. (A laptop with a touch screen keeps the
  // desktop's look until it is touched.)
  function isTouchDevice() {
    return !!(window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  }

  // The part of the page the player sees: the visual viewport (the browser's bars and the on-screen
  // keyboard left out) unless the player has pinch-zoomed, when the stage stays where it was.
  function visibleArea() {
    var v = window.visualViewport;
    if (v && Math.abs(v.scale - 1) < 0.01 && v.width > 0 && v.height > 0) {
      return { width: v.width, height: v.height, left: v.offsetLeft, top: v.offsetTop };
    }
    var d = document.documentElement;
    return { width: d.clientWidth || window.innerWidth, height: d.clientHeight || window.innerHeight, left: 0, top: 0 };
  }

  // The scale of the stage for a space of `width` x `height` CSS pixels, and whether it is drawn
  // crisp (nearest neighbour) or smooth. Whole multiples of the device's pixels are crisp, and one
  // is taken when it gives up at most a tenth of the size; any other scale is smooth, because
  // nearest neighbour at an uneven scale draws some pixel rows twice and others once (walls and
  // letters change thickness, and shimmer as the board moves) and when shrinking drops rows
  // altogether (the thin lines of the text vanish). On a desktop (no touch) the game keeps its 1:1
  // look wherever it fits, and only a window too small for it shrinks it.
  function scaleFor(width, height, touch, dpr) {
    var s = Math.min(width / STAGE_WIDTH, height / STAGE_HEIGHT);
    if (!(s > 0)) return { scale: 1, crisp: true };
    if (!touch && s >= 1) return { scale: 1, crisp: true };
    var device = s * dpr, whole = Math.floor(device + 1e-6);
    if (whole >= 1 && whole >= 0.9 * device) return { scale: whole / dpr, crisp: true };
    return { scale: s, crisp: false };
  }
  vl.scaleFor = scaleFor;

  function snap(v, dpr) {
    return Math.round(v * dpr) / dpr;
  }

  // Scales and centres the stage (and places the touch buttons) for the page's current size.
  function fit() {
    if (!vl.screen) return;
    var area = visibleArea(), dpr = window.devicePixelRatio || 1;
    var touch = vl.touch, best = null;
    // Touch: the bar goes below the stage or beside it, whichever leaves the stage larger.
    var layouts = touch ? [{ across: 0, below: BAR_BELOW }, { across: BAR_BESIDE, below: 0 }] : [{ across: 0, below: 0 }];
    layouts.forEach(function (l) {
      var f = scaleFor(area.width - l.across, area.height - l.below, touch, dpr);
      if (!best || f.scale > best.fit.scale) best = { fit: f, layout: l };
    });
    var s = best.fit.scale, w = STAGE_WIDTH * s, h = STAGE_HEIGHT * s;
    var groupWidth = w + best.layout.across, groupHeight = h + best.layout.below;
    var left = snap(area.left + Math.max(0, (area.width - groupWidth) / 2), dpr);
    var top = snap(area.top + Math.max(0, (area.height - groupHeight) / 2), dpr);
    vl.scale = s;
    vl.crisp = best.fit.crisp;
    var st = vl.screen.style;
    st.left = left + 'px';
    st.top = top + 'px';
    st.transform = s === 1 ? '' : 'scale(' + s + ')';
    st.imageRendering = best.fit.crisp ? 'pixelated' : 'auto';
    var bar = vl.bar;
    if (bar) {
      bar.style.display = touch && !vl.ended ? 'flex' : 'none';
      var bs = bar.style;
      if (best.layout.below) {
        bs.flexDirection = 'row';
        bs.left = left + 'px';
        bs.top = (top + h) + 'px';
        bs.width = w + 'px';
        bs.height = BAR_BELOW + 'px';
      } else {
        bs.flexDirection = 'column';
        bs.left = (left + w) + 'px';
        bs.top = top + 'px';
        bs.width = BAR_BESIDE + 'px';
        bs.height = h + 'px';
      }
    }
    placeCodeInput();
  }
  vl.fit = fit;

  function setUpScreen() {
    vl.screen = document.getElementById('screen');
    if (!vl.screen) {
      vl.screen = document.createElement('div');
      vl.screen.id = 'screen';
      document.body.appendChild(vl.screen);
    }
    vl.screenWidth = STAGE_WIDTH;
    vl.screenHeight = STAGE_HEIGHT;
    var s = vl.screen.style;
    s.position = 'fixed';
    s.width = STAGE_WIDTH + 'px';
    s.height = STAGE_HEIGHT + 'px';
    s.overflow = 'hidden';
    s.transformOrigin = '0 0';
    document.documentElement.classList.add('playing');
    vl.touch = isTouchDevice();
    setUpTouch();
    fit();
    window.addEventListener('resize', fit);
    window.addEventListener('orientationchange', fit);
    if (window.visualViewport) {
      window.visualViewport.addEventListener('resize', fit);
      window.visualViewport.addEventListener('scroll', fit);
    }
  }

  vl.createWindow = function (id, title, width, height) {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.id = 'window' + id;
    canvas.setAttribute('aria-label', title);
    canvas.style.position = 'absolute';
    canvas.style.display = 'none';
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    canvas.addEventListener('mousedown', function (e) { mouse(e, MOUSE_DOWN, id); });
    vl.screen.appendChild(canvas);
    var ctx = canvas.getContext('2d', { alpha: false });
    vl.windows[id] = { canvas: canvas, ctx: ctx, image: null, pixels: null };
    // The program makes its game window first; touches that are no window's go to it.
    if (!vl.mainWindow) vl.mainWindow = id;
  };

  vl.destroyWindow = function (id) {
    var w = vl.windows[id];
    if (!w) return;
    w.canvas.remove();
    delete vl.windows[id];
    if (vl.capture === id) vl.capture = 0;
  };

  vl.showWindow = function (id, left, top, visible) {
    var w = vl.windows[id];
    if (!w) return;
    w.canvas.style.left = left + 'px';
    w.canvas.style.top = top + 'px';
    var wasVisible = w.canvas.style.display !== 'none';
    w.canvas.style.display = visible ? 'block' : 'none';
    if (visible && !wasVisible) w.canvas.style.zIndex = String(++vl.zOrder);
    if (!visible && isMenu(w)) closeCodeInput();
    placeCodeInput();
  };

  // Our pixels are 0x00RRGGBB words; the canvas wants R, G, B, A bytes.
  vl.present = function (id, pixels, width, height) {
    var w = vl.windows[id];
    if (!w) return;
    if (!w.image || w.image.width !== width || w.image.height !== height) {
      w.image = w.ctx.createImageData(width, height);
      w.pixels = new Uint32Array(w.image.data.buffer);
    }
    var src = HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height);
    var dst = w.pixels;
    for (var i = 0; i < dst.length; i++) {
      var p = src[i];
      dst[i] = 0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >>> 16) & 0xff);
    }
    if (width < w.canvas.width || height < w.canvas.height) {
      w.ctx.fillStyle = '#000';
      w.ctx.fillRect(0, 0, w.canvas.width, w.canvas.height);
    }
    w.ctx.putImageData(w.image, 0, 0);
    vl.presents++;
  };

  vl.setPointerVisible = function (visible) {
    vl.screen.style.cursor = visible ? '' : 'none';
  };

  // ---- Keyboard and mouse ----

  function shiftOf(e) {
    return (e.shiftKey ? SHIFT : 0) | (e.altKey ? ALT : 0) | (e.ctrlKey ? CTRL : 0) | vl.buttons;
  }

  function virtualKey(e) {
    var c = e.code || '';
    if (/^Key[A-Z]$/.test(c)) return c.charCodeAt(3);
    if (/^Digit[0-9]$/.test(c)) return c.charCodeAt(5);
    if (/^Numpad[0-9]$/.test(c)) return 96 + c.charCodeAt(6) - 48;
    if (/^F([1-9]|1[0-9]|2[0-4])$/.test(c)) return 111 + parseInt(c.substring(1), 10);
    if (Object.prototype.hasOwnProperty.call(CODES, c)) return CODES[c];
    return e.keyCode || 0;
  }

  function keyDown(e) {
    if (vl.ended) return;
    // An on-screen keyboard's characters arrive through the level-code input (codeInputChanged).
    if (e.isComposing || e.keyCode === 229) return;
    startBlockedMusic();
    var key = virtualKey(e);
    if (!key) return;
    if (e.target === vl.codeInput) {
      if (key === 13) {
        e.preventDefault();
        codeInputGo();
        return;
      }
      if (key === 27) closeCodeInput();
    }
    var shift = shiftOf(e);
    push({ kind: KEY_DOWN, key: key, shift: shift, repeat: e.repeat });
    var typed = typeof e.key === 'string' && Array.from(e.key).length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey;
    if (typed) push({ kind: TEXT, text: e.key });
    // Keys the game takes do not scroll the page or move the browser's focus. Function keys and
    // the browser's own shortcuts stay the browser's.
    var browsers = (key >= 112 && key <= 135) || e.metaKey || ((e.ctrlKey || e.altKey) && !CTRL_KEYS[key]);
    if (!browsers && !MODIFIER_KEYS[key]) e.preventDefault();
  }

  function buttonOf(e) {
    return e.button === 0 ? 1 : e.button === 1 ? 2 : e.button === 2 ? 3 : 0;
  }
  function buttonFlag(b) {
    return b === 1 ? LEFT : b === 3 ? RIGHT : b === 2 ? MIDDLE : 0;
  }

  function mouse(e, kind, id) {
    if (vl.ended) return;
    var w = vl.windows[id];
    if (!w) return;
    var r = w.canvas.getBoundingClientRect();
    var p = clientToWindow(w, e.clientX, e.clientY);
    var x = p.x, y = p.y;
    var b = buttonOf(e);
    if (kind === MOUSE_DOWN) {
      startBlockedMusic();
      vl.buttons |= buttonFlag(b);
      vl.capture = id;
      e.preventDefault();
    } else if (kind === MOUSE_UP) {
      vl.buttons &= ~buttonFlag(b);
    }
    push({ kind: kind, window: id, x: x, y: y, button: b, shift: shiftOf(e) });
    if (kind === MOUSE_UP && !vl.buttons) vl.capture = 0;
  }

  // A point of the page in the window's own pixels, through the stage's scale.
  function clientToWindow(w, clientX, clientY) {
    var r = w.canvas.getBoundingClientRect();
    var sx = r.width > 0 ? w.canvas.width / r.width : 1, sy = r.height > 0 ? w.canvas.height / r.height : 1;
    return { x: Math.floor((clientX - r.left) * sx), y: Math.floor((clientY - r.top) * sy) };
  }

  function windowUnder(e) {
    if (vl.capture) return vl.capture;
    var t = e.target;
    for (var id in vl.windows) {
      if (vl.windows[id].canvas === t) return Number(id);
    }
    return 0;
  }

  // ---- Touch ----

  // Touch makes the same keys and clicks as a keyboard and a mouse. On the game window (and on the
  // page around the windows) a swipe is an arrow key in its direction, repeated while the finger
  // stays down as a held key repeats, and a tap is a key that does nothing in play but, like any key,
  // leaves the level screen. On any other window (the menu, a message box) a finger is the mouse.
  var SWIPE_PX = 22;            // CSS pixels a finger moves before it is a swipe
  var REPEAT_DELAY_MS = 500;    // a held key's auto-repeat, as a desktop's default keyboard
  var REPEAT_EVERY_MS = 33;
  var TAP_KEY = 16;             // Shift: no command in play, "any key" on the level screen
  var ARROWS = { left: 37, up: 38, right: 39, down: 40 };
  // The menu window (640 x 480): its level-code box, and the "Jump To Level" entry that reads it.
  var MENU = { width: 640, height: 480, box: [264, 268, 137, 29], jump: [192, 248, 273, 17] };

  var gesture = null;           // the finger being followed

  function windowOfTarget(target) {
    for (var id in vl.windows) {
      if (vl.windows[id].canvas === target) return Number(id);
    }
    return 0;
  }

  function inside(p, r) {
    return p.x >= r[0] && p.x < r[0] + r[2] && p.y >= r[1] && p.y < r[1] + r[3];
  }

  function isMenu(w) {
    return w && w.canvas.width === MENU.width && w.canvas.height === MENU.height;
  }

  function stopRepeat() {
    if (gesture && gesture.timer) clearTimeout(gesture.timer);
    if (gesture) gesture.timer = 0;
  }

  function touchKey(key, repeat) {
    vl.touchKeys[repeat ? 'repeats' : 'keys']++;
    push({ kind: TOUCH_KEY, window: vl.mainWindow, key: key, repeat: repeat });
  }

  function repeatLater(g, delay) {
    g.timer = setTimeout(function () {
      if (gesture !== g || !g.key) return;
      touchKey(g.key, true);
      repeatLater(g, REPEAT_EVERY_MS);
    }, delay);
  }

  function touchStart(e) {
    if (vl.ended) return;
    var t = e.changedTouches[0];
    if (gesture || e.touches.length > 1) {
      // A second finger: no gesture of ours (a pinch outside play is the browser's).
      if (gesture) endGesture(gesture, t, true);
      return;
    }
    var id = windowOfTarget(e.target);
    var w = vl.windows[id];
    e.preventDefault();
    if (w && id !== vl.mainWindow) {
      var p = clientToWindow(w, t.clientX, t.clientY);
      gesture = { touch: t.identifier, window: id, mouse: true, start: p };
      vl.buttons |= LEFT;
      vl.capture = id;
      push({ kind: MOUSE_DOWN, window: id, x: p.x, y: p.y, button: 1, shift: LEFT });
      return;
    }
    // A touch outside the menu closes the on-screen keyboard, as a tap beside a text field does.
    closeCodeInput();
    gesture = { touch: t.identifier, x: t.clientX, y: t.clientY, key: 0, timer: 0, swiped: false };
  }

  function findTouch(list, g) {
    for (var i = 0; i < list.length; i++) if (list[i].identifier === g.touch) return list[i];
    return null;
  }

  function touchMove(e) {
    var g = gesture;
    if (!g) return;
    var t = findTouch(e.changedTouches, g);
    if (!t) return;
    e.preventDefault();
    if (g.mouse) {
      var w = vl.windows[g.window];
      if (!w) return;
      var p = clientToWindow(w, t.clientX, t.clientY);
      push({ kind: MOUSE_MOVE, window: g.window, x: p.x, y: p.y, button: 0, shift: LEFT });
      return;
    }
    var dx = t.clientX - g.x, dy = t.clientY - g.y;
    if (Math.max(Math.abs(dx), Math.abs(dy)) < SWIPE_PX) return;
    var key = Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? ARROWS.right : ARROWS.left) : (dy > 0 ? ARROWS.down : ARROWS.up);
    // The next swipe of the same finger is measured from here; the same direction again is the
    // held key, a new one a new key.
    g.x = t.clientX;
    g.y = t.clientY;
    g.swiped = true;
    if (key === g.key) return;
    stopRepeat();
    g.key = key;
    touchKey(key, false);
    repeatLater(g, REPEAT_DELAY_MS);
  }

  function endGesture(g, t, cancelled) {
    stopRepeat();
    gesture = null;
    if (g.mouse) {
      var w = vl.windows[g.window];
      var p = w ? clientToWindow(w, t.clientX, t.clientY) : g.start;
      vl.buttons &= ~LEFT;
      vl.capture = 0;
      push({ kind: MOUSE_UP, window: g.window, x: p.x, y: p.y, button: 1, shift: 0 });
      if (!cancelled && w && isMenu(w)) menuTapped(g.start, p);
      return;
    }
    if (!cancelled && !g.swiped) touchKey(TAP_KEY, false);
  }

  function touchEnd(e, cancelled) {
    var g = gesture;
    if (!g) return;
    var t = findTouch(e.changedTouches, g);
    if (!t) return;
    e.preventDefault();
    // The end of a touch lets the browser start sound, as a key does.
    if (!cancelled) startBlockedMusic();
    endGesture(g, t, cancelled);
  }

  // The on-screen keyboard: a real text input, invisible, over the menu's level-code box. What the
  // player types there reaches the box as typed text (and Backspace), so the box's own rules for
  // length, pasting and editing apply; the input only follows along.
  function menuTapped(start, end) {
    if (inside(start, MENU.box) && inside(end, MENU.box)) {
      openCodeInput();
    } else {
      closeCodeInput();
    }
  }

  function menuWindow() {
    for (var id in vl.windows) {
      var w = vl.windows[id];
      if (isMenu(w) && w.canvas.style.display !== 'none') return w;
    }
    return null;
  }

  function placeCodeInput() {
    var input = vl.codeInput;
    if (!input || input.style.display === 'none') return;  // (no layout read while it is hidden)
    var w = menuWindow();
    if (!w) return;
    var r = w.canvas.getBoundingClientRect(), k = r.width / MENU.width;
    var s = input.style;
    s.left = (r.left + MENU.box[0] * k) + 'px';
    s.top = (r.top + MENU.box[1] * k) + 'px';
    s.width = (MENU.box[2] * k) + 'px';
    s.height = (MENU.box[3] * k) + 'px';
  }

  function openCodeInput() {
    var input = vl.codeInput;
    if (!input) return;
    input.style.display = 'block';
    placeCodeInput();
    input.focus({ preventScroll: true });
  }

  function closeCodeInput() {
    var input = vl.codeInput;
    if (!input || input.style.display === 'none') return;
    input.blur();
    input.style.display = 'none';
  }
  vl.closeCodeInput = closeCodeInput;

  function codeInputChanged(e) {
    var input = vl.codeInput, before = vl.codeText, after = input.value;
    var same = 0;
    while (same < before.length && same < after.length && before[same] === after[same]) same++;
    // Whole characters: a pair of UTF-16 halves is one character.
    var removed = Array.from(before.substring(same)).length, added = after.substring(same);
    if (vl.codePaste !== null && e && e.inputType === 'insertFromPaste') added = vl.codePaste;
    vl.codePaste = null;
    for (var i = 0; i < removed; i++) push({ kind: KEY_DOWN, key: 8, shift: 0 });
    if (added) push({ kind: TEXT, text: added });
    vl.codeText = after;
  }

  function setUpCodeInput() {
    var input = document.createElement('input');
    input.type = 'text';
    input.id = 'levelcode';
    input.setAttribute('aria-label', 'Level code');
    input.setAttribute('autocomplete', 'off');
    input.setAttribute('autocorrect', 'off');
    input.setAttribute('autocapitalize', 'characters');
    input.setAttribute('spellcheck', 'false');
    input.setAttribute('enterkeyhint', 'go');
    input.style.display = 'none';
    document.body.appendChild(input);
    vl.codeInput = input;
    vl.codeText = '';
    vl.codePaste = null;
    input.addEventListener('input', codeInputChanged);
    // A paste reaches the box as the clipboard holds it (the input itself joins the lines): the
    // box keeps the first line, as it does with its own Ctrl+V.
    input.addEventListener('paste', function (e) {
      vl.codePaste = (e.clipboardData && e.clipboardData.getData('text/plain')) || null;
    });
    input.addEventListener('blur', function () { input.style.display = 'none'; });
  }

  // The keyboard's Go jumps, as a tap on "Jump To Level" does, and closes the keyboard.
  function codeInputGo() {
    var w = menuWindow();
    closeCodeInput();
    if (!w) return;
    var id = windowOfTarget(w.canvas);
    var x = MENU.jump[0] + (MENU.jump[2] >> 1), y = MENU.jump[1] + (MENU.jump[3] >> 1);
    push({ kind: MOUSE_DOWN, window: id, x: x, y: y, button: 1, shift: LEFT });
    push({ kind: MOUSE_UP, window: id, x: x, y: y, button: 1, shift: 0 });
  }

  function pressButton(key) {
    startBlockedMusic();
    closeCodeInput();
    push({ kind: KEY_DOWN, key: key, shift: 0 });
  }

  function setUpTouch() {
    var bar = document.getElementById('touchbar');
    if (bar) {
      vl.bar = bar;
      bar.querySelectorAll('button[data-key]').forEach(function (b) {
        b.addEventListener('click', function (e) {
          e.preventDefault();
          pressButton(Number(b.getAttribute('data-key')));
        });
      });
    }
    setUpCodeInput();
    var opts = { passive: false, capture: true };
    // Touches on the windows and on the page around them; the buttons and notices keep theirs.
    var area = function (e) {
      var t = e.target;
      return t === vl.screen || t === document.body || t === document.documentElement || windowOfTarget(t) !== 0;
    };
    document.addEventListener('touchstart', function (e) {
      if (!vl.touch) {
        vl.touch = true;  // a touch screen the page did not know of: show the buttons
        fit();
      }
      if (area(e)) touchStart(e);
    }, opts);
    document.addEventListener('touchmove', function (e) {
      if (gesture) touchMove(e);
    }, opts);
    document.addEventListener('touchend', function (e) { touchEnd(e, false); }, opts);
    document.addEventListener('touchcancel', function (e) { touchEnd(e, true); }, opts);
  }

  // ---- The file chooser ----

  // The name's last 200 characters, cut between code points: cutting UTF-16 units could split a
  // surrogate pair, and the file would be stored under another name than the game then opens.
  function safeName(name) {
    name = String(name || '').replace(/[\/\\\u0000]/g, '_');
    if (name.toWellFormed) name = name.toWellFormed();  // a lone surrogate in the name itself
    name = Array.from(name).slice(-200).join('');
    return name === '' || name === '.' || name === '..' ? 'level.vrc' : name;
  }

  // Returns 0 when the browser would not show its chooser now (it needs a recent key or click).
  vl.beginOpenDialog = function (accept) {
    if (navigator.userActivation && !navigator.userActivation.isActive) return 0;
    var input = document.createElement('input');
    input.type = 'file';
    if (accept) input.accept = accept;
    input.style.display = 'none';
    document.body.appendChild(input);
    var settled = false;
    function finish(kind, path) {
      if (settled) return;
      settled = true;
      input.remove();
      push({ kind: kind, text: path || '' });
    }
    input.addEventListener('change', function () {
      var file = input.files && input.files[0];
      if (!file) return finish(DIALOG_CANCELLED);
      file.arrayBuffer().then(function (bytes) {
        var path = '/uploads/' + safeName(file.name);
        try {
          if (!FS.analyzePath('/uploads').exists) FS.mkdir('/uploads');
          FS.writeFile(path, new Uint8Array(bytes));
          finish(DIALOG_CHOSEN, path);
        } catch (err) {
          console.warn('Vellorin: cannot copy the chosen file:', err);
          finish(DIALOG_CANCELLED);
        }
      }, function (err) {
        console.warn('Vellorin: cannot read the chosen file:', err);
        finish(DIALOG_CANCELLED);
      });
    });
    input.addEventListener('cancel', function () { finish(DIALOG_CANCELLED); });
    input.click();
    return 1;
  };

  // ---- The clipboard ----

  function withTimeout(promise, ms) {
    return Promise.race([promise, new Promise(function (_, reject) {
      setTimeout(function () { reject(new Error('no answer')); }, ms);
    })]);
  }

  vl.readClipboard = async function () {
    if (!navigator.clipboard || !navigator.clipboard.readText) {
      vl.answer = 'this page has no clipboard access';
      return 0;
    }
    try {
      vl.answer = String(await withTimeout(navigator.clipboard.readText(), 20000));
      return 1;
    } catch (err) {
      vl.answer = (err && err.message) || String(err);
      return 0;
    }
  };

  vl.writeClipboard = async function (text) {
    if (!navigator.clipboard || !navigator.clipboard.writeText) {
      vl.answer = 'this page has no clipboard access';
      return 0;
    }
    try {
      await withTimeout(navigator.clipboard.writeText(text), 20000);
      return 1;
    } catch (err) {
      vl.answer = (err && err.message) || String(err);
      return 0;
    }
  };

  // ---- The music's recordings ----

  // Fetches the recording (kept for the next time); resolves to 1 when it is there, else to 0 with
  // the reason in vl.answer.
  vl.openRecording = async function (url) {
    var a = vl.audio;
    if (a.blobs[url]) return 1;
    var abort = new AbortController();
    var timer = setTimeout(function () { abort.abort(); }, 15000);
    try {
      var response = await fetch(url, { signal: abort.signal });
      if (!response.ok) {
        vl.answer = 'HTTP ' + response.status + ' ' + response.statusText;
        return 0;
      }
      // The body comes in while the game goes on; the piece starts when it is there.
      a.blobs[url] = response.blob().catch(function (err) {
        console.warn('Vellorin: the recording ' + url + ' did not arrive:', err);
        delete a.blobs[url];
        return null;
      });
      return 1;
    } catch (err) {
      vl.answer = (err && err.name === 'AbortError') ? 'no answer from the server' : ((err && err.message) || String(err));
      return 0;
    } finally {
      clearTimeout(timer);
    }
  };

  function stopAudio() {
    var a = vl.audio;
    a.token = 0;
    if (a.element) {
      a.element.onended = null;
      a.element.pause();
      a.element.removeAttribute('src');
    }
    if (a.objectUrl) URL.revokeObjectURL(a.objectUrl);
    a.objectUrl = '';
  }

  function tryPlay(element, token, again) {
    element.play().catch(function (err) {
      if (vl.audio.token !== token) return;
      if (err && err.name === 'NotAllowedError') {
        // The browser starts sound only after the player's first key or click. One that came
        // while this start was being refused allows it now.
        var active = navigator.userActivation && navigator.userActivation.hasBeenActive;
        if (active && !again) tryPlay(element, token, true);
      } else {
        console.warn('Vellorin: the music cannot play:', err);
      }
    });
  }

  // A key or a click: music the browser held back starts now (a refusal may still be on its way).
  function startBlockedMusic() {
    var a = vl.audio;
    if (a.token && a.element && a.element.paused && a.objectUrl) {
      tryPlay(a.element, a.token);
    }
  }

  // Plays the recording from its start; its end is queued as RECORDING_ENDED with `token`.
  vl.playRecording = function (token, url) {
    stopAudio();
    var a = vl.audio;
    a.token = token;
    a.url = url;
    var blob = a.blobs[url];
    if (!blob) return;
    blob.then(function (data) {
      if (a.token !== token || !data) return;
      if (!a.element) {
        a.element = new Audio();
        a.element.preload = 'auto';
      }
      var element = a.element;
      a.objectUrl = URL.createObjectURL(data);
      element.onended = function () {
        // A piece has played to its end: whoever stays that long keeps all the music for offline play.
        keepMusicOffline();
        if (a.token !== token) return;
        a.token = 0;
        push({ kind: RECORDING_ENDED, button: token });
      };
      element.src = a.objectUrl;
      tryPlay(element, token);
    });
  };

  vl.stopRecording = function (token) {
    if (vl.audio.token === token) stopAudio();
  };

  // ---- Offline play ----

  // Asks the service worker (sw.js) to keep every recording, not only those fetched so far. Resolves
  // to { music: recordings kept, of: all of them }, or null where there is no service worker.
  function askWorker(message, kind) {
    var sw = navigator.serviceWorker;
    return sw.ready.then(function (registration) {
      return new Promise(function (resolve) {
        var answered = function (e) {
          if (!e.data || typeof e.data.music !== 'number' || e.data.to !== kind) return;
          sw.removeEventListener('message', answered);
          resolve(e.data);
        };
        sw.addEventListener('message', answered);
        registration.active.postMessage(message);
      });
    });
  }

  function keepMusicOffline() {
    if (!navigator.serviceWorker) return Promise.resolve(null);
    if (!vl.keepingMusic) {
      vl.keepingMusic = askWorker({ keep: 'music' }, 'keep');
      vl.keepingMusic.then(showMusicKept);
    }
    return vl.keepingMusic;
  }
  vl.keepMusicOffline = keepMusicOffline;

  // The touch bar's Offline button: the player's own request to keep all the music. It says when
  // all of it is kept, and is not there without a service worker.
  function showMusicKept(answer) {
    var b = document.getElementById('keepmusic');
    if (!b || !answer) return;
    if (answer.music >= answer.of) {
      b.textContent = 'Saved';
      b.disabled = true;
      b.setAttribute('aria-label', 'All the music is kept for offline play');
    } else if (b.disabled) {
      b.textContent = 'Offline';
      b.disabled = false;
    }
  }

  function setUpKeepButton() {
    var b = document.getElementById('keepmusic');
    if (!b || !navigator.serviceWorker) return;
    b.style.display = '';
    b.addEventListener('click', function (e) {
      e.preventDefault();
      b.textContent = 'Saving\u2026';
      b.disabled = true;
      vl.keepingMusic = null;  // a new request, after a failed one too
      keepMusicOffline();
    });
    askWorker({ ask: 'music' }, 'ask').then(showMusicKept);
  }

  function installedGame() {
    return window.matchMedia && (window.matchMedia('(display-mode: fullscreen)').matches ||
                                 window.matchMedia('(display-mode: standalone)').matches);
  }

  // ---- Text ----

  // One offscreen canvas for measuring and drawing text, at least `width` x `height`; null when
  // the browser has no canvas text.
  vl.textContext = function (width, height) {
    var t = vl.text;
    if (!t) {
      var canvas = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
      t = vl.text = { canvas: canvas, ctx: canvas.getContext('2d', { willReadFrequently: true }) };
    }
    if (!t.ctx) return null;
    if (t.canvas.width < width) t.canvas.width = width;
    if (t.canvas.height < height) t.canvas.height = height;
    return t.ctx;
  };

  // ---- The end ----

  vl.showEnded = function () {
    vl.ended = true;
    stopAudio();
    if (vl.screen) vl.screen.style.display = 'none';
    if (vl.bar) vl.bar.style.display = 'none';
    closeCodeInput();
    document.documentElement.classList.remove('playing');
    var ended = document.getElementById('ended');
    if (ended) ended.style.display = '';
  };

  // ---- Set-up ----

  vl.setUp = function () {
    setUpScreen();
    window.addEventListener('keydown', keyDown, true);
    window.addEventListener('mousemove', function (e) {
      var id = windowUnder(e);
      if (id) mouse(e, MOUSE_MOVE, id);
    }, true);
    window.addEventListener('mouseup', function (e) {
      var id = windowUnder(e);
      if (id) mouse(e, MOUSE_UP, id);
      else vl.buttons = 0;
    }, true);
    window.addEventListener('blur', function () { push({ kind: PAGE_BLUR }); });
    // Installed to a home screen (now, or started from there): all the music is kept for offline play.
    window.addEventListener('appinstalled', keepMusicOffline);
    setUpKeepButton();
    if (installedGame()) keepMusicOffline();
    window.addEventListener('focus', function () { push({ kind: PAGE_FOCUS }); });
  };

  return vl;
})();

Module['preRun'] = [].concat(Module['preRun'] || [], [function () { VL.setUp(); }]);
