// The page side of the web backend (web_backend.cpp): the windows as canvases, the queue of input
// the program waits on, the file chooser, the clipboard and the music's recordings. Everything here
// runs on the page's one thread; the program reads the queue when it wakes.
var VL = (function () {
  'use strict';

  // Record kinds, as web_backend.cpp numbers them.
  var KEY_DOWN = 1, TEXT = 2, MOUSE_DOWN = 3, MOUSE_UP = 4, MOUSE_MOVE = 5, PAGE_FOCUS = 10,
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

  function placeScreen() {
    var s = vl.screen.style;
    s.left = Math.max(0, Math.floor((window.innerWidth - vl.screenWidth) / 2)) + 'px';
    s.top = Math.max(0, Math.floor((window.innerHeight - vl.screenHeight) / 2)) + 'px';
  }

  function setUpScreen() {
    vl.screen = document.getElementById('screen');
    if (!vl.screen) {
      vl.screen = document.createElement('div');
      vl.screen.id = 'screen';
      document.body.appendChild(vl.screen);
    }
    // The desktop the windows are centred on: the page's size when the game starts, and at least the
    // game window's (a smaller page scrolls to show the rest).
    vl.screenWidth = Math.max(680, window.innerWidth || 0);
    vl.screenHeight = Math.max(492, window.innerHeight || 0);
    var s = vl.screen.style;
    s.position = 'absolute';
    s.width = vl.screenWidth + 'px';
    s.height = vl.screenHeight + 'px';
    s.overflow = 'hidden';
    placeScreen();
    window.addEventListener('resize', placeScreen);
  }

  vl.createWindow = function (id, title, width, height) {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.id = 'window' + id;
    canvas.setAttribute('aria-label', title);
    canvas.style.position = 'absolute';
    canvas.style.display = 'none';
    canvas.style.imageRendering = 'pixelated';
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    canvas.addEventListener('mousedown', function (e) { mouse(e, MOUSE_DOWN, id); });
    vl.screen.appendChild(canvas);
    var ctx = canvas.getContext('2d', { alpha: false });
    vl.windows[id] = { canvas: canvas, ctx: ctx, image: null, pixels: null };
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
    startBlockedMusic();
    var key = virtualKey(e);
    if (!key) return;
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
    var x = Math.floor(e.clientX - r.left), y = Math.floor(e.clientY - r.top);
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

  function windowUnder(e) {
    if (vl.capture) return vl.capture;
    var t = e.target;
    for (var id in vl.windows) {
      if (vl.windows[id].canvas === t) return Number(id);
    }
    return 0;
  }

  // ---- The file chooser ----

  function safeName(name) {
    name = String(name || '').replace(/[\/\\\u0000]/g, '_').slice(-200);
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
    window.addEventListener('focus', function () { push({ kind: PAGE_FOCUS }); });
  };

  return vl;
})();

Module['preRun'] = [].concat(Module['preRun'] || [], [function () { VL.setUp(); }]);
