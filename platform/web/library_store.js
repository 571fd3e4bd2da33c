// The save folder (high scores, settings, demos) kept in the browser's IndexedDB: read
// into the program's file system before the game starts, written back when it changes,
// and a lock all of this page's tabs share around the high-score save.
var LibraryStore = {
  $STORE__postset: 'STORE.init();',
  $STORE: {
    folder: '/save',
    stored: {},     // name -> the bytes IndexedDB holds (what was last written)
    release: null,  // lets go of the save lock
    early: null,    // the save folder as IndexedDB held it when the page opened
    // The largest file the page keeps or watches: a demo's limit, as on the desktop.
    maxBytes: 32 << 20,
    journalKey: 'orbiline-journal',
    init: function() {
      if (typeof window === 'undefined') return;
      // Read while the program compiles: opening the store is slow in a fresh profile.
      if (typeof indexedDB !== 'undefined') STORE.early = STORE.read();
      // For the page: writes what changed in the save folder (its settings).
      Module.keepSaves = () => typeof indexedDB === 'undefined' ? Promise.resolve() : STORE.persist();
      Module.keepWatch = STORE.keepWatch;
      Module.takeWatch = STORE.takeWatch;
      // For a closing page's last files (ranked.js): kept where a closing page can still write.
      Module.keepClosing = STORE.writeJournal;
      // A reload or a closed tab ends the game as a closed window does: its recording
      // completed, and what the browser has not kept yet kept at once (the page cannot
      // wait for IndexedDB here).
      window.addEventListener('pagehide', () => {
        if (Module._orb_page_closing) Module._orb_page_closing();
        STORE.writeJournal();
      });
      // A page kept by the browser meanwhile comes back as a new one: its game has ended.
      window.addEventListener('pageshow', (e) => {
        if (e.persisted) location.reload();
      });
    },
    // Only the files the game itself writes in its save folder are ever loaded: the high
    // scores and their unreadable copies, the settings, the two demos, and the ranked games
    // the board has not had yet (ranked-TICKET-EXPIRES.demo, page.js).
    knownName: function(name) {
      return /^(Dat\.dat(\.bad(\.[1-9][0-9]{0,2})?)?|settings\.ini|last\.demo|best\.demo|ranked-[0-9a-f]{32}-[1-9][0-9]{9}\.demo)$/
          .test(name);
    },
    // Why a record the browser holds is not one this page wrote in its own form ('' when
    // it is): its name one of the game's, its value the bytes of a file, within the limit.
    refusal: function(key, value) {
      if (typeof key !== 'string') return 'its key is not a name';
      if (!STORE.knownName(key)) return 'it is not a file of the game';
      if (!(value instanceof Uint8Array))
        return 'it holds ' + STORE.kindOf(value) + ', not the bytes of a file';
      if (value.length > STORE.maxBytes) return 'it is larger than ' + (STORE.maxBytes >> 20) + ' MiB';
      return '';
    },
    kindOf: function(value) {
      if (value === null || value === undefined) return String(value);
      if (Array.isArray(value)) return 'an array';
      if (typeof value !== 'object') return 'a ' + typeof value;
      const name = value.constructor && value.constructor.name;
      return name && name !== 'Object' ? (/^[AEIOU]/.test(name) ? 'an ' : 'a ') + name : 'an object';
    },
    // A key as a line can show it: quoted, control characters escaped, cut short.
    quote: function(key) {
      if (typeof key !== 'string') return STORE.kindOf(key) + ' key';
      return JSON.stringify(key.length > 80 ? key.slice(0, 80) + '…' : key);
    },
    // Sorts records [key, value] into the files to load (name -> bytes) and those set aside,
    // each with its line.
    sort: function(records) {
      const files = {}, aside = [];
      for (const r of records) {
        const key = r[0], value = r[1], why = STORE.refusal(key, value);
        if (!why) {
          files[key] = value;
          continue;
        }
        aside.push({
          key: key,
          value: value,
          line: 'orbiline: the browser held ' + STORE.quote(key) + ' for this page, but ' + why +
              ': it is set aside, the rest is kept'
        });
      }
      return {files: files, aside: aside};
    },
    open: function() {
      return new Promise((resolve, reject) => {
        const req = indexedDB.open('orbiline', 2);
        req.onupgradeneeded = () => {
          const db = req.result;
          // files: the save folder; aside: records refused; watch: a demo to watch next.
          for (const name of ['files', 'aside', 'watch'])
            if (!db.objectStoreNames.contains(name)) db.createObjectStore(name);
        };
        req.onsuccess = () => resolve(req.result);
        req.onerror = () => reject(req.error);
      });
    },
    // Runs f(transaction) on these stores; resolves with what f returns once the
    // transaction is complete.
    transact: async function(stores, mode, f) {
      const db = await STORE.open();
      return new Promise((resolve, reject) => {
        const tx = db.transaction(stores, mode);
        let result;
        try {
          result = f(tx);
        } catch (e) {
          db.close();
          reject(e);
          return;
        }
        tx.oncomplete = () => {
          db.close();
          resolve(result);
        };
        tx.onerror = tx.onabort = () => {
          db.close();
          reject(tx.error);
        };
      });
    },
    // name -> bytes: the named files (all when no names), hostile records set aside.
    read: async function(names) {
      const records = [];
      await STORE.transact('files', 'readonly', (tx) => {
        const files = tx.objectStore('files');
        if (names) {
          for (const n of names) {
            const r = files.get(n);
            r.onsuccess = () => {
              if (r.result !== undefined) records.push([n, r.result]);
            };
          }
        } else {
          const cur = files.openCursor();
          cur.onsuccess = () => {
            const c = cur.result;
            if (!c) return;
            records.push([c.key, c.value]);
            c.continue();
          };
        }
      });
      const sorted = STORE.sort(records);
      if (sorted.aside.length) await STORE.setAside(sorted.aside);
      return sorted.files;
    },
    // Refused records move to the aside store, out of the game's way and not lost.
    setAside: async function(aside) {
      for (const a of aside) console.warn(a.line);
      try {
        await STORE.transact(['files', 'aside'], 'readwrite', (tx) => {
          for (const a of aside) {
            tx.objectStore('aside').put(a.value, [String(a.key), Date.now()]);
            tx.objectStore('files').delete(a.key);
          }
        });
      } catch (e) {
        console.warn('orbiline: the refused records could not be set aside: ' + e);
      }
    },
    // Kept: the files the game writes. A save's temporaries and the lock file live only
    // while the page runs.
    kept: function(name) { return STORE.knownName(name); },
    sameBytes: function(a, b) {
      if (!a || !b || a.length !== b.length) return false;
      for (let i = 0; i < a.length; i++)
        if (a[i] !== b[i]) return false;
      return true;
    },
    // The save folder's files that differ from what the browser keeps; `only`: these alone.
    changes: function(only) {
      const dir = STORE.folder, now = {};
      for (const name of FS.readdir(dir)) {
        if (!STORE.kept(name) || (only && !only.includes(name))) continue;
        const st = FS.stat(dir + '/' + name);
        if (FS.isFile(st.mode)) now[name] = FS.readFile(dir + '/' + name);
      }
      const puts = Object.keys(now).filter((n) => !STORE.sameBytes(now[n], STORE.stored[n]));
      const dels = Object.keys(STORE.stored).filter((o) => !(o in now) && (!only || only.includes(o)));
      return {now: now, puts: puts, dels: dels};
    },
    // Writes what changed in the save folder in one transaction: a table is replaced whole
    // or not at all.
    persist: async function(only) {
      let c;
      try {
        c = STORE.changes(only);
      } catch (e) {
        console.warn('orbiline: the save folder cannot be read: ' + e);
        return;
      }
      if (!c.puts.length && !c.dels.length) return;
      try {
        await STORE.transact('files', 'readwrite', (tx) => {
          const files = tx.objectStore('files');
          for (const n of c.puts) files.put(c.now[n], n);
          for (const n of c.dels) files.delete(n);
        });
        for (const n of c.puts) STORE.stored[n] = c.now[n];
        for (const n of c.dels) delete STORE.stored[n];
      } catch (e) {
        console.warn('orbiline: the save folder could not be kept in the browser: ' + e);
      }
    },
    // What the browser has not kept yet, written where a closing page can still write
    // (localStorage, at once): {name: its bytes as a binary string}.
    writeJournal: function() {
      if (typeof FS === 'undefined' || typeof localStorage === 'undefined') return;
      try {
        const c = STORE.changes();
        if (!c.puts.length) return;
        const journal = {};
        for (const n of c.puts) {
          let text = '';
          for (let i = 0; i < c.now[n].length; i += 0x8000)
            text += String.fromCharCode.apply(null, c.now[n].subarray(i, i + 0x8000));
          journal[n] = text;
        }
        localStorage.setItem(STORE.journalKey, JSON.stringify(journal));
      } catch (e) {
        console.warn('orbiline: the last changes to the save folder could not be kept: ' + e);
      }
    },
    // The journal a closing page left, as records: checked as any other record.
    takeJournal: function() {
      let journal = null;
      try {
        journal = JSON.parse(localStorage.getItem(STORE.journalKey) || 'null');
      } catch (e) {
        console.warn('orbiline: the last changes the page left are unreadable: ' + e);
      }
      if (!journal || typeof journal !== 'object') return [];
      return Object.keys(journal).map((n) => {
        const v = journal[n];
        return [n, typeof v === 'string' ? Uint8Array.from(v, (ch) => ch.charCodeAt(0) & 0xff) : v];
      });
    },
    // A demo to watch when the page opens again, kept where its size is no matter.
    keepWatch: function(bytes) {
      return STORE.transact('watch', 'readwrite', (tx) => tx.objectStore('watch').put(bytes, 'demo'));
    },
    takeWatch: async function() {
      let bytes;
      await STORE.transact('watch', 'readwrite', (tx) => {
        const store = tx.objectStore('watch');
        const r = store.get('demo');
        r.onsuccess = () => {
          bytes = r.result;
        };
        store.delete('demo');
      });
      return bytes instanceof Uint8Array ? bytes : null;
    },
    saveFile: function(name, bytes) {
      const path = STORE.folder + '/' + name;
      if (bytes)
        FS.writeFile(path, bytes);
      else
        try {
          FS.unlink(path);
        } catch (e) {
        }
    },
    saved: function() {
      if (Module.onSaved) Module.onSaved();
    },
  },

  // The save folder: filled from IndexedDB before the game starts.
  orb_store_open: function(folder) {
    STORE.folder = UTF8ToString(folder);
    return Asyncify.handleAsync(async () => {
      try {
        FS.mkdirTree(STORE.folder);
      } catch (e) {
      }
      if (typeof indexedDB === 'undefined') return 0;
      const read = STORE.early || STORE.read();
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
      // What a closing page could not keep in IndexedDB comes on top, and is kept there now.
      const journal = STORE.sort(STORE.takeJournal());
      for (const a of journal.aside) console.warn(a.line);
      const names = Object.keys(journal.files);
      for (const n of names) STORE.saveFile(n, journal.files[n]);
      if (names.length) await STORE.persist(names);
      try {
        localStorage.removeItem(STORE.journalKey);
      } catch (e) {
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
