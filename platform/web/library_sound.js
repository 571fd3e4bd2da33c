// The page's sounds (platform/web/web_audio.cpp): the clips fetched once the title is drawn,
// decoded into an AudioContext made at the player's first key press or click (browsers
// start no sound before one), each event a buffer source through a gain, mixed by the browser.
// The game switches the sound (its mute keys, the page's sound button) and the page's button
// shows which. window.orbilineSound shows the state to tests.
var LibrarySound = {
  $SND__postset: 'SND.init();',
  $SND: {
    urls: [],
    bytes: [],    // the fetched files, until decoded
    buffers: [],  // index -> AudioBuffer
    ctx: null,
    muted: false,
    started: 0,  // buffers started, for the browser test
    told: false,
    init: function() {
      if (typeof window === 'undefined') return;
      window.orbilineSound = SND;
      window.addEventListener('keydown', function(e) {
        if (e.ctrlKey || e.metaKey || e.altKey) return;
        SND.start();
      }, true);
      // A click is a gesture too (the page's buttons, a demo opened to watch).
      window.addEventListener('pointerdown', function() { SND.start(); }, true);
    },
    warn: function(why) {
      if (SND.told) return;
      SND.told = true;
      console.warn('orbiline: no sound: ' + why);
    },
    decode: function(i) {
      if (!SND.ctx || !SND.bytes[i]) return;
      var bytes = SND.bytes[i];
      SND.bytes[i] = null;
      SND.ctx.decodeAudioData(bytes).then(
          function(b) { SND.buffers[i] = b; }, function(e) { SND.warn(SND.urls[i] + ': ' + e); });
    },
    start: function() {
      if (SND.ctx) {
        if (SND.ctx.state === 'suspended') SND.ctx.resume();
        return;
      }
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return SND.warn('this browser has no Web Audio');
      try {
        SND.ctx = new Context();
      } catch (e) {
        return SND.warn(e);
      }
      for (var i = 0; i < SND.urls.length; i++) SND.decode(i);
    },
  },

  // The clips are fetched once the first picture is drawn: no sound plays before a key
  // press, and two dozen responses would otherwise share the page's start with the program.
  orb_sound_files__deps: ['$SND', '$CANVAS'],
  orb_sound_files: function(urls) {
    // The game names the window's WAV clips; the page is served their MP3 copies.
    SND.urls = UTF8ToString(urls).split('\n').filter(function(u) { return u; }).map(function(u) {
      return u.replace(/\.wav$/, '.mp3');
    });
    CANVAS.afterFirstImage(function() {
      SND.urls.forEach(function(url, i) {
        fetch(url)
            .then(function(r) {
              if (!r.ok) throw new Error(url + ': ' + r.status);
              return r.arrayBuffer();
            })
            .then(
                function(b) {
                  SND.bytes[i] = b;
                  SND.decode(i);
                },
                function(e) { SND.warn(e); });
      });
    });
  },

  orb_sound_mute__deps: ['$SND'],
  orb_sound_mute: function(muted) {
    SND.muted = !!muted;
    var button = typeof document !== 'undefined' && document.getElementById('mute');
    if (button) {
      button.textContent = muted ? 'Sound off' : 'Sound on';
      button.setAttribute('aria-pressed', muted ? 'true' : 'false');
      button.title = (muted ? 'Sound off' : 'Sound on') + ': M switches it';
    }
  },

  orb_sound_play__deps: ['$SND'],
  orb_sound_play: function(index, volume) {
    var ctx = SND.ctx;
    if (!ctx || SND.muted || ctx.state !== 'running' || !SND.buffers[index]) return;
    var source = ctx.createBufferSource();
    source.buffer = SND.buffers[index];
    var gain = ctx.createGain();
    gain.gain.value = volume / 128;
    source.connect(gain);
    gain.connect(ctx.destination);
    source.start();
    SND.started++;
  },
};

mergeInto(LibraryManager.library, LibrarySound);
