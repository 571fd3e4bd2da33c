// The page side of the web display (platform/web/web_display.cpp): the canvas, keys and
// pads, the in-page message box, captions in the browser's text engine, pictures decoded
// by the browser and the save folder kept in IndexedDB. Functions that wait are listed in
// ASYNCIFY_IMPORTS: the game's loops block in them as they do in a window.
var LibraryOrbiline = {
  $ORB__postset: 'ORB.init();',
  $ORB: {
    events: [],       // [type, a, b, c] waiting for the game
    wake: null,       // resumes a wait when an event arrives
    pads: {},         // index -> {buttons: [], x: 0, y: 0}
    dialogOpen: false,
    saveFolder: '/save',
    stored: {},       // name -> the bytes IndexedDB holds (what was last written)
    release: null,    // lets go of the save lock
    textCanvas: null,
    pictures: null,
    early: null,      // the save folder as IndexedDB held it when the page opened
    init: function() {
      if (typeof window === 'undefined') return;
      // Read while the program compiles: opening the store is slow in a fresh profile.
      if (typeof indexedDB !== 'undefined') ORB.early = ORB.readStore(null);
      // For the page: writes what changed in the save folder (its settings).
      Module.keepSaves = function() { return typeof indexedDB === 'undefined' ? Promise.resolve() : ORB.persist(); };
      window.addEventListener('keydown', ORB.onKey, true);
      window.addEventListener('keyup', ORB.onKey, true);
      window.addEventListener('blur', function() { ORB.push(4, 0, 0, 0); });
      document.addEventListener('visibilitychange', function() {
        if (document.hidden) ORB.push(4, 0, 0, 0);
      });
      window.addEventListener('gamepadconnected', function() {
        ORB.padsSeen = true;
        ORB.push(0, 0, 0, 0);
      });
      var mute = document.getElementById('mute');
      if (mute) mute.addEventListener('click', function() { ORB.muteKey(); mute.blur(); });
      // Clicks, in the image's pixels (for the game's box).
      var click = function(type) {
        return function(e) {
          var c = Module.canvas;
          if (e.button !== 0 || !c) return;
          var r = c.getBoundingClientRect();
          ORB.push(type, Math.floor((e.clientX - r.left) * c.width / r.width),
                   Math.floor((e.clientY - r.top) * c.height / r.height), 0);
        };
      };
      if (Module.canvas) Module.canvas.addEventListener('mousedown', click(8));
      window.addEventListener('mouseup', click(9));
    },
    // Event types: 0 nothing (a wake-up), 1 key down (key, repeat), 2 key up (key), 3 the
    // sound switched, 4 focus lost, 5 pad button (pad, button, down), 6 pad stick
    // (pad, axis, value), 7 pad gone (pad), 8 and 9 mouse down and up (x, y).
    push: function(type, a, b, c) {
      ORB.events.push([type, a, b, c]);
      if (ORB.wake) { var w = ORB.wake; ORB.wake = null; w(); }
    },
    // KeyboardEvent.code -> {key: its number in the game's key table, flags}, from the game
    // (orb_keys): the game names the keys, the page only passes them on.
    keys: {},
    // Whether Ctrl, Alt or Meta is some game action's key: then it does not make the other
    // keys browser shortcuts.
    heldForGame: {Control: false, Alt: false, Meta: false},
    muteKey: function() { ORB.push(3, 0, 0, 0); },
    onKey: function(e) {
      if (ORB.dialogOpen) return;  // the message box has the keyboard
      if (e.target && e.target.closest && e.target.closest('.page-controls')) return;
      var down = e.type === 'keydown';
      var k = ORB.keys[e.code];
      if (down && e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
        e.preventDefault();
        if (!e.repeat && Module.toggleFullscreen) Module.toggleFullscreen();
        return;
      }
      if (!k) return;
      if (!down) {  // always, so that no key stays held in the game
        ORB.push(2, k.key, 0, 0);
        return;
      }
      // Shortcuts with Ctrl, Alt or Meta stay the browser's, unless the player plays with
      // that modifier.
      if ((e.ctrlKey && !ORB.heldForGame.Control) || (e.altKey && !ORB.heldForGame.Alt) ||
          (e.metaKey && !ORB.heldForGame.Meta)) return;
      if (k.flags !== '-') e.preventDefault();
      if (k.flags === 'f') {
        if (!e.repeat && Module.toggleFullscreen) Module.toggleFullscreen();
      } else if (k.flags === 'm') {
        if (!e.repeat) ORB.muteKey();
      } else {
        ORB.push(1, k.key, e.repeat ? 1 : 0, 0);
      }
    },
    // The Gamepad API has no events for buttons: the pads are read at every pump and
    // their changes queued as events. Buttons are numbered as the window's pads number
    // them (south 0, east 1, west 2, north 3, back 4, guide 5, start 6, sticks 7 and 8,
    // shoulders 9 and 10, D-pad up, down, left, right 11 to 14).
    padButtons: [[0, 0], [1, 1], [2, 2], [3, 3], [8, 4], [16, 5], [9, 6], [10, 7], [11, 8], [4, 9], [5, 10],
                 [12, 11], [13, 12], [14, 13], [15, 14]],
    // Browsers tell of a pad (gamepadconnected) once it is touched: until then there is
    // nothing to read, and reading costs every frame.
    padsSeen: false,
    pollPads: function() {
      if (!ORB.padsSeen || typeof navigator === 'undefined' || !navigator.getGamepads) return false;
      var list = navigator.getGamepads();
      var seen = {};
      var any = false;
      for (var i = 0; i < list.length; i++) {
        var p = list[i];
        if (!p || !p.connected) continue;
        any = true;
        seen[i] = true;
        var old = ORB.pads[i] || (ORB.pads[i] = {buttons: [], x: 0, y: 0});
        ORB.padButtons.forEach(function(m) {
          var b = p.buttons[m[0]];
          var down = !!(b && b.pressed);
          if (down !== !!old.buttons[m[1]]) {
            old.buttons[m[1]] = down;
            ORB.events.push([5, i, m[1], down ? 1 : 0]);
          }
        });
        var x = Math.round((p.axes[0] || 0) * 32767), y = Math.round((p.axes[1] || 0) * 32767);
        if (x !== old.x) { old.x = x; ORB.events.push([6, i, 0, x]); }
        if (y !== old.y) { old.y = y; ORB.events.push([6, i, 1, y]); }
      }
      for (var k in ORB.pads) {
        if (!seen[k]) { delete ORB.pads[k]; ORB.events.push([7, +k, 0, 0]); }
      }
      return any;
    },
    textContext: function() {
      if (!ORB.textCanvas) {
        ORB.textCanvas = document.createElement('canvas');
        ORB.textCanvas.width = ORB.textCanvas.height = 1;
      }
      return ORB.textCanvas.getContext('2d', {willReadFrequently: true});
    },
    fontOf: function(px, bold, italic, number) {
      return (italic ? 'italic ' : '') + (bold ? 'bold ' : '') + px + 'px ' +
             (number ? 'OrbilineNumber, OrbilineCaption' : 'OrbilineCaption');
    },
    // One file of the save folder, as IndexedDB keeps it.
    openStore: function() {
      return new Promise(function(resolve, reject) {
        var req = indexedDB.open('orbiline', 1);
        req.onupgradeneeded = function() { req.result.createObjectStore('files'); };
        req.onsuccess = function() { resolve(req.result); };
        req.onerror = function() { reject(req.error); };
      });
    },
    readStore: function(names) {
      return ORB.openStore().then(function(db) {
        return new Promise(function(resolve, reject) {
          var tx = db.transaction('files', 'readonly');
          var store = tx.objectStore('files');
          var out = {};
          if (names) {
            names.forEach(function(n) {
              var r = store.get(n);
              r.onsuccess = function() { if (r.result) out[n] = r.result; };
            });
          } else {
            var cur = store.openCursor();
            cur.onsuccess = function() {
              var c = cur.result;
              if (!c) return;
              out[c.key] = c.value;
              c.continue();
            };
          }
          tx.oncomplete = function() { db.close(); resolve(out); };
          tx.onerror = function() { db.close(); reject(tx.error); };
        });
      });
    },
    // Kept: the high scores, their damaged copies, the settings and the demos. A save's
    // temporaries and the lock file live only while the page runs.
    kept: function(name) { return !/\.(tmp\.|lock$|part)/.test(name) && !/\.tmp\./.test(name); },
    sameBytes: function(a, b) {
      if (!a || !b || a.length !== b.length) return false;
      for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
      return true;
    },
    // Writes what changed in the save folder in one transaction: a table is replaced whole
    // or not at all. `only`: these files alone.
    persist: function(only) {
      var dir = ORB.saveFolder, now = {};
      try {
        FS.readdir(dir).forEach(function(name) {
          if (name === '.' || name === '..' || !ORB.kept(name) || (only && only.indexOf(name) < 0)) return;
          var st = FS.stat(dir + '/' + name);
          if (FS.isFile(st.mode)) now[name] = FS.readFile(dir + '/' + name);
        });
      } catch (e) {
        console.warn('orbiline: the save folder cannot be read: ' + e);
        return Promise.resolve();
      }
      var puts = [], dels = [];
      for (var n in now) if (!ORB.sameBytes(now[n], ORB.stored[n])) puts.push(n);
      for (var o in ORB.stored) if (!(o in now) && (!only || only.indexOf(o) >= 0)) dels.push(o);
      if (!puts.length && !dels.length) return Promise.resolve();
      return ORB.openStore().then(function(db) {
        return new Promise(function(resolve) {
          var tx = db.transaction('files', 'readwrite');
          var store = tx.objectStore('files');
          puts.forEach(function(n) { store.put(now[n], n); });
          dels.forEach(function(n) { store.delete(n); });
          tx.oncomplete = function() {
            db.close();
            puts.forEach(function(n) { ORB.stored[n] = now[n]; });
            dels.forEach(function(n) { delete ORB.stored[n]; });
            resolve();
          };
          tx.onerror = tx.onabort = function() {
            db.close();
            console.warn('orbiline: the save folder could not be kept in the browser: ' + tx.error);
            resolve();
          };
        });
      });
    },
    // Work the title does not need waits until the first picture is drawn.
    drawn: false,
    waiting: [],
    afterFirstImage: function(f) {
      if (ORB.drawn) f();
      else ORB.waiting.push(f);
    },
    saveFile: function(name, bytes) {
      var path = ORB.saveFolder + '/' + name;
      if (bytes) FS.writeFile(path, bytes);
      else try { FS.unlink(path); } catch (e) {}
    },
  },

  // The image is kept in the program's memory as the canvas takes it (RGBA bytes,
  // platform/web/canvas_pixels.cpp): the canvas draws straight from there.
  orb_canvas_put__deps: ['$ORB'],
  orb_canvas_put: function(rgba, w, h, x0, y0, x1, y1) {
    var canvas = Module.canvas;
    if (!canvas) return;
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      ORB.image = null;
      if (Module.layout) Module.layout();
    }
    if (!ORB.context) {
      // Opaque, and drawn without waiting for the page's compositing: the canvas is not
      // copied aside before each new image (half the browser's work per frame).
      ORB.context = canvas.getContext('2d', {alpha: false, desynchronized: true});
    }
    // A new buffer, or the memory grew (the old view is then empty): all of it again.
    if (!ORB.image || ORB.image.data.buffer !== HEAPU8.buffer || ORB.imageAt !== rgba) {
      ORB.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
      ORB.imageAt = rgba;
      x0 = y0 = 0;
      x1 = w;
      y1 = h;
    }
    if (x1 > x0 && y1 > y0) ORB.context.putImageData(ORB.image, 0, 0, x0, y0, x1 - x0, y1 - y0);
    if (Module.onPresent) Module.onPresent();
    if (!ORB.drawn) {
      ORB.drawn = true;
      setTimeout(function() { ORB.waiting.splice(0).forEach(function(f) { f(); }); }, 0);
    }
  },

  // Takes the next event into out[0..3]; false when none is waiting.
  orb_next_event__deps: ['$ORB'],
  orb_next_event: function(out) {
    if (!ORB.events.length) ORB.pollPads();
    var e = ORB.events.shift();
    if (!e) return 0;
    for (var i = 0; i < 4; i++) HEAP32[(out >> 2) + i] = e[i];
    return 1;
  },

  // Waits until an event arrives or `ms` pass (ms < 0: no limit). With a pad plugged in,
  // the pads are read every 16 ms meanwhile.
  orb_wait__deps: ['$ORB'],
  orb_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      if (ORB.events.length || ORB.pollPads() && ORB.events.length) { setTimeout(wakeUp, 0); return; }
      var timer = null, padTimer = null;
      var done = function() {
        if (timer !== null) clearTimeout(timer);
        if (padTimer !== null) clearInterval(padTimer);
        ORB.wake = null;
        wakeUp();
      };
      ORB.wake = done;
      if (ms >= 0) timer = setTimeout(done, ms);
      if (Object.keys(ORB.pads).length || (navigator.getGamepads && ORB.pollPads())) {
        padTimer = setInterval(function() { if (ORB.pollPads() && ORB.events.length) done(); }, 16);
      }
    });
  },

  orb_sleep: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) { setTimeout(wakeUp, ms); });
  },

  // The game's message box: an in-page dialog over the game; Enter or a click closes it.
  orb_msgbox__deps: ['$ORB', 'orb_box_shown'],
  orb_msgbox: function(text) {
    var message = UTF8ToString(text);
    return Asyncify.handleSleep(function(wakeUp) {
      var box = document.getElementById('msgbox');
      if (!box) { console.log(message); setTimeout(wakeUp, 0); return; }
      document.getElementById('msgbox-text').textContent = message;
      var ok = document.getElementById('msgbox-ok');
      ORB.dialogOpen = true;
      _orb_box_shown(text, 0, 0, 0, 0);
      box.hidden = false;
      ok.focus();
      var close = function(e) {
        if (e.type === 'keydown') {
          if (e.key !== 'Enter' && e.key !== ' ' && e.key !== 'Escape') return;
          e.preventDefault();
          e.stopPropagation();
        }
        box.hidden = true;
        ORB.dialogOpen = false;
        _orb_box_shown(0, 0, 0, 0, 0);
        window.removeEventListener('keydown', close, true);
        ok.removeEventListener('click', close);
        if (Module.canvas) Module.canvas.focus();
        wakeUp();
      };
      ok.addEventListener('click', close);
      // A key that was held when the box opened is let go in the box: its key-up is not the game's.
      setTimeout(function() { window.addEventListener('keydown', close, true); }, 0);
    });
  },

  // The game's box is drawn in the image: the canvas says so (its text, how many so far).
  orb_box_shown: function(text, x0, y0, x1, y1) {
    var c = Module.canvas;
    if (!c) return;
    if (text) {
      c.dataset.box = UTF8ToString(text);
      c.dataset.boxButton = [x0, y0, x1, y1].join(',');
      c.dataset.boxes = (+c.dataset.boxes || 0) + 1;
    } else {
      delete c.dataset.box;
    }
  },

  // Captions: sized and drawn by the browser, in the face the window uses.
  orb_text_measure__deps: ['$ORB'],
  orb_text_measure: function(px, bold, italic, number, text, out) {
    var ctx = ORB.textContext();
    ctx.font = ORB.fontOf(px, bold, italic, number);
    var m = ctx.measureText(UTF8ToString(text));
    var w = Math.ceil(m.width);
    var h = Math.ceil(m.fontBoundingBoxAscent + m.fontBoundingBoxDescent);
    HEAP32[out >> 2] = w;
    HEAP32[(out >> 2) + 1] = h;
    HEAP32[(out >> 2) + 2] = Math.ceil(m.fontBoundingBoxAscent);
  },

  // Draws the caption white on nothing into a w x h box and copies its coverage to alpha.
  orb_text_draw__deps: ['$ORB'],
  orb_text_draw: function(px, bold, italic, number, text, w, h, ascent, alpha) {
    if (w <= 0 || h <= 0) return;
    var canvas = ORB.textCanvas || (ORB.textContext(), ORB.textCanvas);
    if (canvas.width < w) canvas.width = w;
    if (canvas.height < h) canvas.height = h;
    var ctx = canvas.getContext('2d', {willReadFrequently: true});
    ctx.clearRect(0, 0, w, h);
    ctx.font = ORB.fontOf(px, bold, italic, number);
    ctx.textBaseline = 'alphabetic';
    ctx.fillStyle = '#fff';
    ctx.fillText(UTF8ToString(text), 0, ascent);
    var data = ctx.getImageData(0, 0, w, h).data;
    for (var i = 0, n = w * h; i < n; i++) HEAPU8[alpha + i] = data[i * 4 + 3];
  },

  // Decodes picture bytes with the browser; the pixels wait for orb_picture_take. Returns
  // width << 16 | height, or 0 when the browser cannot decode them.
  orb_picture_decode__deps: ['$ORB'],
  orb_picture_decode: function(bytes, length) {
    var copy = HEAPU8.slice(bytes, bytes + length);
    // The page decoded its own pictures while the program loaded (never while resuming:
    // a wait must end the way it began).
    if (Asyncify.state === Asyncify.State.Normal) {
      var early = (Module.decodedPictures || []).find(function(p) { return ORB.sameBytes(p.bytes, copy); });
      if (early) {
        ORB.pictures = early.image;
        return (early.image.width << 16) | early.image.height;
      }
    }
    return Asyncify.handleAsync(function() {
      return Module.decodePicture(copy).then(function(image) {
        ORB.pictures = image;
        return (image.width << 16) | image.height;
      }, function() { return 0; });
    });
  },

  // Copies the decoded picture as 0x00RRGGBB pixels.
  orb_picture_take__deps: ['$ORB'],
  orb_picture_take: function(out) {
    var img = ORB.pictures;
    if (!img) return;
    var d = img.data, at = out >> 2;
    for (var i = 0, n = img.width * img.height; i < n; i++)
      HEAPU32[at + i] = (d[i * 4] << 16) | (d[i * 4 + 1] << 8) | d[i * 4 + 2];
    ORB.pictures = null;
  },

  // The save folder: filled from IndexedDB before the game starts.
  orb_store_open__deps: ['$ORB'],
  orb_store_open: function(folder) {
    ORB.saveFolder = UTF8ToString(folder);
    return Asyncify.handleAsync(function() {
      try { FS.mkdirTree(ORB.saveFolder); } catch (e) {}
      if (typeof indexedDB === 'undefined') return 0;
      var read = ORB.early || ORB.readStore(null);
      ORB.early = null;
      return read.then(function(files) {
        for (var n in files) {
          ORB.saveFile(n, files[n]);
          ORB.stored[n] = files[n];
        }
        if (Module.onSaved) Module.onSaved();
        return 1;
      }, function(e) {
        console.warn('orbiline: the browser keeps nothing for this page: ' + e);
        return 0;
      });
    });
  },

  // Writes what changed in the save folder to IndexedDB, then lets go of the save lock.
  orb_store_persist__deps: ['$ORB'],
  orb_store_persist: function() {
    return Asyncify.handleAsync(function() {
      if (typeof indexedDB === 'undefined') return 0;
      return ORB.persist().then(function() {
        if (ORB.release) { var r = ORB.release; ORB.release = null; r(); }
        if (Module.onSaved) Module.onSaved();
        return 0;
      });
    });
  },

  // Takes the save lock all tabs of this page share, then reads the high scores afresh:
  // a game that ended in another tab meanwhile is ranked into, not overwritten.
  orb_store_lock__deps: ['$ORB'],
  orb_store_lock: function(name) {
    var file = UTF8ToString(name);
    return Asyncify.handleAsync(function() {
      if (ORB.release || typeof indexedDB === 'undefined') return 0;
      var locked = navigator.locks ? new Promise(function(granted) {
        navigator.locks.request('orbiline-save', function() {
          return new Promise(function(release) { ORB.release = release; granted(); });
        });
      }) : Promise.resolve();
      return locked.then(function() { return ORB.readStore([file]); }).then(function(files) {
        var bytes = files[file];
        if (bytes && !ORB.sameBytes(bytes, ORB.stored[file])) {
          ORB.saveFile(file, bytes);
          ORB.stored[file] = bytes;
        }
        return 0;
      });
    });
  },

  // Writes one file of the save folder to IndexedDB, without waiting for it.
  orb_store_keep__deps: ['$ORB'],
  orb_store_keep: function(name) {
    if (typeof indexedDB === 'undefined') return;
    ORB.persist([UTF8ToString(name)]).then(function() { if (Module.onSaved) Module.onSaved(); });
  },

  // The keys the game takes, one a line: "code number flags" (platform/input/page_keys.hpp).
  orb_keys__deps: ['$ORB'],
  orb_keys: function(script) {
    ORB.keys = {};
    ORB.heldForGame = {Control: false, Alt: false, Meta: false};
    UTF8ToString(script).split('\n').forEach(function(line) {
      var f = line.split(' ');
      if (f.length !== 3) return;
      ORB.keys[f[0]] = {key: +f[1], flags: f[2]};
      var modifier = /^(Control|Alt|Meta)(Left|Right)$/.exec(f[0]);
      if (modifier && f[2] === 'g') ORB.heldForGame[modifier[1]] = true;
    });
  },

  // The game is over: the page starts afresh.
  orb_ended: function(status) {
    if (Module.onEnded) Module.onEnded(status);
  },
};

autoAddDeps(LibraryOrbiline, '$ORB');
mergeInto(LibraryManager.library, LibraryOrbiline);
