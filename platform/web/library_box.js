// The game's message boxes in the page: the in-page dialog shown before the game has a
// picture, and the mark on the canvas of a box the game draws in its image.
var LibraryBox = {
  // Enter, Space, Escape or a click closes the dialog; the keyboard is its meanwhile.
  orb_msgbox__deps: ['$INPUT', 'orb_box_shown'],
  orb_msgbox: function(text) {
    const message = UTF8ToString(text);
    return Asyncify.handleSleep((wakeUp) => {
      const box = document.getElementById('msgbox');
      if (!box) {
        console.log(message);
        setTimeout(wakeUp, 0);
        return;
      }
      document.getElementById('msgbox-text').textContent = message;
      const ok = document.getElementById('msgbox-ok');
      INPUT.dialogOpen = true;
      _orb_box_shown(text, 0, 0, 0, 0);
      box.hidden = false;
      ok.focus();
      const close = (e) => {
        if (e.type === 'keydown') {
          if (e.key !== 'Enter' && e.key !== ' ' && e.key !== 'Escape') return;
          e.preventDefault();
          e.stopPropagation();
        }
        box.hidden = true;
        INPUT.dialogOpen = false;
        _orb_box_shown(0, 0, 0, 0, 0);
        window.removeEventListener('keydown', close, true);
        ok.removeEventListener('click', close);
        if (Module.canvas) Module.canvas.focus();
        wakeUp();
      };
      ok.addEventListener('click', close);
      // A key that was held when the box opened is let go in the box: its key-up is not the game's.
      setTimeout(() => window.addEventListener('keydown', close, true), 0);
    });
  },

  // The game's box is drawn in the image: the canvas says so (its text, its OK button, how
  // many so far), for the page and its tests.
  orb_box_shown: function(text, x0, y0, x1, y1) {
    const c = Module.canvas;
    if (!c) return;
    if (text) {
      c.dataset.box = UTF8ToString(text);
      c.dataset.boxButton = [x0, y0, x1, y1].join(',');
      c.dataset.boxes = (+c.dataset.boxes || 0) + 1;
    } else {
      delete c.dataset.box;
    }
  },
};

mergeInto(LibraryManager.library, LibraryBox);
