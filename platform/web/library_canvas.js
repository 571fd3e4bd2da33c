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
    // The shipped faces are upright and regular; bold and slanted captions are made from them
    // as the window's font library makes them, so that both builds lay out and draw alike.
    fontOf: function(
        px, number) { return px + 'px ' + (number ? 'OrbilineNumber, OrbilineCaption' : 'OrbilineCaption'); },
    faces: {},
    // A face's ascender and descender in ems, measured once at a size where the browser's
    // rounding to whole pixels loses nothing.
    faceOf: function(ctx, number) {
      const key = number ? 'number' : 'caption';
      if (!CANVAS.faces[key]) {
        ctx.font = CANVAS.fontOf(2048, number);
        const m = ctx.measureText('0');
        CANVAS.faces[key] = {
          ascender: m.fontBoundingBoxAscent / 2048,
          descender: m.fontBoundingBoxDescent / 2048
        };
      }
      return CANVAS.faces[key];
    },
    // The slant's shear (12 degrees, in 16.16 fixed point as the window's library has it).
    SLANT: 0x366A / 65536,
    // A caption's box and where each glyph stands in it: each glyph at the whole pixel below
    // its pen position; the box holds every glyph's ink, each widened to the right by the
    // bold's smear and the slant's lean, and the pen's end.
    layout: function(ctx, px, bold, italic, number, text) {
      const face = CANVAS.faceOf(ctx, number);
      ctx.font = CANVAS.fontOf(px, number);
      // Ascender and descender scaled and rounded up to whole pixels, as the window's do.
      const ascent = Math.floor((Math.round(face.ascender * px * 64) + 63) / 64);
      const height = ascent - Math.floor((Math.round(-face.descender * px * 64) + 63) / 64);
      const overhang = bold ? Math.floor(Math.round(px) / 10) : 0;
      const lean = italic ? Math.floor(CANVAS.SLANT * height) : 0;
      const glyphs = [];
      let pen = 0, minX = 0, maxX = 0, minY = 0, maxY = height;
      const chars = Array.from(text);  // code points
      for (let i = 0; i < chars.length; i++) {
        const ch = chars[i], m = ctx.measureText(ch);
        const at = Math.floor(pen);
        const left = Math.floor(-m.actualBoundingBoxLeft), right = Math.ceil(m.actualBoundingBoxRight);
        if (right > left) {
          minX = Math.min(minX, at + left);
          maxX = Math.max(maxX, at + right + overhang + lean);
          minY = Math.min(minY, ascent - Math.ceil(m.actualBoundingBoxAscent));
          maxY = Math.max(maxY, ascent + Math.ceil(m.actualBoundingBoxDescent));
        }
        maxX = Math.max(maxX, Math.floor(pen + m.width));
        glyphs.push([ch, at]);
        pen += m.width;
      }
      return {
        width: maxX - minX,
        height: maxY - minY,
        ascent: ascent - minY,
        x0: -minX,
        glyphs: glyphs,
        overhang: overhang,
        shear: italic ? CANVAS.SLANT : 0,
      };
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

  // Caption metrics: out[0] width, out[1] height, out[2] ascent (the baseline in the box).
  orb_text_measure: function(px, bold, italic, number, text, out) {
    const l = CANVAS.layout(CANVAS.textContext(), px, bold, italic, number, UTF8ToString(text));
    HEAP32[out >> 2] = l.width;
    HEAP32[(out >> 2) + 1] = l.height;
    HEAP32[(out >> 2) + 2] = l.ascent;
  },

  // Draws the caption white on nothing into its w x h box and copies its coverage to alpha:
  // each glyph sheared about its baseline when slanted, then each row smeared right by the
  // bold's overhang, adding up to full coverage.
  orb_text_draw: function(px, bold, italic, number, text, w, h, ascent, alpha) {
    if (w <= 0 || h <= 0) return;
    const l = CANVAS.layout(CANVAS.textContext(), px, bold, italic, number, UTF8ToString(text));
    const canvas = CANVAS.textCanvas;
    if (canvas.width < w) canvas.width = w;
    if (canvas.height < h) canvas.height = h;
    const ctx = canvas.getContext('2d', {willReadFrequently: true});
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, w, h);
    ctx.font = CANVAS.fontOf(px, number);
    ctx.textBaseline = 'alphabetic';
    ctx.fillStyle = '#fff';
    for (let i = 0; i < l.glyphs.length; i++) {
      ctx.setTransform(1, 0, -l.shear, 1, l.x0 + l.glyphs[i][1] + l.shear * ascent, 0);
      ctx.fillText(l.glyphs[i][0], 0, ascent);
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    const data = ctx.getImageData(0, 0, w, h).data;
    for (let i = 0, n = w * h; i < n; i++) HEAPU8[alpha + i] = data[i * 4 + 3];
    for (let y = 0; y < h; y++) {
      const row = alpha + y * w;
      for (let pass = 0; pass < l.overhang; pass++)
        for (let x = w - 1; x > 0; x--)
          HEAPU8[row + x] = Math.min(255, HEAPU8[row + x] + HEAPU8[row + x - 1]);
    }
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
