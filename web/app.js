// The page's own part: it takes a velk.in (opened, dropped or pasted), has the worker solve
// and explain it, and shows what velk does with it: velk.out's text or the report line, the
// failure's place in the input, the textbook maximum flow and why velk's answer differs,
// then velk-explain's drawing and stepper through velkPage.render. The times from taking
// the input to the drawn network are shown with the progress.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const html = (tag, attributes, ...children) => {
    const element = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) {
      element.setAttribute(name, value);
    }
    element.append(...children);
    return element;
  };
  const grouped = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, ',');
  const megabytes = (n) => (n / 1e6).toFixed(1) + ' MB';
  const latin1 = new TextDecoder('latin1');

  const worker = new Worker(URL.createObjectURL(new Blob([$('velk-worker').textContent],
    { type: 'text/javascript' })));
  let runs = 0; // the id of the latest input; an answer for an earlier one is dropped
  let rendering = null; // velkPage.render's handle of the drawing shown
  let savedUrls = [];

  // The progress line: the stage (also body's data-stage) and its words, with a bar where
  // the share done is known; while the worker runs, a timer counts the time it has taken.
  let ticking = null;
  function progress(stage, words, done) {
    document.body.dataset.stage = stage;
    $('progress-text').textContent = words;
    const bar = $('progress-bar');
    bar.hidden = done === undefined;
    if (done === null) {
      bar.removeAttribute('value');
    } else if (done !== undefined) {
      bar.value = done;
    }
  }
  function tickWhile(stage, words, started) {
    clearInterval(ticking);
    const show = () => progress(stage, words + ' ' +
      ((performance.now() - started) / 1000).toFixed(1) + ' s', null);
    show();
    ticking = setInterval(show, 100);
  }

  // The lines around the failing number, that number marked, as velk-explain's page shows
  // them: two lines before and after, a long line cut to 60 bytes either side of it.
  function inputAround(bytes, at) {
    const Window = 60;
    const LinesAround = 2;
    const isEnd = (i) => bytes[i] === 10 || bytes[i] === 13;
    const lineStart = (i) => {
      while (i > 0 && !isEnd(i - 1)) {
        --i;
      }
      return i;
    };
    const lineEnd = (i) => {
      while (i < bytes.length && !isEnd(i)) {
        ++i;
      }
      return i;
    };
    const text = (from, to) => Array.from(bytes.subarray(from, to), (byte) =>
      byte === 9 || (byte >= 0x20 && byte < 0x7f) ? String.fromCharCode(byte) :
        html('span', { class: 'byte', title: 'the byte 0x' + byte.toString(16).toUpperCase()
          .padStart(2, '0') }, byte.toString(16).toUpperCase().padStart(2, '0')));
    let start = lineStart(Math.min(at.offset, bytes.length));
    let first = at.line;
    while (first > 1 && at.line - first < LinesAround && start > 0) {
      let end = start - 1;
      if (end > 0 && bytes[end] === 10 && bytes[end - 1] === 13) {
        --end;
      }
      start = lineStart(end);
      --first;
    }
    const shown = [];
    for (let n = first; n <= at.line + LinesAround && start <= bytes.length; ++n) {
      const end = lineEnd(start);
      let from = start;
      let to = Math.min(end, start + 2 * Window);
      shown.push(html('span', { class: 'line-number' }, String(n)));
      if (n === at.line) {
        from = at.offset > start + Window ? at.offset - Window : start;
        to = Math.min(end, at.offset + at.length + Window);
        shown.push(from > start ? '\u2026' : '', ...text(from, at.offset),
          html('mark', { id: 'failing' }, ...(at.length === 0 ?
            [html('span', { class: 'end' }, 'end of input')] :
            text(at.offset, at.offset + at.length))), ...text(at.offset + at.length, to));
      } else {
        shown.push(...text(from, to));
      }
      shown.push(to < end ? '\u2026\n' : '\n');
      if (end >= bytes.length) {
        break;
      }
      start = end + (bytes[end] === 13 && bytes[end + 1] === 10 ? 2 : 1);
      if (start >= bytes.length) {
        break;
      }
    }
    return shown;
  }

  function save(link, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    savedUrls.push(url);
    link.href = url;
  }

  // What velk does with the input, from the worker's outcome; the account's own words for
  // why the answer differs and where a run stops.
  function showAnswer(bytes, outcome, account) {
    const answer = $('answer');
    const saveOut = $('save-out');
    if (outcome.number === 0) {
      // velk.out holds the result in decimal, then CR LF.
      const out = outcome.result + '\r\n';
      const link = html('a', { id: 'save-velk-out', download: 'velk.out' }, 'velk.out');
      save(link, out, 'text/plain');
      saveOut.replaceChildren(link, ', as velk writes it.');
      answer.replaceChildren(
        html('p', { class: 'answer' }, 'velk writes ', html('strong', { id: 'result' },
          String(outcome.result)), ' to velk.out and ends with status 0.'),
        html('pre', { id: 'velk-out', class: 'input', 'aria-label': 'velk.out' },
          String(outcome.result), html('span', { class: 'byte', title: 'the line end' }, 'CR LF')),
        html('p', {}, 'The textbook maximum flow of the same network is ', html('strong',
          { id: 'textbook' }, String(account.textbook_max_flow)), '. It lets each vertex but ' +
          'the source carry its capacity and no arc limit it.'),
        html('p', { class: 'input-size' }, grouped(account.pass_count) +
          (account.pass_count === 1 ? ' pass, ' : ' passes, ') + grouped(account.numbers_read) +
          ' numbers read, ' + grouped(bytes.length) + ' bytes.'),
        ...(account.differences.length === 0 ?
          [html('p', { id: 'no-difference' }, 'velk\'s answer is the maximum flow.')] :
          [html('h3', {}, 'Why velk\'s answer differs'), html('ul', { id: 'differences' },
            ...account.differences.map((point) =>
              html('li', { 'data-code': point.code }, point.message)))]));
    } else {
      const failure = account.failure;
      const report = outcome.report.replace(/[\r\n]+$/, '');
      saveOut.replaceChildren('velk writes nothing to velk.out; an existing one keeps its ' +
        'content.');
      answer.replaceChildren(
        html('p', { class: 'answer' }, 'velk stops with error ', html('strong', { id: 'number' },
          String(outcome.number)), ': ' + failure.meaning + '.'),
        html('p', {}, ...(report === '' ? ['It prints nothing'] :
          ['It prints ', html('code', { id: 'report' }, report)]),
        ' and ends with status ' + outcome.number + '. It writes nothing to velk.out.'));
      if (failure.at) {
        const at = failure.at;
        $('failure-place').textContent = 'Number ' + at.ordinal + ' of the file, ' + at.reading +
          ': line ' + at.line + ', column ' + at.column + ', byte offset ' + at.offset + '.';
        $('failure-text').replaceChildren(...inputAround(bytes, at));
      }
    }
    $('failure').hidden = outcome.number === 0 || !account.failure.at;
    $('summary').hidden = false;
    $('saving').hidden = false;
  }

  function show(name, bytes, answer, times) {
    const account = JSON.parse(latin1.decode(answer.account));
    savedUrls.forEach((url) => URL.revokeObjectURL(url));
    savedUrls = [];
    save($('save-account'), answer.account, 'application/json');
    $('input-name').textContent = name;
    showAnswer(bytes, answer.outcome, account);
    if (rendering) {
      rendering.close();
      rendering = null;
    }
    $('view').replaceChildren();
    if (account.network && account.result !== null) {
      rendering = velkPage.render(account, $('view'), {});
    }
    // Shown once the browser has drawn it: the frame after the next.
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const drawn = performance.now() - times.taken;
      const read = times.read - times.taken;
      const solved = times.solved - times.read;
      progress('done', name + ': ' + grouped(bytes.length) + ' bytes read in ' + read.toFixed(0) +
        ' ms, solved and explained in ' + solved.toFixed(0) + ' ms, shown ' + drawn.toFixed(0) +
        ' ms after it was taken.');
      $('progress').dataset.shownAfter = drawn.toFixed(1);
    }));
  }

  // Sends the bytes to the worker and shows its answer; taken is when the input was taken.
  function solve(name, bytes, taken) {
    const id = ++runs;
    const times = { taken, read: performance.now() };
    tickWhile('starting', 'Starting velk for ' + name + '\u2026', times.read);
    worker.onmessage = ({ data }) => {
      if (data.id !== id) {
        return;
      }
      if (data.stage) {
        tickWhile(data.stage, (data.stage === 'solving' ? 'Solving ' : 'Explaining ') + name +
          ' (' + megabytes(bytes.length) + ')\u2026', times.read);
        return;
      }
      clearInterval(ticking);
      if (data.error) {
        progress('failed', 'The page could not run velk on ' + name + ': ' + data.error);
        return;
      }
      times.solved = performance.now();
      progress('drawing', 'Drawing ' + name + '\u2026', null);
      // Drawn after the progress line shows.
      requestAnimationFrame(() => setTimeout(() => show(name, bytes, data, times)));
    };
    const copy = bytes.slice().buffer; // the page keeps its own for the failure's place
    worker.postMessage({ id, bytes: copy }, [copy]);
  }

  function take(file) {
    const taken = performance.now();
    const reader = new FileReader();
    const id = ++runs;
    clearInterval(ticking);
    progress('reading', 'Reading ' + file.name + '\u2026', 0);
    reader.onprogress = (event) => {
      if (id === runs && event.lengthComputable) {
        progress('reading', 'Reading ' + file.name + ': ' + megabytes(event.loaded) + ' of ' +
          megabytes(event.total), event.loaded / Math.max(1, event.total));
      }
    };
    reader.onerror = () => progress('failed', 'The page could not read ' + file.name + '.');
    reader.onload = () => {
      if (id === runs) {
        solve(file.name, new Uint8Array(reader.result), taken);
      }
    };
    reader.readAsArrayBuffer(file);
  }

  $('file').addEventListener('change', () => {
    if ($('file').files.length > 0) {
      take($('file').files[0]);
    }
  });
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (event.dataTransfer.files.length > 0) {
      take(event.dataTransfer.files[0]);
    }
  });
  // Pasted text is the UTF-8 bytes of what the box holds, as the package takes a string.
  $('solve-text').addEventListener('click', () => {
    solve('the pasted text', new TextEncoder().encode($('text').value), performance.now());
  });
})();
