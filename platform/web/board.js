// The board beside the game, when the page is served by one (it answers /api/info on the
// page's own origin): the top 100 of each mode, the player's own entries marked, each entry
// watched in the page with one click, and a link that opens the page on that watch.
'use strict';
{
  const panel = document.getElementById('board');
  const table = document.getElementById('board-rows');
  const note = document.getElementById('board-note');
  const tabs = [...document.querySelectorAll('#board [data-mode]')];
  let mode = 'normal';

  const getJson = async (path) => {
    const r = await fetch(path, {cache: 'no-store'});
    if (!r.ok) throw new Error(path + ': ' + r.status);
    return r.json();
  };

  // The player's name on the board: [board] name in the page's settings.ini, as the game
  // reads it ('' until the program has read the save folder).
  const playerName = () => {
    try {
      // The game's own call (the program waits between frames meanwhile).
      if (window.Module && Module._orb_board_name) return Module.UTF8ToString(Module._orb_board_name());
    } catch (e) {
    }
    return '';
  };

  const cell = (row, text) => {
    const td = document.createElement('td');
    td.textContent = text;  // names are text, never markup
    row.appendChild(td);
    return td;
  };

  const show = async () => {
    for (const t of tabs) t.setAttribute('aria-pressed', String(t.dataset.mode === mode));
    let board;
    try {
      board = await getJson('api/board?mode=' + mode + '&limit=100');
    } catch (e) {
      note.textContent = 'The board could not be reached.';
      return;
    }
    const me = playerName();
    table.replaceChildren();
    for (const e of board.entries) {
      const row = document.createElement('tr');
      row.dataset.id = e.id;
      if (me && e.name === me) row.classList.add('mine');
      cell(row, e.rank);
      cell(row, e.name);
      cell(row, e.score);
      cell(row, e.frames);
      cell(row, e.date.slice(0, 10));
      const actions = cell(row, '');
      const watch = document.createElement('button');
      watch.type = 'button';
      watch.textContent = 'Watch';
      watch.addEventListener('click', () => {
        location.search = '?watch=' + e.id;
      });
      const share = document.createElement('a');
      share.href = '?watch=' + e.id;
      share.textContent = 'link';
      share.title = 'A link that opens the page on this game';
      actions.append(watch, ' ', share);
      table.appendChild(row);
    }
    note.textContent = board.entries.length ? '' : 'No ranked game yet.';
  };

  for (const t of tabs)
    t.addEventListener('click', () => {
      mode = t.dataset.mode;
      show();
    });
  document.getElementById('board-refresh').addEventListener('click', show);

  // A page without a board keeps the panel hidden and plays as ever.
  (async () => {
    try {
      const info = await getJson('api/info');
      if (info.board !== true) return;
    } catch (e) {
      return;
    }
    panel.hidden = false;
    window.Module && Module.layout && Module.layout();
    show();
    // Again once the game has read the player's name with the save folder.
    if (!(window.Module && Module.framesShown))
      document.addEventListener('orbiline-title', show, {once: true});
  })();
}
