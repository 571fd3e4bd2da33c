// The page's save-folder loader (platform/web/library_store.js) against records the page
// did not write: a table of hostile records, then random ones. Only the game's own file
// names with the bytes of a file are loaded; every other record is refused with a line
// that names it, and never stops the rest.
//     node store_records_test.js LIBRARY_STORE_JS
'use strict';
const fs = require('fs');
const vm = require('vm');

const library = {};
const context = {
  mergeInto: (lib, obj) => Object.assign(lib, obj),
  LibraryManager: {library},
  autoAddDeps: () => {},
  Uint8Array,
  Int8Array,
  Uint8ClampedArray,
  DataView,
  ArrayBuffer,
  Blob,
  JSON,
  String,
  Object,
  Array,
  Math,
  Date,
};
vm.createContext(context);
vm.runInContext(fs.readFileSync(process.argv[2], 'utf8'), context);
const STORE = context.STORE = library.$STORE;
// Values made in the library's realm, as IndexedDB would hand them over.
const bytes = (n) => vm.runInContext(`new Uint8Array(${n})`, context);

let failures = 0;
const check = (ok, what) => {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
};

const good = [
  'Dat.dat', 'Dat.dat.bad', 'Dat.dat.bad.1', 'Dat.dat.bad.999', 'settings.ini', 'last.demo', 'best.demo',
  'ranked-0123456789abcdef0123456789abcdef-1765735445.demo'
];
// [key, value, what the line must say]
const hostile = [
  ['Dat.dat', 42, 'a number'],
  ['Dat.dat', 'Dat.dat text', 'a string'],
  ['Dat.dat', null, 'null'],
  ['Dat.dat', undefined, 'undefined'],
  ['Dat.dat', {length: 3, 0: 1}, 'an object'],
  ['Dat.dat', [52, 56, 48], 'an array'],
  ['last.demo', new Blob(['orbiline-demo 1']), 'a Blob'],
  ['last.demo', new ArrayBuffer(8), 'an ArrayBuffer'],
  ['last.demo', new Int8Array(8), 'an Int8Array'],
  ['last.demo', new DataView(new ArrayBuffer(8)), 'a DataView'],
  ['best.demo', bytes((32 << 20) + 1), 'larger than 32 MiB'],
  ['', bytes(3), 'not a file of the game'],
  ['/', bytes(3), 'not a file of the game'],
  ['../game/wind.gif', bytes(3), 'not a file of the game'],
  ['/save/Dat.dat', bytes(3), 'not a file of the game'],
  ['Dat.dat/', bytes(3), 'not a file of the game'],
  ['sub/Dat.dat', bytes(3), 'not a file of the game'],
  ['.', bytes(3), 'not a file of the game'],
  ['..', bytes(3), 'not a file of the game'],
  ['Dat.dat.lock', bytes(3), 'not a file of the game'],
  ['Dat.dat.tmp.abc123', bytes(3), 'not a file of the game'],
  ['Dat.dat.bad.1000', bytes(3), 'not a file of the game'],
  ['Dat.dat.bad.01', bytes(3), 'not a file of the game'],
  ['Dat.dat\n', bytes(3), 'not a file of the game'],
  ['Dat.dat\u0000x', bytes(3), 'not a file of the game'],
  ['DAT.DAT', bytes(3), 'not a file of the game'],
  // A ranked game the board has not had yet: its whole ticket and its expiry, nothing else.
  ['ranked-0123456789ABCDEF0123456789abcdef-1765735445.demo', bytes(3), 'not a file of the game'],
  ['ranked-0123456789abcdef-1765735445.demo', bytes(3), 'not a file of the game'],
  ['ranked-0123456789abcdef0123456789abcdef.demo', bytes(3), 'not a file of the game'],
  ['ranked-0123456789abcdef0123456789abcdef-0765735445.demo', bytes(3), 'not a file of the game'],
  ['ranked-0123456789abcdef0123456789abcdef-1765735445.demo/x', bytes(3), 'not a file of the game'],
  ['ranked-../0123456789abcdef0123456789ab-1765735445.demo', bytes(3), 'not a file of the game'],
  ['ranked-0123456789abcdef0123456789abcdef-1765735445.demo', 'text', 'a string'],
  [7, bytes(3), 'a number key'],
  [['Dat.dat'], bytes(3), 'an array key'],
  [new ArrayBuffer(4), bytes(3), 'an ArrayBuffer key'],
];

// The table, one record at a time and all at once beside the good ones.
for (const [key, value, says] of hostile) {
  const sorted = STORE.sort([[key, value]]);
  const line = sorted.aside.length === 1 ? sorted.aside[0].line : '';
  check(
      Object.keys(sorted.files).length === 0 && line.includes(says) && line.includes(STORE.quote(key)) &&
          !/[\u0000-\u001f]/.test(line),
      `refused ${STORE.quote(key)} holding ${Object.prototype.toString.call(value)}: ${line}`);
}
const mixed = STORE.sort(hostile.map((h) => [h[0], h[1]]).concat(good.map((n, i) => [n, bytes(i + 1)])));
check(
    JSON.stringify(Object.keys(mixed.files).sort()) === JSON.stringify(good.slice().sort()) &&
        good.every((n, i) => mixed.files[n].length === i + 1) && mixed.aside.length === hostile.length,
    `the game's own files are kept among the refused ones: ${Object.keys(mixed.files).join(', ')}`);

// A journal a closing page left: whatever localStorage holds is checked the same way.
for (const [stored, expect] of [
         [null, 0],
         ['not json', 0],
         ['[1,2]', 0],
         ['7', 0],
         ['{"Dat.dat":"480,0,0\\r\\n","../x":"y","last.demo":5}', 1],
]) {
  context.localStorage = {getItem: () => stored};
  context.console = {warn: () => {}};
  let sorted;
  try {
    sorted = STORE.sort(STORE.takeJournal());
  } catch (e) {
    sorted = null;
  }
  check(
      sorted && Object.keys(sorted.files).length === expect &&
          (!expect || String.fromCharCode(...sorted.files['Dat.dat']) === '480,0,0\r\n'),
      `a journal holding ${JSON.stringify(stored)} gives ${expect} file(s)`);
}

// Random records: keys of the characters that matter in a path, values of every kind.
let seed = 12345;
const random = (n) => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
};
const pieces = [
  'Dat.dat', '.bad', '.', '/', '..', 'last', 'best', '.demo', 'settings.ini', '\u0000', '\n', 'é', '1', '0'
];
const values = [
  () => bytes(random(64)), () => random(1000), () => 'text', () => null, () => ({}), () => [1],
  () => new Blob(['x']), () => new Uint16Array(2), () => undefined
];
let accepted = 0, refused = 0, wrong = [];
for (let i = 0; i < 20000; i++) {
  let key = '';
  for (let n = random(4) + 1; n > 0; n--) key += pieces[random(pieces.length)];
  const value = values[random(values.length)]();
  let sorted;
  try {
    sorted = STORE.sort([[key, value]]);
  } catch (e) {
    wrong.push(`${JSON.stringify(key)} threw ${e}`);
    continue;
  }
  if (key in sorted.files) {
    accepted++;
    if (!good.includes(key) && !/^Dat\.dat\.bad\.[1-9][0-9]{0,2}$/.test(key))
      wrong.push(`${JSON.stringify(key)} loaded`);
    if (!(sorted.files[key] instanceof context.Uint8Array))
      wrong.push(`${JSON.stringify(key)} loaded a non-file`);
  } else {
    refused++;
    if (sorted.aside.length !== 1 || !sorted.aside[0].line.includes(STORE.quote(key)))
      wrong.push(`${JSON.stringify(key)} refused without its line`);
  }
}
check(
    wrong.length === 0 && accepted > 100 && refused > 100,
    `20000 random records: ${accepted} loaded, ${refused} refused, ${wrong.length} wrong ${
        wrong.slice(0, 5).join('; ')}`);

process.exit(failures ? 1 : 0);
