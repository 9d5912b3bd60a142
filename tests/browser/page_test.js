// velk-explain's page in a real browser. For every example, a failure and networks of 203
// vertices: the page loads with no console error and asks for nothing beyond itself; it
// holds the account that --json writes; stepping with the keys, the slider, the buttons and
// the pass table shows each pass's route (steps back against an arc drawn into the vertex
// they enter), dead ends, bottleneck vertex and the flows after it, checked against flows
// this test books itself from the routes and against the core's final flows; a vertex's
// arcs stand out under the pointer and in keyboard focus; the groups stand as columns in
// node order, and at the first view the picture shows every group whole, without scrolling;
// the legend draws every mark the drawing uses; the summary, final state and pass table show
// without JavaScript, and the renderer's tables are those same rows; print hides the
// controls. Screenshots of every page are left in the output folder.
//
// Usage: node page_test.js VELK_EXPLAIN EXAMPLES_DIR GENERATOR OUTPUT_DIR
// Exit 77 (skipped) when no Chromium is installed.
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { check, findChromium, runInBrowser } = require('./devtools.js');

const [explain, examplesDir, generator, outDir] = process.argv.slice(2).map((arg) => path.resolve(arg));
const chromium = findChromium();
if (!chromium) {
  console.log('skipped: Chromium is not installed (Debian: chromium)');
  process.exit(77);
}
fs.mkdirSync(outDir, { recursive: true });


function same(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

// velk-explain's output for an input file, named from the examples' parent folder on (as
// a reader in the source tree names it: examples/chain/velk.in).
function explained(input, ...options) {
  const from = path.dirname(examplesDir);
  return execFileSync(explain, [...options, path.relative(from, input)],
    { cwd: from, maxBuffer: 1 << 28 }).toString('utf8');
}

// The flows after each distinct pass, booked from the routes as the search books them: the
// bottleneck added to each vertex entered along an arc, taken from each entered against one,
// once for each pass of the row; the source's never changes.
function bookedFlows(account) {
  const flow = new Array(account.network.sink_node + 1).fill(0);
  return account.passes.map((pass) => {
    if (pass.reached_sink) {
      for (const step of pass.route.slice(1)) {
        flow[step.node] += (step.forward ? 1 : -1) * pass.bottleneck * pass.count;
      }
    }
    return flow.slice();
  });
}

// The classes of the drawing's marks: every element of its arcs, the arcs that stand out,
// the route and the vertices.
const MarkClasses = `Array.from(new Set(Array.from(document.querySelectorAll(
  '#arcs *, #near-arcs *, #route *, #vertices *'), (e) => Array.from(e.classList)).flat()))`;

// What the page shows for the selected pass, read from its picture and controls.
const ShownState = `(() => {
  const vertices = Array.from(document.querySelectorAll('#vertices .vertex'));
  const nodesWith = (c) => vertices.filter((g) => g.classList.contains(c)).map((g) => Number(g.dataset.node));
  const steps = Array.from(document.querySelectorAll('#route path')).map((p) => {
    const end = p.getPointAtLength(p.getTotalLength());
    return { from: Number(p.dataset.from), to: Number(p.dataset.to), forward: p.dataset.forward === 'true',
             className: p.getAttribute('class'), head: p.getAttribute('marker-end'), end: [end.x, end.y] };
  });
  return {
    slider: Number(document.getElementById('slider').value),
    position: document.getElementById('position').textContent,
    currentRows: Array.from(document.querySelectorAll('#pass-table tr.current')).map((tr) => tr.id),
    flows: vertices.map((g) => g.querySelector('.flow').textContent),
    marks: vertices.map((g) => g.querySelector('.mark').textContent),
    over: nodesWith('over'), full: nodesWith('full'), onRoute: nodesWith('on-route'),
    deadEnds: nodesWith('dead-end'), setter: nodesWith('sets-bottleneck'),
    boxes: vertices.map((g) => [Number(g.dataset.x), Number(g.dataset.y)]),
    size: document.getElementById('picture').getAttribute('viewBox').split(' ').slice(2).map(Number),
    steps,
    caption: document.getElementById('flows-shown').textContent,
    step: document.getElementById('step').textContent,
    markClasses: ${MarkClasses},
  };
})()`;

// The page's state against pass row `row` of the account.
function checkRow(name, shown, account, flowsAfter, row, box) {
  const pass = account.passes[row];
  const last = pass.first + pass.count - 1;
  const where = name + ', step ' + (row + 1);
  check(where + ': the slider and the pass table point at it',
    shown.slider === row && same(shown.currentRows, ['pass-row-' + row]),
    JSON.stringify([shown.slider, shown.currentRows]));
  const range = pass.count === 1 ? 'Pass ' + pass.first : 'Passes ' + pass.first + '\u2013' + last;
  check(where + ': the position names its passes', shown.position.startsWith(range + ' of ' +
    account.pass_count), shown.position);
  check(where + ': the caption names the pass whose flows are shown',
    shown.caption === 'the flows after pass ' + last + ' of ' + account.pass_count, shown.caption);
  const flows = flowsAfter[row];
  const capacity = account.flows.map((f) => f.capacity);
  check(where + ': every vertex shows its flow after the pass, as booked from the routes',
    same(shown.flows, flows.map((f, node) => f + '/' + capacity[node])),
    JSON.stringify(shown.flows) + ' against ' + JSON.stringify(flows));
  check(where + ': the account\'s flows after the pass are those booked from the routes',
    same(pass.flows_after, flows), JSON.stringify(pass.flows_after));
  const over = flows.flatMap((f, node) => (f > capacity[node] ? [node] : []));
  const full = flows.flatMap((f, node) => (f === capacity[node] ? [node] : []));
  check(where + ': full and over-full vertices marked', same(shown.over, over) &&
    same(shown.full, full) && same(shown.marks, flows.map((f, node) =>
      (f > capacity[node] ? '!' : f === capacity[node] ? '*' : ''))),
    JSON.stringify([shown.over, shown.full]));
  const route = pass.route.map((step) => step.node);
  const deadEnds = pass.entered.filter((node) => node !== 0 && !route.includes(node));
  check(where + ': the dead ends it entered are marked', same(shown.deadEnds, deadEnds),
    JSON.stringify(shown.deadEnds) + ' against ' + JSON.stringify(deadEnds));
  check(where + ': the route\'s vertices are marked', same(shown.onRoute, [...route].sort((a, b) => a - b)));
  check(where + ': the vertex that set the bottleneck is marked',
    same(shown.setter, pass.set_by === null ? [] : [pass.set_by]), JSON.stringify(shown.setter));
  const steps = pass.route.slice(1).map((step, i) => ({
    from: pass.route[i].node, to: step.node, forward: step.forward,
    className: step.forward ? 'step-along' : 'step-against',
    head: step.forward ? 'url(#head-along)' : 'url(#head-against)',
  }));
  check(where + ': the route is drawn step by step, steps back against an arc apart',
    same(shown.steps.map(({ end, ...step }) => step), steps), JSON.stringify(shown.steps));
  // Each step's line ends, with its arrow, on the box of the vertex the step enters.
  const [width, height] = box;
  const offBox = shown.steps.filter(({ to, end: [x, y] }) => {
    const [bx, by] = shown.boxes[to];
    const inside = x >= bx - 0.5 && x <= bx + width + 0.5 && y >= by - 0.5 && y <= by + height + 0.5;
    const onEdge = Math.abs(x - bx) < 0.6 || Math.abs(x - bx - width) < 0.6;
    return !(inside && onEdge);
  });
  check(where + ': every step\'s arrow points into the vertex it enters', offBox.length === 0,
    JSON.stringify(offBox));
}

// The groups stand as columns from left to right, none over another, each in node order
// down a column, then at the top of the next column to the right; the picture at its own
// size is no column of 200 boxes nor a row of them.
function checkLayout(name, shown, account, box) {
  const groups = account.flows.map((f) => f.group);
  const wrong = [];
  let groupEnd = -1; // the right edge of the group before
  let groupStart = 0;
  shown.boxes.forEach(([x, y], node) => {
    if (node === 0 || groups[node] !== groups[node - 1]) {
      if (x <= groupEnd) {
        wrong.push('node ' + node + ' overlaps the group before');
      }
      groupStart = x;
    } else {
      const [px, py] = shown.boxes[node - 1];
      if (!((x === px && y > py) || (x > px && y < py)) || x < groupStart) {
        wrong.push('node ' + node + ' out of node order');
      }
    }
    groupEnd = Math.max(groupEnd, x + box[0]);
  });
  check(name + ': the groups are columns in node order', wrong.length === 0, wrong.join('; '));
  check(name + ': the picture at its own size is readable on a screen',
    shown.size[0] <= 2000 && shown.size[1] <= 1200, JSON.stringify(shown.size));
}

// At the first view, the picture's frame brought into the window as a reader scrolls the
// page to it, and the picture itself neither scrolled nor zoomed: the boxes of the source,
// the sink and every group (its vertices and its heading) lie within the part of the frame
// that shows, and within the window.
async function checkFirstView(tab, name, account) {
  const groups = account.flows.map((f) => f.group);
  const seen = await tab.value(`(() => {
    const groups = ${JSON.stringify(groups)};
    const frame = document.querySelector('.picture');
    frame.scrollIntoView({ block: 'start' });
    const f = frame.getBoundingClientRect();
    const area = [Math.max(0, f.left + frame.clientLeft), Math.max(0, f.top + frame.clientTop),
      Math.min(innerWidth, f.left + frame.clientLeft + frame.clientWidth),
      Math.min(innerHeight, f.top + frame.clientTop + frame.clientHeight)];
    const boxes = {};
    const add = (group, e) => {
      const r = e.getBoundingClientRect();
      const b = boxes[group] || [Infinity, Infinity, -Infinity, -Infinity];
      boxes[group] = [Math.min(b[0], r.left), Math.min(b[1], r.top), Math.max(b[2], r.right),
        Math.max(b[3], r.bottom)];
    };
    for (const heading of document.querySelectorAll('#picture .heading')) {
      add(heading.textContent, heading);
      add(heading.textContent, heading.nextElementSibling);
    }
    document.querySelectorAll('#vertices .vertex').forEach((g) => add(groups[Number(g.dataset.node)], g));
    const scrolled = [frame.scrollLeft, frame.scrollTop];
    window.scrollTo(0, 0);
    return { area, boxes, scrolled };
  })()`);
  const [left, top, right, bottom] = seen.area;
  const outside = ['source', 'first', 'middle', 'last', 'sink'].filter((group) => {
    const [l, t, r, b] = seen.boxes[group] || [];
    return !(l >= left - 0.5 && t >= top - 0.5 && r <= right + 0.5 && b <= bottom + 0.5);
  });
  check(name + ': at the first view every group shows whole, the sink too',
    outside.length === 0 && same(seen.scrolled, [0, 0]),
    outside.join(', ') + ' outside ' + JSON.stringify(seen));
}

// The legend draws each mark class that the drawing used, with words beside it.
async function checkLegend(tab, name, used) {
  const legend = await tab.value(`({
    classes: Array.from(document.querySelectorAll('.legend *'), (e) => Array.from(e.classList)).flat(),
    words: Array.from(document.querySelectorAll('.legend li'), (li) => li.textContent.trim()),
  })`);
  const missing = [...used].filter((c) => !legend.classes.includes(c));
  check(name + ': the legend names every mark the drawing uses',
    missing.length === 0 && legend.words.every((words) => words.length > 0),
    'not in the legend: ' + missing.join(', ') + '; ' + JSON.stringify(legend.words));
}

async function checkSolvedPage(tab, name, htmlFile, account, options = {}) {
  const loadTime = await tab.open('file://' + htmlFile);
  const drawnAfter = Number(await tab.value('document.body.dataset.drawnAfter'));
  check(name + ': the script ran to its end', drawnAfter >= 0, String(drawnAfter));
  check(name + ': the page asks for nothing beyond itself',
    tab.requests.every((url) => url === 'file://' + htmlFile), JSON.stringify(tab.requests));
  const embedded = await tab.value('JSON.parse(document.getElementById("account").textContent)');
  const { flags, ...withoutFlags } = account;
  check(name + ': the page holds the account that --json writes, less its flags',
    same(embedded, withoutFlags) && flags !== undefined && embedded.flags === undefined);
  const box = await tab.value('[Number(document.getElementById("picture").dataset.boxWidth), ' +
    'Number(document.getElementById("picture").dataset.boxHeight)]');
  const flowsAfter = bookedFlows(account);
  check(name + ': the flows booked from the routes end as the core\'s',
    same(flowsAfter[flowsAfter.length - 1], account.flows.map((f) => f.flow)));
  await checkFirstView(tab, name, account);
  const used = new Set(); // the mark classes the drawing has used so far
  const look = async () => {
    const shown = await tab.value(ShownState);
    shown.markClasses.forEach((c) => used.add(c));
    return shown;
  };
  const rows = account.passes.length;
  const initial = options.initial || 0;
  const first = await look();
  checkLayout(name, first, account, box);
  checkRow(name, first, account, flowsAfter, initial, box);
  if (options.screenshot) {
    await tab.screenshot(path.join(outDir, name + '.png'), '#caption');
  }
  if (!options.everyStep) {
    await checkLegend(tab, name, used);
    return { loadTime, drawnAfter, used };
  }
  // Stepping with the keys, from the first pass to the last and back.
  await tab.press('Home');
  for (let row = 0; row < rows; ++row) {
    if (row > 0) {
      await tab.press('ArrowRight');
    }
    checkRow(name, await look(), account, flowsAfter, row, box);
  }
  await tab.press('ArrowRight'); // past the last: stays
  check(name + ': the right arrow stops at the last pass',
    (await look()).slider === rows - 1);
  await tab.press('Home');
  check(name + ': Home goes to the first pass', (await look()).slider === 0);
  await tab.press('ArrowLeft');
  check(name + ': the left arrow stops at the first pass', (await look()).slider === 0);
  await tab.press('End');
  checkRow(name + ' (End)', await look(), account, flowsAfter, rows - 1, box);
  if (rows > 1) {
    await tab.press('ArrowLeft');
    checkRow(name + ' (left arrow)', await look(), account, flowsAfter, rows - 2, box);
    // The slider with the focus steps by itself, one step a key.
    await tab.value('document.getElementById("slider").focus()');
    await tab.press('Home');
    checkRow(name + ' (slider, Home)', await look(), account, flowsAfter, 0, box);
    await tab.press('ArrowRight');
    checkRow(name + ' (slider, right arrow)', await look(), account, flowsAfter, 1, box);
    // The buttons and the pass table's rows, clicked.
    await tab.click('#previous');
    checkRow(name + ' (Previous)', await look(), account, flowsAfter, 0, box);
    await tab.click('#next');
    checkRow(name + ' (Next)', await look(), account, flowsAfter, 1, box);
    await tab.click('#last');
    checkRow(name + ' (Last)', await look(), account, flowsAfter, rows - 1, box);
    await tab.click('#first');
    checkRow(name + ' (First)', await look(), account, flowsAfter, 0, box);
    await tab.click('#pass-row-' + (rows - 1) + ' th button');
    checkRow(name + ' (pass table)', await look(), account, flowsAfter, rows - 1, box);
    check(name + ': the buttons past the ends are off', same(await tab.value(
      '["first","previous","next","last"].map((id) => document.getElementById(id).disabled)'),
    [false, false, true, true]));
  }
  // A vertex's arcs stand out in keyboard focus (Tab from the last control) and under the
  // pointer: those of the network that lead to or from it.
  const sink = account.network.sink_node;
  const near = (node) => account.network.arcs.filter(([a, b]) => a !== b && a <= sink && b <= sink &&
    (a === node || b === node)).map(([a, b]) => a + '>' + b).sort();
  const shownNear = 'Array.from(document.querySelectorAll("#near-arcs path")).map((p) => ' +
    'p.dataset.from + ">" + p.dataset.to).sort()';
  await tab.value('document.getElementById("fit").focus()');
  await tab.press('Tab');
  check(name + ': Tab reaches the first vertex', await tab.value('document.activeElement.id') === 'v0');
  check(name + ': the focused vertex\'s arcs stand out', same(await tab.value(shownNear), near(0)),
    JSON.stringify(await tab.value(shownNear)));
  await tab.press('Tab');
  check(name + ': Tab goes on to the next vertex', await tab.value('document.activeElement.id') ===
    (sink >= 1 ? 'v1' : 'v0') || sink < 1);
  await tab.value('document.activeElement.blur()');
  await tab.hover('#v' + sink);
  check(name + ': the arcs of the vertex under the pointer stand out',
    same(await tab.value(shownNear), near(sink)), JSON.stringify(await tab.value(shownNear)));
  (await tab.value(MarkClasses)).forEach((c) => used.add(c));
  await tab.hover('h1');
  check(name + ': they go when the pointer leaves', same(await tab.value(shownNear), []));
  await checkLegend(tab, name, used);
  return { loadTime, drawnAfter, used };
}

// The pass table's and the final state's sections, cell by cell, as markup: the same for
// the page's own rows and those the renderer makes (the button in a row's heading, the
// current row's mark left out).
const Tables = `['passes', 'final'].map((id) => {
  const section = document.getElementById(id);
  return [section.querySelector('h2').textContent, Array.from(section.querySelectorAll('p'), (p) => p.innerHTML),
    Array.from(section.querySelector('table').rows, (tr) => [tr.id, tr.className.replace(/\\bcurrent\\b/, '').trim(),
      tr.dataset.first, tr.dataset.count, Array.from(tr.cells, (cell) => [cell.tagName, cell.getAttribute('scope'),
        cell.className, (cell.querySelector(':scope > button') || cell).innerHTML])])];
})`;

// What shows with JavaScript off, and in print.
async function checkWithoutScriptAndInPrint(tab, name, htmlFile, account) {
  await tab.send('Emulation.setScriptExecutionDisabled', { value: true });
  await tab.open('file://' + htmlFile);
  const shown = await tab.value(`({
    summary: document.getElementById('summary').innerText,
    network: document.getElementById('network').innerText,
    drawn: ['stepper', 'picture'].map((id) => document.getElementById(id) !== null),
    passRows: document.querySelectorAll('#pass-table tbody tr').length,
    finalFlows: Array.from(document.querySelectorAll('#final-table tbody tr'),
      (tr) => Number(tr.cells[3].textContent)),
    visible: ['summary', 'passes', 'final'].every((id) =>
      document.getElementById(id).getBoundingClientRect().height > 0),
    tables: ${Tables},
  })`);
  await tab.send('Emulation.setScriptExecutionDisabled', { value: false });
  check(name + ' without JavaScript: the summary names the result',
    shown.summary.includes('velk writes ' + account.result + ' to velk.out'), shown.summary);
  check(name + ' without JavaScript: the summary, passes and final state show, and that the ' +
    'picture needs the script', shown.visible && same(shown.drawn, [false, false]) &&
    shown.network.includes('The picture and the stepper need JavaScript'), JSON.stringify(shown));
  check(name + ' without JavaScript: one pass row each', shown.passRows === account.passes.length);
  check(name + ' without JavaScript: the final flows', same(shown.finalFlows,
    account.flows.map((f) => f.flow)), JSON.stringify(shown.finalFlows));

  await tab.open('file://' + htmlFile);
  const rendered = await tab.value(Tables);
  check(name + ': the renderer\'s pass table and final state are the page\'s own rows',
    same(rendered, shown.tables), JSON.stringify(rendered).slice(0, 2000) + '\n    against ' +
    JSON.stringify(shown.tables).slice(0, 2000));

  await tab.send('Emulation.setEmulatedMedia', { media: 'print' });
  const printed = await tab.value(`({
    controls: getComputedStyle(document.getElementById('stepper')).display,
    picture: document.getElementById('picture').getBoundingClientRect().height,
  })`);
  await tab.send('Emulation.setEmulatedMedia', { media: '' });
  check(name + ' in print: no controls, the picture', printed.controls === 'none' &&
    printed.picture > 0, JSON.stringify(printed));
  const { data } = await tab.send('Page.printToPDF', { printBackground: true });
  fs.writeFileSync(path.join(outDir, name + '.pdf'), Buffer.from(data, 'base64'));
  check(name + ' prints', data.length > 1000);
}

runInBrowser(chromium, 'velk-page-test-', outDir, async (browser) => {
  const tab = await browser.newTab();
  await tab.send('Emulation.setDeviceMetricsOverride',
    { width: 1280, height: 1000, deviceScaleFactor: 1, mobile: false });

  for (const example of fs.readdirSync(examplesDir).sort()) {
    const input = path.join(examplesDir, example, 'velk.in');
    const htmlFile = path.join(outDir, example + '.html');
    fs.writeFileSync(htmlFile, explained(input, '--html'));
    const account = JSON.parse(explained(input, '--json'));
    await checkSolvedPage(tab, example, htmlFile, account, { everyStep: true, screenshot: true });
    check(example + ': no console error', tab.errors.length === 0, tab.errors.join('\n    '));
    await checkWithoutScriptAndInPrint(tab, example, htmlFile, account);
  }

  // Opened at a pass asked for: backward-step's pass 2, its second step.
  {
    const input = path.join(examplesDir, 'backward-step', 'velk.in');
    const htmlFile = path.join(outDir, 'backward-step-pass-2.html');
    fs.writeFileSync(htmlFile, explained(input, '--html', '--pass', '2'));
    await checkSolvedPage(tab, 'backward-step --pass 2', htmlFile,
      JSON.parse(explained(input, '--json')), { initial: 1 });
  }

  // A failure: the page shows the input around the failing number, marked.
  {
    const input = path.join(outDir, 'invalid-number.in');
    fs.writeFileSync(input, '1 1 1\n5\n1 2\n1 3.0\n2 3\n');
    const htmlFile = path.join(outDir, 'invalid-number.html');
    fs.writeFileSync(htmlFile, explained(input, '--html'));
    await tab.open('file://' + htmlFile);
    const marked = await tab.value(`({
      mark: document.getElementById('failing').textContent,
      line: document.getElementById('failing').previousSibling.previousSibling.textContent,
      summary: document.getElementById('summary').innerText,
      picture: document.getElementById('picture') === null })`);
    check('invalid number: the failing number is marked on its line',
      marked.mark === '3.0' && marked.line === '4', JSON.stringify(marked));
    check('invalid number: the summary names the error', marked.summary.includes('error 106'));
    check('invalid number: no picture without a network', marked.picture);
    check('invalid number: no console error', tab.errors.length === 0, tab.errors.join('\n    '));
    await tab.screenshot(path.join(outDir, 'invalid-number.png'));
  }

  // Networks of 203 vertices: drawn, stepped through, their draw times measured.
  for (const shape of ['clique-of-dead-ends', 'dense-layers']) {
    const input = path.join(outDir, shape + '.in');
    fs.writeFileSync(input, execFileSync(generator, [shape], { maxBuffer: 1 << 28 }));
    const htmlFile = path.join(outDir, shape + '.html');
    fs.writeFileSync(htmlFile, explained(input, '--html'));
    const account = JSON.parse(explained(input, '--json'));
    const vertices = account.network.sink_node + 1;
    const { loadTime, drawnAfter, used } = await checkSolvedPage(tab, shape, htmlFile, account,
      { everyStep: shape === 'dense-layers', screenshot: true });
    check(shape + ': every vertex drawn', await tab.value(
      'document.querySelectorAll("#vertices .vertex").length') === vertices);
    const widths = '(() => { const p = document.getElementById("picture"); ' +
      'return [p.getBoundingClientRect().width, p.parentElement.clientWidth]; })()';
    const [fitted, room] = await tab.value(widths);
    await tab.click('#fit');
    const [wide, roomAfter] = await tab.value(widths);
    await tab.click('#fit');
    const [refitted, roomAgain] = await tab.value(widths);
    check(shape + ': fitted to the window at first, wider than it at its own size, fitted again',
      fitted <= room + 1 && wide > roomAfter && refitted <= roomAgain + 1,
      JSON.stringify([fitted, room, wide, roomAfter, refitted, roomAgain]));
    const arcs = account.network.arcs.filter(([a, b]) => a !== b && a < vertices && b < vertices);
    const drawAll = await tab.value(`(async () => {
      const box = document.getElementById('all-arcs');
      const start = performance.now();
      if (!box.checked) { box.click(); }
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return { ms: performance.now() - start, drawn: document.querySelectorAll('#arcs path').length };
    })()`);
    check(shape + ': all arcs drawn when asked for', drawAll.drawn === arcs.length,
      drawAll.drawn + ' of ' + arcs.length);
    (await tab.value(MarkClasses)).forEach((c) => used.add(c));
    await checkLegend(tab, shape + ', all arcs drawn', used);
    check(shape + ': no console error', tab.errors.length === 0, tab.errors.join('\n    '));
    await tab.screenshot(path.join(outDir, shape + '-all-arcs.png'), '#caption');
    console.log('# ' + shape + ': ' + vertices + ' vertices, ' + arcs.length + ' arcs, ' +
      fs.statSync(htmlFile).size + ' bytes: loaded in ' + loadTime + ' ms, drawn ' +
      drawnAfter + ' ms after the navigation began; all arcs drawn in ' +
      drawAll.ms.toFixed(0) + ' ms');
  }

  // Groups of 24, each one column taller than the frame, and 203 vertices in groups whose
  // arcs are only those velk adds: shown whole at the first view, laid out in columns.
  for (const [shape, text] of [['tall-groups', '24 24 24'], ['groups-only', '67 67 67']]) {
    const input = path.join(outDir, shape + '.in');
    fs.writeFileSync(input, text);
    const htmlFile = path.join(outDir, shape + '.html');
    fs.writeFileSync(htmlFile, explained(input, '--html'));
    await checkSolvedPage(tab, shape, htmlFile, JSON.parse(explained(input, '--json')),
      { screenshot: true });
    check(shape + ': no console error', tab.errors.length === 0, tab.errors.join('\n    '));
  }
});
