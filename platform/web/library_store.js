// The save folder (high scores, settings, demos) kept in the browser's IndexedDB: read
// into the program's file system before the game starts, written back when it changes,
// and a lock all of this page's tabs share around the high-score save.
var LibraryStore = {
  $STORE__postset: 'STORE.init();',
  $STORE: {
    folder: '/save',
    stored: {},       // name -> the bytes IndexedDB holds (what was last written)
    release: null,    // lets go of the save lock
    early: null,      // the save folder as IndexedDB held it when the page opened
    init: function() {
      if (typeof window === 'undefined') return;
      // Read while the program compiles: opening the store is slow in a fresh profile.
      if (typeof indexedDB !== 'undefined') STORE.early = STORE.read(null);
      // For the page: writes what changed in the save folder (its settings).
      Module.keepSaves = () => typeof indexedDB === 'undefined' ? Promise.resolve() : STORE.persist();
    },
    open: function() {
      return new Promise((resolve, reject) => {
        const req = indexedDB.open('orbiline', 1);
        req.onupgradeneeded = () => req.result.createObjectStore('files');
        req.onsuccess = () => resolve(req.result);
        req.onerror = () => reject(req.error);
      });
    },
    // name -> bytes, of `names` (null: every record).
    read: async function(names) {
      const db = await STORE.open();
      return new Promise((resolve, reject) => {
        const tx = db.transaction('files', 'readonly');
        const files = tx.objectStore('files');
        const out = {};
        if (names) {
          for (const n of names) {
            const r = files.get(n);
            r.onsuccess = () => { if (r.result) out[n] = r.result; };
          }
        } else {
          const cur = files.openCursor();
          cur.onsuccess = () => {
            const c = cur.result;
            if (!c) return;
            out[c.key] = c.value;
            c.continue();
          };
        }
        tx.oncomplete = () => { db.close(); resolve(out); };
        tx.onerror = () => { db.close(); reject(tx.error); };
      });
    },
    // Kept: the high scores, their damaged copies, the settings and the demos. A save's
    // temporaries and the lock file live only while the page runs.
    kept: function(name) { return !/\.(tmp\.|lock$|part)/.test(name); },
    sameBytes: function(a, b) {
      if (!a || !b || a.length !== b.length) return false;
      for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
      return true;
    },
    // Writes what changed in the save folder in one transaction: a table is replaced whole
    // or not at all. `only`: these files alone.
    persist: async function(only) {
      const dir = STORE.folder, now = {};
      try {
        for (const name of FS.readdir(dir)) {
          if (name === '.' || name === '..' || !STORE.kept(name) || (only && !only.includes(name))) continue;
          const st = FS.stat(dir + '/' + name);
          if (FS.isFile(st.mode)) now[name] = FS.readFile(dir + '/' + name);
        }
      } catch (e) {
        console.warn('orbiline: the save folder cannot be read: ' + e);
        return;
      }
      const puts = Object.keys(now).filter((n) => !STORE.sameBytes(now[n], STORE.stored[n]));
      const dels = Object.keys(STORE.stored).filter((o) => !(o in now) && (!only || only.includes(o)));
      if (!puts.length && !dels.length) return;
      const db = await STORE.open();
      await new Promise((resolve) => {
        const tx = db.transaction('files', 'readwrite');
        const files = tx.objectStore('files');
        for (const n of puts) files.put(now[n], n);
        for (const n of dels) files.delete(n);
        tx.oncomplete = () => {
          db.close();
          for (const n of puts) STORE.stored[n] = now[n];
          for (const n of dels) delete STORE.stored[n];
          resolve();
        };
        tx.onerror = tx.onabort = () => {
          db.close();
          console.warn('orbiline: the save folder could not be kept in the browser: ' + tx.error);
          resolve();
        };
      });
    },
    saveFile: function(name, bytes) {
      const path = STORE.folder + '/' + name;
      if (bytes) FS.writeFile(path, bytes);
      else try { FS.unlink(path); } catch (e) {}
    },
    saved: function() { if (Module.onSaved) Module.onSaved(); },
  },

  // The save folder: filled from IndexedDB before the game starts.
  orb_store_open: function(folder) {
    STORE.folder = UTF8ToString(folder);
    return Asyncify.handleAsync(async () => {
      try { FS.mkdirTree(STORE.folder); } catch (e) {}
      if (typeof indexedDB === 'undefined') return 0;
      const read = STORE.early || STORE.read(null);
      STORE.early = null;
      let files;
      try {
        files = await read;
      } catch (e) {
        console.warn('orbiline: the browser keeps nothing for this page: ' + e);
        return 0;
      }
      for (const n in files) {
        STORE.saveFile(n, files[n]);
        STORE.stored[n] = files[n];
      }
      STORE.saved();
      return 1;
    });
  },

  // Writes what changed in the save folder to IndexedDB, then lets go of the save lock.
  orb_store_persist: function() {
    return Asyncify.handleAsync(async () => {
      if (typeof indexedDB === 'undefined') return 0;
      await STORE.persist();
      if (STORE.release) {
        const r = STORE.release;
        STORE.release = null;
        r();
      }
      STORE.saved();
      return 0;
    });
  },

  // Takes the save lock all tabs of this page share, then reads the high scores afresh:
  // a game that ended in another tab meanwhile is ranked into, not overwritten.
  orb_store_lock: function(name) {
    const file = UTF8ToString(name);
    return Asyncify.handleAsync(async () => {
      if (STORE.release || typeof indexedDB === 'undefined') return 0;
      if (navigator.locks) {
        await new Promise((granted) => {
          navigator.locks.request('orbiline-save', () => new Promise((release) => {
            STORE.release = release;
            granted();
          }));
        });
      }
      const bytes = (await STORE.read([file]))[file];
      if (bytes && !STORE.sameBytes(bytes, STORE.stored[file])) {
        STORE.saveFile(file, bytes);
        STORE.stored[file] = bytes;
      }
      return 0;
    });
  },

  // Writes one file of the save folder to IndexedDB, without waiting for it.
  orb_store_keep: function(name) {
    if (typeof indexedDB === 'undefined') return;
    STORE.persist([UTF8ToString(name)]).then(STORE.saved);
  },
};

autoAddDeps(LibraryStore, '$STORE');
mergeInto(LibraryManager.library, LibraryStore);
