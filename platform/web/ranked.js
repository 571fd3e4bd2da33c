// Ranked play in the page, when a board serves it (docs/board.md): the board's ticket taken
// as the page starts, the game played from its seed (the program's --ranked), the recording
// sent at the end under the player's name ([board] name in settings.ini), and the verdict
// shown. A game the board could not take is kept in the save folder
// (ranked-TICKET-EXPIRES.demo, a file of the store like the others) and offered again until
// its ticket expires. Every exchange with the board is a fetch: no frame ever waits for one.
'use strict';
window.orbilineRanked = (() => {
  const line = document.getElementById('ranked');
  const result = document.getElementById('ranked-result');
  const modeKey = 'orbiline-ranked';       // this tab plays ranked games of this mode
  const sentKey = 'orbiline-ranked-sent';  // what became of the last game, for the next start
  const ticketFile = '/ranked.ticket';
  const keptName = /^ranked-([0-9a-f]{32})-([1-9][0-9]{9})\.demo$/;

  // A watch plays no game of its own (page.js): no ticket for it.
  const watching =
      sessionStorage.getItem('orbiline-watch') || new URLSearchParams(location.search).has('watch');
  const chosen = (() => {
    const m = watching ? null : sessionStorage.getItem(modeKey);
    return m === 'normal' || m === 'endless' ? m : null;
  })();

  const element = (tag, text, attrs) => {
    const e = document.createElement(tag);
    if (text) e.textContent = text;
    Object.assign(e, attrs || {});
    return e;
  };
  const button = (text, click) => {
    const b = element('button', text, {type: 'button'});
    b.addEventListener('click', (e) => {
      e.target.blur();
      click();
    });
    return b;
  };
  const show = (target, ...parts) => {
    target.replaceChildren(...parts);
    target.hidden = !parts.length;
    if (window.Module && Module.layout) Module.layout();
  };
  const clock = (ms) => new Date(ms).toLocaleString([], {dateStyle: 'short', timeStyle: 'short'});

  // A request with a time limit; rejects on no answer.
  const request = async (path, init, ms) => {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), ms);
    try {
      return await fetch(path, Object.assign({cache: 'no-store', signal: abort.signal}, init));
    } finally {
      clearTimeout(timer);
    }
  };
  const errorCode = async (r) => {
    try {
      const body = await r.json();
      if (body && typeof body.error === 'string') return body.error;
    } catch (e) {
    }
    return 'status ' + r.status;
  };

  // The board's reason codes in the window's words (the game's own table); the runtime is
  // up whenever a line is shown.
  const inWords = (code) => {
    const at = Module.allocateUTF8(code);
    try {
      return Module.UTF8ToString(Module._orb_reason_in_words(at));
    } finally {
      Module._free(at);
    }
  };

  // The player's name, as the game reads settings.ini; '' when none.
  const playerName = () => {
    try {
      return Module.UTF8ToString(Module._orb_board_name());
    } catch (e) {
      return '';
    }
  };
  // Why the board would refuse a name ('' when it would not); the board judges again.
  const nameProblem = (name) => {
    const chars = [...name];
    if (!chars.length || chars.length > 16) return 'a name is 1 to 16 characters';
    if (!name.trim()) return 'a name is not only spaces';
    if (name !== name.trim()) return 'a name does not begin or end with a space';
    if (/[\p{Cc}\p{Cf}\p{Co}\p{Cs}\u2028\u2029\uFDD0-\uFDEF]/u.test(name) ||
        chars.some((c) => (c.codePointAt(0) & 0xfffe) === 0xfffe))
      return 'a name has no control, format or private characters';
    return '';
  };

  // ---- the ticket, asked for as the page starts ---------------------------------------
  let ticket = null;  // {ticket, seed, mode, expires (ms)} once taken
  let unranked = '';  // why this game is not ranked, when it was meant to be
  let noTicket = '';  // the board's reason for giving none, in words once the game runs
  const taken = (async () => {
    if (!chosen) return;
    let r;
    try {
      r = await request('api/tickets', {method: 'POST', body: JSON.stringify({mode: chosen})}, 5000);
    } catch (e) {
      unranked = 'The board could not be reached: this game is not ranked.';
      return;
    }
    if (r.status !== 201) {
      noTicket = await errorCode(r);
      return;
    }
    try {
      const t = await r.json();
      const expires = Date.parse(t.expires);
      if (/^[0-9a-f]{32}$/.test(t.ticket) && /^[0-9a-f]{16}$/.test(t.seed) && t.mode === chosen &&
          expires > Date.now()) {
        ticket = {ticket: t.ticket, seed: t.seed, mode: t.mode, expires};
        return;
      }
    } catch (e) {
    }
    unranked = 'The board\'s ticket could not be read: this game is not ranked.';
  })();

  // ---- sending a game, and its verdict ---------------------------------------------------
  const keptGames = () => {
    let names = [];
    try {
      names = Module.FS.readdir('/save');
    } catch (e) {
    }
    return names.filter((n) => keptName.test(n)).map((n) => {
      const m = keptName.exec(n);
      return {file: n, ticket: m[1], expires: Number(m[2]) * 1000};
    });
  };
  const drop = async (file) => {
    try {
      Module.FS.unlink('/save/' + file);
    } catch (e) {
    }
    await Module.keepSaves();
  };

  // Sends a kept game once: {id} when the board took it (it is no longer kept), else {line}.
  const send = async (file) => {
    let bytes;
    try {
      bytes = Module.FS.readFile('/save/' + file);
    } catch (e) {
      return {line: 'The kept game is gone.'};
    }
    const name = playerName();
    if (nameProblem(name))
      return {line: 'The game is kept: it needs your name on the board (Ranked play asks for it).'};
    let r;
    try {
      r = await request('api/games?name=' + encodeURIComponent(name), {method: 'POST', body: bytes}, 15000);
    } catch (e) {
      return {line: 'The board could not be reached: the game is kept and offered again.'};
    }
    if (r.status === 202) {
      try {
        const body = await r.json();
        if (Number.isSafeInteger(body.id) && body.id > 0) {
          await drop(file);
          return {id: body.id};
        }
      } catch (e) {
      }
      return {line: 'The board\'s answer could not be read: the game is kept and offered again.'};
    }
    const code = await errorCode(r);
    // A game the board will never take is not kept for it.
    if (code === 'too_large' || (code === 'bad_request' && r.status === 400)) {
      await drop(file);
      return {line: 'The board refused the game (' + inWords(code) + '): it is dropped.'};
    }
    return {
      line: 'The board refused the game for now (' + inWords(code) + '): it is kept and offered again.'
    };
  };

  const verdictLine = (g) => {
    const mode = g.mode === 'endless' ? 'endless' : 'normal';
    if (g.status === 'verified')
      return 'Your ranked game: #' + g.rank + ' on the ' + mode + ' board, score ' + g.score + '.';
    return 'Your game was not ranked: ' + inWords(g.reason) +
        (Number.isInteger(g.frame) ? ' (frame ' + g.frame + ')' : '') + '.';
  };
  // Asks for the verdict until it comes, for a minute at most.
  const awaitVerdict = async (id) => {
    show(result, element('span', 'Sent to the board as game ' + id + '; its verdict is coming…'));
    result.dataset.game = id;
    delete result.dataset.verdict;
    const end = Date.now() + 60000;
    for (let delay = 250; Date.now() < end; delay = Math.min(delay * 2, 2000)) {
      await new Promise((r) => setTimeout(r, delay));
      let g;
      try {
        const r = await request('api/games/' + id, {}, 5000);
        if (!r.ok) continue;
        g = await r.json();
      } catch (e) {
        continue;
      }
      if (g.status !== 'verified' && g.status !== 'rejected') continue;
      result.dataset.verdict = g.status;
      const parts = [element('span', verdictLine(g))];
      if (g.status === 'verified') parts.push(' ', element('a', 'Watch it', {href: '?watch=' + id}));
      show(result, ...parts);
      return;
    }
    show(result, element('span', 'Sent to the board as game ' + id + '; its verdict is not in yet.'));
  };

  // One send at a time: the offer is taken away meanwhile, and made again for what is left.
  const sendKept = async (game) => {
    show(document.getElementById('ranked-kept'));
    show(result, element('span', 'Sending the kept game to the board…'));
    const sent = await send(game.file);
    offerKept();
    if (sent.id) {
      await awaitVerdict(sent.id);
    } else {
      show(result, element('span', sent.line));
    }
  };
  // The kept games: offered while their tickets last, dropped with a line after.
  const offerKept = async () => {
    const dropped = [];
    const offered = [];
    for (const g of keptGames()) {
      if (g.expires <= Date.now()) {
        await drop(g.file);
        dropped.push(g);
      } else {
        offered.push(g);
      }
    }
    const parts = [];
    if (dropped.length)
      parts.push(element(
          'span',
          (dropped.length === 1 ? 'A kept ranked game was' : dropped.length + ' kept ranked games were') +
              ' not sent before its ticket expired: dropped. '));
    if (offered.length) {
      const g = offered[0];
      parts.push(
          element(
              'span',
              'A ranked game the board has not had yet' +
                  (offered.length > 1 ? ' (and ' + (offered.length - 1) + ' more)' : '') + ', until ' +
                  clock(g.expires) + ': '),
          button('Send it', () => sendKept(g)));
    }
    const kept = document.getElementById('ranked-kept');
    show(kept, ...parts);
    kept.dataset.kept = offered.length;
  };

  // The recording of this ranked game when it is one the board can rank: played under this
  // ticket to game over or stage clear (null otherwise).
  let ending = false;  // the game's own end is keeping and sending it
  const finished = () => {
    let bytes = null;
    try {
      bytes = Module.FS.readFile('/save/last.demo');
    } catch (e) {
      return null;
    }
    const text = new TextDecoder().decode(bytes);
    return new RegExp('^ticket ' + ticket.ticket + ' ', 'm').test(text) &&
            /^# end: (game over|stage cleared) /m.test(text) ?
        bytes :
        null;
  };
  const keptFile = () => 'ranked-' + ticket.ticket + '-' + Math.floor(ticket.expires / 1000) + '.demo';

  // ---- the line of ranked play -----------------------------------------------------------
  const play = (mode) => {
    sessionStorage.setItem(modeKey, mode);
    location.reload();
  };
  // Asked once: the name goes into settings.ini, then the ranked game starts.
  const askName = (mode) => {
    const input = element('input', '', {type: 'text', id: 'ranked-name', maxLength: 64, size: 16});
    const note = element('span', '');
    const ok = () => {
      const name = input.value;
      const problem = nameProblem(name);
      if (problem) {
        note.textContent = ' ' + problem + '.';
        return;
      }
      const at = Module.allocateUTF8(name);
      let saved = 0;
      try {
        saved = Module._orb_settings_board_name(at);
      } finally {
        Module._free(at);
      }
      if (!saved) {
        note.textContent = ' The settings do not take this name.';
        return;
      }
      Module.keepSaves().then(() => play(mode));
    };
    // Keys typed here are not the game's (library_input.js leaves the page's controls alone).
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') ok();
    });
    show(
        line, element('label', 'Your name on the board: ', {htmlFor: 'ranked-name'}), input, ' ',
        button('Play ranked', ok), note);
    input.focus();
  };
  const choose = (mode) => (nameProblem(playerName()) ? askName(mode) : play(mode));
  const offer = (text) => {
    show(
        line, element('span', text), button('Ranked normal', () => choose('normal')), ' ',
        button('Ranked endless', () => choose('endless')));
  };

  let board = false;
  return {
    // The program's arguments for a game (not a watch).
    arguments: () => (chosen ? ['--ranked', ticketFile] : []),
    // Before the program starts: the ticket, when one was asked for, waits in its file.
    beforeRun: async () => {
      await taken;
      if (ticket)
        Module.FS.writeFile(ticketFile, ticket.ticket + ' ' + ticket.seed + ' ' + ticket.mode + '\n');
    },
    // Once the program runs: the line of ranked play, what became of the last game, the
    // games kept for the board.
    started: async (watching) => {
      try {
        const r = await request('api/info', {}, 5000);
        board = r.ok && (await r.json()).board === true;
      } catch (e) {
      }
      if (!board) {
        show(
            line,
            element(
                'span',
                chosen ? 'The board could not be reached: games are not ranked.' :
                         'Unranked: no board serves this page.'));
        line.dataset.ranked = '';
      } else if (watching) {
        show(line);
      } else if (ticket) {
        show(
            line,
            element(
                'span',
                'Ranked ' + ticket.mode + ' game as ' + playerName() + ', ticket good until ' +
                    clock(ticket.expires) + ' '),
            button('Unranked', () => {
              sessionStorage.removeItem(modeKey);
              location.reload();
            }));
        line.dataset.ranked = ticket.mode;
      } else {
        const why = noTicket ?
            'The board gave no ticket (' + inWords(noTicket) + '): this game is not ranked.' :
            unranked;
        offer(why ? why + ' ' : 'Ranked play on this board: ');
        line.dataset.ranked = '';
      }
      let last = null;
      try {
        last = JSON.parse(sessionStorage.getItem(sentKey) || 'null');
      } catch (e) {
      }
      sessionStorage.removeItem(sentKey);
      if (last && Number.isSafeInteger(last.id) && board) {
        awaitVerdict(last.id);
      } else if (last && typeof last.line === 'string') {
        show(result, element('span', last.line));
      }
      offerKept();
      // A page closed at the game's last box (its scores saved, its recording complete) keeps
      // the game for the board too: offered at the next start. Run after the store's own
      // pagehide, which completes the recording.
      window.addEventListener('pagehide', () => {
        if (!ticket || ending || !Module.keepClosing) return;
        const bytes = finished();
        if (!bytes) return;
        try {
          Module.FS.writeFile('/save/' + keptFile(), bytes);
        } catch (e) {
          return;
        }
        Module.keepClosing();
      });
    },
    // The game has ended: a ranked one is kept, then sent; true when it was ranked.
    ended: async () => {
      if (!ticket) return false;
      ending = true;
      const bytes = finished();
      if (!bytes) return false;
      const file = keptFile();
      Module.FS.writeFile('/save/' + file, bytes);
      await Module.keepSaves();
      show(result, element('span', 'Sending the game to the board…'));
      sessionStorage.setItem(sentKey, JSON.stringify(await send(file)));
      return true;
    },
  };
})();
