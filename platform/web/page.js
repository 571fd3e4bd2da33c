// The page around the game: loads the pictures and the caption faces before the program
// starts, sizes the canvas to the largest whole scale that fits, and offers fullscreen,
// the last and best games for download and a demo to watch.
'use strict';
(function() {
  var canvas = document.getElementById('game');
  var stage = document.getElementById('stage');
  var status = document.getElementById('status');
  var watchKey = 'orbiline-watch';

  function say(text) { status.textContent = text; }

  // Everything the title needs is asked for at once, before the program has even been
  // read: the program compiled while it downloads, the pictures fetched and decoded by
  // the browser, the caption faces loaded.
  function fetchBytes(name) {
    return fetch(name).then(function(r) {
      if (!r.ok) throw new Error(name + ': ' + r.status);
      return r.arrayBuffer();
    });
  }
  var program = fetch('orbiline.wasm').then(function(r) {
    if (!r.ok) throw new Error('orbiline.wasm: ' + r.status);
    // A server that does not call it application/wasm gets it compiled from the bytes.
    return WebAssembly.compileStreaming(r.clone()).catch(function() {
      return r.arrayBuffer().then(function(b) { return WebAssembly.compile(b); });
    });
  });
  // A picture's bytes decoded by the browser: its ImageData. The game's own decode
  // (library_orbiline.js) comes here too, as Module.decodePicture.
  function decodePicture(bytes) {
    return createImageBitmap(new Blob([bytes], {type: 'image/gif'})).then(function(bitmap) {
      var c = document.createElement('canvas');
      c.width = bitmap.width;
      c.height = bitmap.height;
      var ctx = c.getContext('2d', {willReadFrequently: true});
      ctx.drawImage(bitmap, 0, 0);
      return ctx.getImageData(0, 0, c.width, c.height);
    });
  }
  var decoded = [];  // {bytes, image}: the pictures as the browser decoded them
  var pictures = ['wind.gif', 'title.gif', 'title2.gif'].map(function(name) {
    return fetchBytes(name).then(function(b) {
      var bytes = new Uint8Array(b);
      return decodePicture(bytes).then(function(image) { decoded.push({bytes: bytes, image: image}); },
                                       function() {}).then(function() { return {name: name, bytes: bytes}; });
    });
  });
  var faces = document.fonts ? [document.fonts.load('16px OrbilineCaption', 'ア'),
                                document.fonts.load('16px OrbilineNumber', '0')] : [];

  // Largest whole scale that fits, counted in device pixels so that every game pixel is
  // the same number of screen pixels.
  function layout() {
    var w = canvas.width, h = canvas.height;
    if (w < 2 || h < 2) return;
    var dpr = window.devicePixelRatio || 1;
    var full = document.fullscreenElement === stage;
    var availW = full ? screen.width : stage.clientWidth || window.innerWidth;
    var controls = full ? 0 : document.querySelector('.page-controls').offsetHeight +
                               document.querySelector('.keys').offsetHeight + 8;
    var availH = full ? screen.height : window.innerHeight - controls;
    var scale = Math.max(1, Math.floor(Math.min(availW * dpr / w, availH * dpr / h)));
    canvas.style.width = (w * scale / dpr) + 'px';
    canvas.style.height = (h * scale / dpr) + 'px';
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(function() {});
  }

  function bytesToBase64(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function base64ToBytes(text) {
    var s = atob(text), out = new Uint8Array(s.length);
    for (var i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
    return out;
  }

  // The demo links follow what the save folder holds.
  var urls = {};
  function refreshLinks() {
    ['last', 'best'].forEach(function(which) {
      var link = document.getElementById(which + '-demo');
      var bytes = null;
      try { bytes = Module.FS.readFile('/save/' + which + '.demo'); } catch (e) {}
      if (urls[which]) URL.revokeObjectURL(urls[which]);
      urls[which] = null;
      if (!bytes) { link.hidden = true; link.removeAttribute('href'); return; }
      urls[which] = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      link.href = urls[which];
      link.hidden = false;
    });
  }

  // A demo to watch: the page starts again and plays it instead of a game.
  function watch(file) {
    if (!file) return;
    file.arrayBuffer().then(function(buffer) {
      try {
        sessionStorage.setItem(watchKey, bytesToBase64(new Uint8Array(buffer)));
      } catch (e) {
        say('This demo is too large to watch here.');
        return;
      }
      location.reload();
    });
  }
  document.getElementById('watch').addEventListener('change', function(e) { watch(e.target.files[0]); });
  document.addEventListener('dragover', function(e) { e.preventDefault(); document.body.classList.add('dragging'); });
  document.addEventListener('dragleave', function() { document.body.classList.remove('dragging'); });
  document.addEventListener('drop', function(e) {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (e.dataTransfer.files.length) watch(e.dataTransfer.files[0]);
  });
  document.getElementById('fullscreen').addEventListener('click', function(e) {
    toggleFullscreen();
    e.target.blur();
  });
  // Settings: the desktop's settings.ini, read and checked by the game's own code, kept
  // with the high scores. The game takes them when the page next starts.
  var language = document.getElementById('language');
  var settingsText = document.getElementById('settings-text');
  // The game's functions are called directly: the program is paused in a wait meanwhile.
  function withText(name, text) {
    var at = Module.allocateUTF8(text);
    try { return Module['_' + name](at); } finally { Module._free(at); }
  }
  function showSettings() {
    var text = Module.UTF8ToString(Module._orb_settings_text());
    settingsText.value = text;
    var m = /^language=(ja|en)$/m.exec(text);
    language.value = m ? m[1] : 'ja';
  }
  function settingsSaved(ok) {
    if (!ok) { say('Not saved: the game does not accept these settings.'); return; }
    Module.keepSaves().then(function() {
      showSettings();
      say('Saved: the game takes the settings when the page next starts.');
    });
  }
  language.addEventListener('change', function() {
    settingsSaved(withText('orb_settings_language', language.value));
  });
  document.getElementById('settings-save').addEventListener('click', function() {
    settingsSaved(withText('orb_settings_save', settingsText.value));
  });
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  var watched = sessionStorage.getItem(watchKey);
  sessionStorage.removeItem(watchKey);

  window.Module = {
    canvas: canvas,
    arguments: watched ? ['--watch', '/watch.demo'] : [],
    layout: layout,
    toggleFullscreen: toggleFullscreen,
    onSaved: function() {
      refreshLinks();
      showSettings();
    },
    // Frames shown so far, for whoever watches the page (the browser test). A property,
    // not an attribute: an attribute changed every frame costs the page a style pass.
    framesShown: 0,
    onPresent: function() {
      if (!Module.framesShown) {
        performance.mark('orbiline: title');
        canvas.dataset.firstFrameMs = Math.round(performance.now());
      }
      Module.framesShown++;
    },
    onEnded: function() { setTimeout(function() { location.reload(); }, 0); },
    print: function(text) { console.log(text); },
    printErr: function(text) { console.warn(text); },
    decodedPictures: decoded,
    decodePicture: decodePicture,
    instantiateWasm: function(imports, receive) {
      program.then(function(m) {
        performance.mark('orbiline: compiled');
        return WebAssembly.instantiate(m, imports);
      }).then(function(instance) {
        receive(instance);
      }, function(e) {
        say('The game could not be loaded: ' + e.message);
      });
      return {};
    },
    preRun: [function() {
      var FS = Module.FS;
      FS.mkdirTree('/game');
      if (watched) FS.writeFile('/watch.demo', base64ToBytes(watched));
      // The pictures and the caption faces are ready before the game asks for them.
      Module.addRunDependency('page');
      Promise.all(pictures.concat(faces)).then(function(loaded) {
        performance.mark('orbiline: pictures and faces');
        loaded.slice(0, pictures.length).forEach(function(p) { FS.writeFile('/game/' + p.name, p.bytes); });
        say('');
        Module.removeRunDependency('page');
      }, function(e) {
        say('The game could not be loaded: ' + e.message);
      });
    }],
  };
  say('Loading…');
  canvas.focus();
})();
