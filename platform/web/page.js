// The page around the game: loads the pictures and the caption faces before the program
// starts, sizes the canvas to the largest whole scale that fits, and offers fullscreen,
// the last and best games for download and a demo to watch.
'use strict';
{
  const canvas = document.getElementById('game');
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const watchKey = 'orbiline-watch';

  const say = (text) => {
    status.textContent = text;
  };

  // Everything the title needs is asked for at once, before the program has even been
  // read: the program compiled while it downloads, the pictures fetched and decoded by
  // the browser, the caption faces loaded.
  const fetchBytes = async (name) => {
    const r = await fetch(name);
    if (!r.ok) throw new Error(name + ': ' + r.status);
    return new Uint8Array(await r.arrayBuffer());
  };
  const program = (async () => {
    const r = await fetch('orbiline.wasm');
    if (!r.ok) throw new Error('orbiline.wasm: ' + r.status);
    // A server that does not call it application/wasm gets it compiled from the bytes.
    try {
      return await WebAssembly.compileStreaming(r.clone());
    } catch (e) {
      return WebAssembly.compile(await r.arrayBuffer());
    }
  })();
  // A picture's bytes decoded by the browser: its ImageData. The game's own decode
  // (library_canvas.js) comes here too, as Module.decodePicture.
  const decodePicture = async (bytes) => {
    const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/gif'}));
    const c = document.createElement('canvas');
    c.width = bitmap.width;
    c.height = bitmap.height;
    const ctx = c.getContext('2d', {willReadFrequently: true});
    ctx.drawImage(bitmap, 0, 0);
    return ctx.getImageData(0, 0, c.width, c.height);
  };
  const sameBytes = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
  const decoded = [];  // {bytes, image}: the pictures as the browser decoded them
  const pictures = ['wind.gif', 'title.gif', 'title2.gif'].map(async (name) => {
    const bytes = await fetchBytes(name);
    try {
      decoded.push({bytes, image: await decodePicture(bytes)});
    } catch (e) {
      // The game's own decode says what is wrong with it.
    }
    return {name, bytes};
  });
  const faces = document.fonts ?
      [document.fonts.load('16px OrbilineCaption', 'ア'), document.fonts.load('16px OrbilineNumber', '0')] :
      [];

  // Largest whole scale that fits, counted in device pixels so that every game pixel is
  // the same number of screen pixels.
  const layout = () => {
    const w = canvas.width, h = canvas.height;
    if (w < 2 || h < 2) return;
    const dpr = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    const availW = full ? screen.width : stage.clientWidth || window.innerWidth;
    // The touch controls take room under the game in portrait; in landscape they lie beside it.
    const touch = document.getElementById('touch');
    const under = touch.hidden || getComputedStyle(touch).position === 'fixed' ? 0 : touch.offsetHeight;
    const controls = full ? 0 :
                            document.querySelector('.page-controls').offsetHeight +
            document.querySelector('.keys').offsetHeight + under + 8;
    const availH = full ? screen.height : window.innerHeight - controls;
    const scale = Math.max(1, Math.floor(Math.min(availW * dpr / w, availH * dpr / h)));
    canvas.style.width = (w * scale / dpr) + 'px';
    canvas.style.height = (h * scale / dpr) + 'px';
  };

  const toggleFullscreen = () => {
    if (document.fullscreenElement)
      document.exitFullscreen();
    else if (stage.requestFullscreen)
      stage.requestFullscreen().catch(() => {});
  };

  // The demo links follow what the save folder holds.
  const urls = {};
  const refreshLinks = () => {
    for (const which of ['last', 'best']) {
      const link = document.getElementById(which + '-demo');
      let bytes = null;
      try {
        bytes = Module.FS.readFile('/save/' + which + '.demo');
      } catch (e) {
      }
      if (urls[which]) URL.revokeObjectURL(urls[which]);
      urls[which] = null;
      if (!bytes) {
        link.hidden = true;
        link.removeAttribute('href');
        continue;
      }
      urls[which] = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      link.href = urls[which];
      link.hidden = false;
    }
  };

  // A demo to watch: the page starts again and plays it instead of a game. The demo waits
  // in the browser's store meanwhile, within the desktop's limit for a demo.
  const maxDemoBytes = 32 << 20;
  const watch = async (file) => {
    if (!file) return;
    if (file.size > maxDemoBytes) {
      say('This demo is larger than a demo can be (32 MiB): it is not watched.');
      return;
    }
    try {
      await Module.keepWatch(new Uint8Array(await file.arrayBuffer()));
      sessionStorage.setItem(watchKey, '1');
    } catch (e) {
      say('This demo cannot be watched here: ' + e);
      return;
    }
    location.reload();
  };
  document.getElementById('watch').addEventListener('change', (e) => watch(e.target.files[0]));
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (e.dataTransfer.files.length) watch(e.dataTransfer.files[0]);
  });
  document.getElementById('fullscreen').addEventListener('click', (e) => {
    toggleFullscreen();
    e.target.blur();
  });
  // Settings: the desktop's settings.ini, read and checked by the game's own code, kept
  // with the high scores. The game takes them when the page next starts.
  const language = document.getElementById('language');
  const settingsText = document.getElementById('settings-text');
  // The game's functions are called directly: the program is paused in a wait meanwhile.
  const withText = (name, text) => {
    const at = Module.allocateUTF8(text);
    try {
      return Module['_' + name](at);
    } finally {
      Module._free(at);
    }
  };
  const showSettings = () => {
    const text = Module.UTF8ToString(Module._orb_settings_text());
    settingsText.value = text;
    const m = /^language=(ja|en)$/m.exec(text);
    language.value = m ? m[1] : 'ja';
  };
  const settingsSaved = async (ok) => {
    if (!ok) {
      say('Not saved: the game does not accept these settings.');
      return;
    }
    await Module.keepSaves();
    showSettings();
    say('Saved: the game takes the settings when the page next starts.');
  };
  language.addEventListener('change', () => settingsSaved(withText('orb_settings_language', language.value)));
  document.getElementById('settings-save').addEventListener('click', () => {
    settingsSaved(withText('orb_settings_save', settingsText.value));
  });
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  const watched = sessionStorage.getItem(watchKey);
  sessionStorage.removeItem(watchKey);
  // ?watch=ID: a game of the board this page is served by, fetched and watched.
  const boardWatch = watched ? null : new URLSearchParams(location.search).get('watch');
  const fromBoard = /^[1-9][0-9]{0,15}$/.test(boardWatch || '') ?
      fetchBytes('api/games/' + boardWatch + '/recording') :
      null;
  if (fromBoard) fromBoard.catch(() => {});  // told when the program starts
  let startNote = '';
  // Ranked play, when a board serves the page (ranked.js).
  const ranked = window.orbilineRanked;

  window.Module = {
    canvas,
    arguments: watched || fromBoard ? ['--watch', '/watch.demo'] : ranked.arguments(),
    layout,
    toggleFullscreen,
    onSaved: () => {
      refreshLinks();
      showSettings();
    },
    // Frames shown so far, for whoever watches the page (the browser test). A property,
    // not an attribute: an attribute changed every frame costs the page a style pass.
    framesShown: 0,
    onPresent: () => {
      if (!Module.framesShown) {
        performance.mark('orbiline: title');
        ranked.started(Boolean(watched || fromBoard));
        document.dispatchEvent(new Event('orbiline-title'));
        canvas.dataset.firstFrameMs = Math.round(performance.now());
        // The site kept for offline play, once the title no longer competes for the network.
        if ('serviceWorker' in navigator) {
          navigator.serviceWorker.register('sw.js').catch(
              (e) => console.log('orbiline: not kept for offline play: ' + e));
        }
      }
      Module.framesShown++;
    },
    // A watch of the board's game ends on the page's own title, not on the same watch again.
    // A ranked game is kept and sent to the board first.
    onEnded: () => setTimeout(
        async () => {
          if (fromBoard) return location.replace(location.pathname);
          await ranked.ended();
          location.reload();
        },
        0),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    decodedPictures: decoded,
    // The page's own decode of these bytes, if it made one.
    decodedPicture: (bytes) => (decoded.find((p) => sameBytes(p.bytes, bytes)) || {}).image,
    decodePicture,
    instantiateWasm: (imports, receive) => {
      (async () => {
        try {
          const m = await program;
          performance.mark('orbiline: compiled');
          receive(await WebAssembly.instantiate(m, imports));
        } catch (e) {
          say('The game could not be loaded: ' + e.message);
        }
      })();
      return {};
    },
    preRun: [async () => {
      const FS = Module.FS;
      FS.mkdirTree('/game');
      // The pictures, the caption faces and a demo to watch are ready before the game asks
      // for them.
      Module.addRunDependency('page');
      if (fromBoard) {
        try {
          FS.writeFile('/watch.demo', await fromBoard);
        } catch (e) {
          startNote = 'The board has no game ' + boardWatch + ' to watch.';
        }
      }
      try {
        const demo = watched ? Module.takeWatch() : null;
        const [loaded] = await Promise.all(
            [Promise.all(pictures), Promise.all(faces), watched || fromBoard ? null : ranked.beforeRun()]);
        const bytes = await demo;
        if (bytes) FS.writeFile('/watch.demo', bytes);
        performance.mark('orbiline: pictures and faces');
        for (const p of loaded) FS.writeFile('/game/' + p.name, p.bytes);
        say(startNote);
        Module.removeRunDependency('page');
      } catch (e) {
        say('The game could not be loaded: ' + e.message);
      }
    }],
  };
  say('Loading…');
  canvas.focus();
}
