// What the page draws for the game: the composed image put into the canvas, captions sized
// and drawn by the browser's text engine, pictures decoded by the browser.
var LibraryCanvas = {
  $CANVAS: {
    context: null,
    image: null,  // ImageData over the program's memory
    imageAt: 0,
    drawn: false,  // the first picture is shown
    waiting: [],   // work the title does not need, until then
    textCanvas: null,
    picture: null,  // the last decoded picture, until taken
    afterFirstImage: function(f) {
      if (CANVAS.drawn)
        f();
      else
        CANVAS.waiting.push(f);
    },
    textContext: function() {
      if (!CANVAS.textCanvas) {
        CANVAS.textCanvas = document.createElement('canvas');
        CANVAS.textCanvas.width = CANVAS.textCanvas.height = 1;
      }
      return CANVAS.textCanvas.getContext('2d', {willReadFrequently: true});
    },
    fontOf: function(px, bold, italic, number) {
      return (italic ? 'italic ' : '') + (bold ? 'bold ' : '') + px + 'px ' +
          (number ? 'OrbilineNumber, OrbilineCaption' : 'OrbilineCaption');
    },
    takePicture: function(image) {
      CANVAS.picture = image;
      return (image.width << 16) | image.height;
    },
  },

  // The image is kept in the program's memory as the canvas takes it (RGBA bytes,
  // platform/web/canvas_pixels.cpp): the canvas draws straight from there.
  orb_canvas_put: function(rgba, w, h, x0, y0, x1, y1) {
    const canvas = Module.canvas;
    if (!canvas) return;
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      CANVAS.image = null;
      if (Module.layout) Module.layout();
    }
    if (!CANVAS.context) {
      // Opaque, and drawn without waiting for the page's compositing: the canvas is not
      // copied aside before each new image (half the browser's work per frame).
      CANVAS.context = canvas.getContext('2d', {alpha: false, desynchronized: true});
    }
    // A new buffer, or the memory grew (the old view is then empty): all of it again.
    if (!CANVAS.image || CANVAS.image.data.buffer !== HEAPU8.buffer || CANVAS.imageAt !== rgba) {
      CANVAS.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
      CANVAS.imageAt = rgba;
      x0 = y0 = 0;
      x1 = w;
      y1 = h;
    }
    if (x1 > x0 && y1 > y0) CANVAS.context.putImageData(CANVAS.image, 0, 0, x0, y0, x1 - x0, y1 - y0);
    if (Module.onPresent) Module.onPresent();
    if (!CANVAS.drawn) {
      CANVAS.drawn = true;
      setTimeout(() => CANVAS.waiting.splice(0).forEach((f) => f()), 0);
    }
  },

  // Caption metrics: out[0] width, out[1] height, out[2] ascent.
  orb_text_measure: function(px, bold, italic, number, text, out) {
    const ctx = CANVAS.textContext();
    ctx.font = CANVAS.fontOf(px, bold, italic, number);
    const m = ctx.measureText(UTF8ToString(text));
    HEAP32[out >> 2] = Math.ceil(m.width);
    HEAP32[(out >> 2) + 1] = Math.ceil(m.fontBoundingBoxAscent + m.fontBoundingBoxDescent);
    HEAP32[(out >> 2) + 2] = Math.ceil(m.fontBoundingBoxAscent);
  },

  // Draws the caption white on nothing into a w x h box and copies its coverage to alpha.
  orb_text_draw: function(px, bold, italic, number, text, w, h, ascent, alpha) {
    if (w <= 0 || h <= 0) return;
    CANVAS.textContext();
    const canvas = CANVAS.textCanvas;
    if (canvas.width < w) canvas.width = w;
    if (canvas.height < h) canvas.height = h;
    const ctx = canvas.getContext('2d', {willReadFrequently: true});
    ctx.clearRect(0, 0, w, h);
    ctx.font = CANVAS.fontOf(px, bold, italic, number);
    ctx.textBaseline = 'alphabetic';
    ctx.fillStyle = '#fff';
    ctx.fillText(UTF8ToString(text), 0, ascent);
    const data = ctx.getImageData(0, 0, w, h).data;
    for (let i = 0, n = w * h; i < n; i++) HEAPU8[alpha + i] = data[i * 4 + 3];
  },

  // Decodes picture bytes with the browser; the pixels wait for orb_picture_take. Returns
  // width << 16 | height, or 0 when the browser cannot decode them.
  orb_picture_decode: function(bytes, length) {
    const copy = HEAPU8.slice(bytes, bytes + length);
    // The page decoded its own pictures while the program loaded (never while resuming:
    // a wait must end the way it began).
    if (Asyncify.state === Asyncify.State.Normal && Module.decodedPicture) {
      const early = Module.decodedPicture(copy);
      if (early) return CANVAS.takePicture(early);
    }
    return Asyncify.handleAsync(() => Module.decodePicture(copy).then(CANVAS.takePicture, () => 0));
  },

  // Copies the decoded picture as 0x00RRGGBB pixels.
  orb_picture_take: function(out) {
    const img = CANVAS.picture;
    if (!img) return;
    const d = img.data, at = out >> 2;
    for (let i = 0, n = img.width * img.height; i < n; i++)
      HEAPU32[at + i] = (d[i * 4] << 16) | (d[i * 4 + 1] << 8) | d[i * 4 + 2];
    CANVAS.picture = null;
  },
};

autoAddDeps(LibraryCanvas, '$CANVAS');
mergeInto(LibraryManager.library, LibraryCanvas);
