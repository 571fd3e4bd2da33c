// The page's events for the game (platform/web/web_display.cpp): keys, pads, clicks, focus,
// queued as ORB_EVENT entries (the table both sides share, platform/web/page_events.hpp),
// and the waits the game's loops block in (listed in ASYNCIFY_IMPORTS).
var LibraryInput = {
  $INPUT__postset: 'INPUT.init();',
  $INPUT__deps: ['$ORB_EVENT'],
  $INPUT: {
    events: [],         // [type, a, b, c] waiting for the game
    wake: null,         // resumes a wait when an event arrives
    pads: {},           // index -> {buttons: [], x: 0, y: 0}
    dialogOpen: false,  // the page's message box has the keyboard
    // KeyboardEvent.code -> {key: its number in the game's key table, flags}, from the game
    // (orb_keys): the game names the keys, the page only passes them on.
    keys: {},
    // Whether Ctrl, Alt or Meta is some game action's key: then it does not make the other
    // keys browser shortcuts.
    heldForGame: {Control: false, Alt: false, Meta: false},
    // The Gamepad API has no events for buttons: the pads are read at every pump and
    // their changes queued as events. Buttons are numbered as the window's pads number
    // them (south 0, east 1, west 2, north 3, back 4, guide 5, start 6, sticks 7 and 8,
    // shoulders 9 and 10, D-pad up, down, left, right 11 to 14).
    padButtons: [
      [0, 0], [1, 1], [2, 2], [3, 3], [8, 4], [16, 5], [9, 6], [10, 7], [11, 8], [4, 9], [5, 10], [12, 11],
      [13, 12], [14, 13], [15, 14]
    ],
    // Browsers tell of a pad (gamepadconnected) once it is touched: until then there is
    // nothing to read, and reading costs every frame.
    padsSeen: false,

    init: function() {
      if (typeof window === 'undefined') return;
      const E = ORB_EVENT;
      window.addEventListener('keydown', INPUT.onKey, true);
      window.addEventListener('keyup', INPUT.onKey, true);
      window.addEventListener('blur', () => INPUT.push(E.FocusLost));
      document.addEventListener('visibilitychange', () => {
        if (document.hidden) INPUT.push(E.FocusLost);
      });
      window.addEventListener('gamepadconnected', () => {
        INPUT.padsSeen = true;
        INPUT.push(E.None);
      });
      const mute = document.getElementById('mute');
      if (mute)
        mute.addEventListener('click', () => {
          INPUT.push(E.Mute);
          mute.blur();
        });
      // Clicks, in the image's pixels (for the game's box).
      const click = (type) => (e) => {
        const c = Module.canvas;
        if (e.button !== 0 || !c) return;
        const r = c.getBoundingClientRect();
        INPUT.push(
            type, Math.floor((e.clientX - r.left) * c.width / r.width),
            Math.floor((e.clientY - r.top) * c.height / r.height));
      };
      if (Module.canvas) Module.canvas.addEventListener('mousedown', click(E.MouseDown));
      window.addEventListener('mouseup', click(E.MouseUp));
      INPUT.initTouch();
    },
    // The touch controls (index.html's #touch), shown on touch screens only: one more pad,
    // numbered past the browser's, whose buttons are the window's pad buttons (the D-pad,
    // south fire, east dust shot, west shield, start pause), so the pad mapping gives them
    // their actions whatever keys the player chose. Each finger is followed on its own.
    touchPad: 16,
    initTouch: function() {
      const box = document.getElementById('touch');
      if (!box) return;
      const touch = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
      box.hidden = !touch;
      if (!touch) return;
      document.body.classList.add('touch-screen');
      const E = ORB_EVENT, held = {};  // pad button -> the fingers holding it
      const hold = (button, finger, down) => {
        const by = held[button] || (held[button] = new Set());
        const was = by.size > 0;
        if (down)
          by.add(finger);
        else
          by.delete(finger);
        if (was !== by.size > 0) INPUT.push(E.PadButton, INPUT.touchPad, button, down ? 1 : 0);
        return by.size > 0;
      };
      // Each control keeps its finger until it is lifted, wherever it goes meanwhile.
      const follow = (element, press, move, lift) => {
        element.addEventListener('pointerdown', (e) => {
          e.preventDefault();
          element.setPointerCapture(e.pointerId);
          press(e);
        });
        element.addEventListener('pointermove', (e) => {
          if (element.hasPointerCapture(e.pointerId)) move(e);
        });
        for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
          element.addEventListener(type, lift);
        element.addEventListener('contextmenu', (e) => e.preventDefault());
      };
      for (const b of box.querySelectorAll('[data-pad-button]')) {
        const button = +b.dataset.padButton;
        const set = (down) => (e) => b.classList.toggle('held', hold(button, e.pointerId, down));
        follow(b, set(true), () => {}, set(false));
      }
      // The pad: up, down, left, right (D-pad buttons 11 to 14) from the finger's angle to
      // its centre, in eighths, none near the centre.
      const pad = document.getElementById('touch-pad');
      const knob = pad.querySelector('.touch-knob');
      const ways = {};  // finger -> [up, down, left, right]
      const aim = (e, lifted) => {
        const r = pad.getBoundingClientRect();
        const x = (e.clientX - r.left) / r.width * 2 - 1, y = (e.clientY - r.top) / r.height * 2 - 1;
        const eighth = Math.round(Math.atan2(y, x) / (Math.PI / 4));  // 0 right, 2 down, -2 up, 4 or -4 left
        const off = !lifted && Math.hypot(x, y) > 0.25;
        const now = [
          off && eighth <= -1 && eighth >= -3, off && eighth >= 1 && eighth <= 3,
          off && Math.abs(eighth) >= 3, off && Math.abs(eighth) <= 1
        ];
        const before = ways[e.pointerId] || [false, false, false, false];
        now.forEach((down, i) => {
          if (down !== before[i]) hold(11 + i, e.pointerId, down);
        });
        ways[e.pointerId] = now;
        const k = off ? Math.min(1, Math.hypot(x, y)) / Math.hypot(x, y) * 0.35 : 0;
        knob.style.transform = 'translate(' + (x * k * r.width) + 'px, ' + (y * k * r.height) + 'px)';
        if (lifted) delete ways[e.pointerId];
      };
      follow(pad, (e) => aim(e, false), (e) => aim(e, false), (e) => aim(e, true));
    },
    push: function(type, a = 0, b = 0, c = 0) {
      INPUT.events.push([type, a, b, c]);
      if (INPUT.wake) {
        const w = INPUT.wake;
        INPUT.wake = null;
        w();
      }
    },
    onKey: function(e) {
      if (INPUT.dialogOpen) return;
      if (e.target && e.target.closest && e.target.closest('.page-controls')) return;
      const E = ORB_EVENT;
      const down = e.type === 'keydown';
      const k = INPUT.keys[e.code];
      if (down && e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
        e.preventDefault();
        if (!e.repeat && Module.toggleFullscreen) Module.toggleFullscreen();
        return;
      }
      if (!k) return;
      if (!down) {  // always, so that no key stays held in the game
        INPUT.push(E.KeyUp, k.key);
        return;
      }
      // Shortcuts with Ctrl, Alt or Meta stay the browser's, unless the player plays with
      // that modifier.
      const held = INPUT.heldForGame;
      if ((e.ctrlKey && !held.Control) || (e.altKey && !held.Alt) || (e.metaKey && !held.Meta)) return;
      if (k.flags !== '-') e.preventDefault();
      if (k.flags === 'f') {
        if (!e.repeat && Module.toggleFullscreen) Module.toggleFullscreen();
      } else if (k.flags === 'm') {
        if (!e.repeat) INPUT.push(E.Mute);
      } else {
        INPUT.push(E.KeyDown, k.key, e.repeat ? 1 : 0);
      }
    },
    pollPads: function() {
      if (!INPUT.padsSeen || typeof navigator === 'undefined' || !navigator.getGamepads) return false;
      const E = ORB_EVENT;
      const seen = {};
      let any = false;
      Array.from(navigator.getGamepads()).forEach((p, i) => {
        if (!p || !p.connected) return;
        any = true;
        seen[i] = true;
        const old = INPUT.pads[i] || (INPUT.pads[i] = {buttons: [], x: 0, y: 0});
        for (const m of INPUT.padButtons) {
          const to = m[1], b = p.buttons[m[0]];
          const down = !!(b && b.pressed);
          if (down !== !!old.buttons[to]) {
            old.buttons[to] = down;
            INPUT.events.push([E.PadButton, i, to, down ? 1 : 0]);
          }
        }
        const x = Math.round((p.axes[0] || 0) * 32767), y = Math.round((p.axes[1] || 0) * 32767);
        if (x !== old.x) {
          old.x = x;
          INPUT.events.push([E.PadStick, i, 0, x]);
        }
        if (y !== old.y) {
          old.y = y;
          INPUT.events.push([E.PadStick, i, 1, y]);
        }
      });
      for (const k of Object.keys(INPUT.pads)) {
        if (!seen[k]) {
          delete INPUT.pads[k];
          INPUT.events.push([E.PadGone, +k, 0, 0]);
        }
      }
      return any;
    },
  },

  // Takes the next event into out[0..3]; false when none is waiting.
  orb_next_event: function(out) {
    if (!INPUT.events.length) INPUT.pollPads();
    const e = INPUT.events.shift();
    if (!e) return 0;
    for (let i = 0; i < 4; i++) HEAP32[(out >> 2) + i] = e[i];
    return 1;
  },

  // Waits until an event arrives or `ms` pass (ms < 0: no limit). With a pad plugged in,
  // the pads are read every 16 ms meanwhile.
  orb_wait: function(ms) {
    return Asyncify.handleSleep((wakeUp) => {
      if (INPUT.events.length || INPUT.pollPads() && INPUT.events.length) {
        setTimeout(wakeUp, 0);
        return;
      }
      let timer = null, padTimer = null;
      const done = () => {
        if (timer !== null) clearTimeout(timer);
        if (padTimer !== null) clearInterval(padTimer);
        INPUT.wake = null;
        wakeUp();
      };
      INPUT.wake = done;
      if (ms >= 0) timer = setTimeout(done, ms);
      if (Object.keys(INPUT.pads).length || (navigator.getGamepads && INPUT.pollPads())) {
        padTimer = setInterval(() => {
          if (INPUT.pollPads() && INPUT.events.length) done();
        }, 16);
      }
    });
  },

  orb_sleep: function(ms) {
    return Asyncify.handleSleep((wakeUp) => {
      setTimeout(wakeUp, ms);
    });
  },

  // The keys the game takes, one a line: "code number flags" (platform/input/page_keys.hpp).
  orb_keys: function(script) {
    INPUT.keys = {};
    INPUT.heldForGame = {Control: false, Alt: false, Meta: false};
    for (const line of UTF8ToString(script).split('\n')) {
      const f = line.split(' ');
      if (f.length !== 3) continue;
      INPUT.keys[f[0]] = {key: +f[1], flags: f[2]};
      const modifier = /^(Control|Alt|Meta)(Left|Right)$/.exec(f[0]);
      if (modifier && f[2] === 'g') INPUT.heldForGame[modifier[1]] = true;
    }
  },

  orb_key_help: function(text) {
    const help = typeof document !== 'undefined' && document.getElementById('key-help');
    if (help) help.textContent = UTF8ToString(text);
  },

  // The game is over: the page starts afresh.
  orb_ended: function(status) {
    if (Module.onEnded) Module.onEnded(status);
  },
};

autoAddDeps(LibraryInput, '$INPUT');
mergeInto(LibraryManager.library, LibraryInput);
