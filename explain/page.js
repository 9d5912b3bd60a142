// velk-explain's renderer: the network drawn in its groups, the stepper over the passes, the
// keys, the legend, the pass table and the final state, all made from one account.
//
// Entry point: velkPage.render(account, root, options)
//   account  the object that velk-explain --json writes (schema_version 1), parsed; its flags
//            are not read. For an account without a network or without a result (a run
//            that failed) nothing is drawn, root is left as it is and null returned: the
//            caller shows the failure.
//   root     an element of the document. Its children are replaced by three sections:
//            #network (heading, stepper, step, keys, legend, the SVG #picture and its
//            caption), #passes (the pass table #pass-table) and #final (#final-table). The
//            ids are fixed, so a document holds one rendering; rendering again into the same
//            root replaces the former rendering and ends its listeners.
//   options  { initialStep }: the row of account.passes shown first, 0 unless given.
// Returns { select(row), close() }: select shows a row of account.passes; close ends the
// listeners (the keys are heard on the whole document).
//
// Its look is page.css, which a page that calls it holds as well. The page of velk-explain
// --html embeds the account and calls this on its #view, whose static pass table and final
// state are what shows without JavaScript; the renderer's own are the same rows.
'use strict';
const velkPage = (() => {
  const SvgSpace = 'http://www.w3.org/2000/svg';
  // Above this many arcs, only the route's and those of the vertex in focus are drawn
  // unless the reader asks for all.
  const ManyArcs = 2500;
  // Routes up to this many steps number their steps.
  const NumberedSteps = 40;
  // The picture's measures, in pixels. A group of more vertices than RowsAtMost is laid
  // out in several columns side by side, in node order down each.
  const BoxWidth = 84;
  const BoxHeight = 34;
  const RowPitch = 46;
  const ColumnPitch = BoxWidth + 22;
  const GroupGap = 64;
  const EmptyGroupWidth = 48;
  const Top = 40; // the groups' headings above the boxes
  const Margin = 14;
  const RowsAtMost = 20;
  const RowsInOneColumn = 24; // a group up to this size stays one column

  const renderings = new WeakMap(); // root -> the AbortController of its listeners

  // An element: attributes by name, then children (nodes or texts).
  function html(tag, attributes, ...children) {
    return build(document.createElement(tag), attributes, children);
  }
  function svg(tag, attributes, ...children) {
    return build(document.createElementNS(SvgSpace, tag), attributes, children);
  }
  function build(element, attributes, children) {
    for (const [name, value] of Object.entries(attributes || {})) {
      if (value !== null && value !== undefined && value !== false) {
        element.setAttribute(name, value === true ? '' : String(value));
      }
    }
    element.append(...children.flat());
    return element;
  }

  // 39208 as "39,208", for numbers in sentences.
  function grouped(n) {
    return (n < 0 ? '-' : '') + String(Math.abs(n)).replace(/\B(?=(\d{3})+$)/g, ',');
  }
  function arcsText(count) {
    return grouped(count) + (count === 1 ? ' arc' : ' arcs');
  }
  // "1", "1–4": the passes of a row.
  function range(pass) {
    const last = pass.first + pass.count - 1;
    return pass.count === 1 ? String(pass.first) : pass.first + '\u2013' + last;
  }
  // Node numbers from low to high, runs joined: "1-4, 7"; "none" for no node.
  function nodeList(nodes) {
    const parts = [];
    for (let i = 0; i < nodes.length; ++i) {
      let j = i;
      while (j + 1 < nodes.length && nodes[j + 1] === nodes[j] + 1) {
        ++j;
      }
      parts.push(j === i ? String(nodes[i]) : nodes[i] + (j === i + 1 ? ', ' : '-') + nodes[j]);
      i = j;
    }
    return parts.length === 0 ? 'none' : parts.join(', ');
  }
  // "0 → 1 ← 2": steps along an arc and against one, each its own class.
  function routeNodes(route) {
    return route.flatMap((step, i) => [
      ...(i === 0
        ? []
        : [' ', step.forward ? html('span', { class: 'along' }, '\u2192') :
          html('span', { class: 'against' }, '\u2190'), ' ']),
      String(step.node),
    ]);
  }

  // The five groups by node number, each with where its column stands, and each vertex's
  // box.
  function layOut(network) {
    const firstMiddle = network.N + 1;
    const firstLast = firstMiddle + network.M;
    const sink = network.sink_node;
    const groups = [
      { name: 'source', first: 0, last: 0 },
      { name: 'first', first: 1, last: firstMiddle - 1 },
      { name: 'middle', first: firstMiddle, last: firstLast - 1 },
      { name: 'last', first: firstLast, last: sink - 1 },
      { name: 'sink', first: sink, last: sink },
    ];
    const size = (group) => Math.max(0, group.last - group.first + 1);
    const largest = Math.max(1, ...groups.map(size));
    const rows = largest <= RowsInOneColumn ? largest : RowsAtMost;
    const boxes = [];
    let x = Margin;
    for (const group of groups) {
      const columns = Math.ceil(size(group) / rows);
      group.x = x;
      group.width =
        size(group) === 0 ? EmptyGroupWidth : columns * ColumnPitch - (ColumnPitch - BoxWidth);
      const top = Top + Math.trunc(((rows - Math.min(size(group), rows)) * RowPitch) / 2);
      for (let k = 0; k < size(group); ++k) {
        boxes[group.first + k] = {
          x: x + Math.trunc(k / rows) * ColumnPitch,
          y: top + (k % rows) * RowPitch,
          group: group.name,
        };
      }
      x += group.width + GroupGap;
    }
    return {
      groups,
      boxes,
      width: x - GroupGap + Margin,
      height: Top + rows * RowPitch - (RowPitch - BoxHeight) + Margin,
    };
  }

  // The four points of the curve from box a to box b: rightwards from the right edge to the
  // left edge, leftwards from the left edge under the boxes between, within one column out
  // to the right and back.
  function curve(from, to) {
    const y0 = from.y + BoxHeight / 2;
    const y1 = to.y + BoxHeight / 2;
    if (to.x > from.x) {
      const x0 = from.x + BoxWidth;
      const x1 = to.x;
      const dx = (x1 - x0) / 2;
      return [[x0, y0], [x0 + dx, y0], [x1 - dx, y1], [x1, y1]];
    }
    if (to.x < from.x) {
      const x0 = from.x;
      const x1 = to.x + BoxWidth;
      const drop = 30 + (x0 - x1) * 0.08;
      return [[x0, y0], [x0 - 40, y0 + drop], [x1 + 40, y1 + drop], [x1, y1]];
    }
    const x = from.x + BoxWidth;
    const bulge = 18 + Math.abs(y1 - y0) * 0.3;
    return [[x, y0], [x + bulge, y0], [x + bulge, y1], [x, y1]];
  }

  function pathData(points) {
    const [p0, p1, p2, p3] = points.map(([x, y]) => x.toFixed(1) + ' ' + y.toFixed(1));
    return 'M' + p0 + 'C' + p1 + ' ' + p2 + ' ' + p3;
  }

  // A line of the drawing, and of the legend: its class and its arrow head (none for null).
  function line(points, className, head, data) {
    const path = svg('path', {
      d: pathData(points), class: className, 'marker-end': head && 'url(#' + head + ')',
    });
    for (const [name, value] of Object.entries(data || {})) {
      path.dataset[name] = value;
    }
    return path;
  }

  // A vertex's box at (0, 0): the ring that marks the bottleneck's vertex and the focus,
  // the frame, the node number, the sign of full or over-full, flow/capacity.
  function vertexBox(node, classes) {
    const parts = {
      mark: svg('text', { class: 'mark', x: BoxWidth - 6, y: 14 }),
      flow: svg('text', { class: 'flow', x: 6, y: 28 }),
    };
    parts.g = svg('g', { class: 'vertex' + (classes ? ' ' + classes : '') },
      svg('rect', {
        class: 'ring', x: -4, y: -4, width: BoxWidth + 8, height: BoxHeight + 8, rx: 7,
      }),
      svg('rect', { class: 'frame', width: BoxWidth, height: BoxHeight, rx: 5 }),
      svg('text', { class: 'name', x: 6, y: 14 }, String(node)),
      parts.mark, parts.flow);
    return parts;
  }

  // A step's number in a circle, at (x, y).
  function stepNumber(n, x, y) {
    const transform = 'translate(' + x.toFixed(1) + ' ' + y.toFixed(1) + ')';
    return svg('g', { class: 'step-number', transform },
      svg('circle', { r: 7 }), svg('text', { y: 3.5 }, String(n)));
  }

  function definitions() {
    const head = (id, size) => svg('marker', {
      id, viewBox: '0 0 10 10', refX: 10, refY: 5, markerWidth: size, markerHeight: size,
      orient: 'auto',
    }, svg('path', { d: 'M0 0L10 5L0 10z', class: id }));
    return svg('defs', {}, head('head-arc', 6), head('head-along', 4), head('head-against', 4),
      head('head-near', 5),
      svg('pattern', {
        id: 'hatch', width: 8, height: 8, patternUnits: 'userSpaceOnUse',
        patternTransform: 'rotate(45)',
      },
        svg('rect', { width: 8, height: 8, class: 'hatch-ground' }),
        svg('line', { x1: 0, y1: 0, x2: 0, y2: 8, class: 'hatch-line' })));
  }

  // Every mark the drawing uses, each drawn by the code that draws it in the picture: a
  // vertex in each of its states, each kind of line and the step's number. arcClass: the
  // class the network's arcs are drawn with.
  function legend(arcClass) {
    // A vertex at half its size; a line at its own.
    const swatch = (viewBox, ...marks) =>
      svg('svg', { width: 47, height: 22, viewBox, 'aria-hidden': 'true' }, ...marks);
    const vertex = (classes, flow, mark) => {
      const box = vertexBox(3, classes);
      box.flow.textContent = flow;
      box.mark.textContent = mark;
      return swatch('-5 -5 94 44', box.g);
    };
    const across = [[2, 11], [16, 11], [31, 11], [45, 11]];
    const stroke = (className, head, ...more) =>
      swatch('0 0 47 22', line(across, className, head), ...more);
    const entries = [
      [vertex('', '2/10', ''),
        'a vertex: its node number, and below it flow/capacity after the pass shown'],
      [vertex('on-route', '5/10', ''), 'on the route of the pass shown'],
      [vertex('idle', '2/10', ''), 'not entered by the pass shown'],
      [vertex('dead-end', '2/10', ''), 'a dead end: entered, off the route'],
      [vertex('sets-bottleneck', '5/10', ''), 'set the bottleneck'],
      [vertex('full', '10/10', '*'), '* full'],
      [vertex('over', '12/10', '!'), '! over its capacity'],
      arcClass === 'arc' ? [stroke('arc', 'head-arc'), 'an arc of the network'] :
        [stroke(arcClass, null),
          'an arc of the network, faint and without its arrow among so many'],
      [stroke('near', 'head-near'), 'an arc of the vertex under the pointer or in focus'],
      [stroke('step-along', 'head-along'), 'the route, a step along an arc'],
      [stroke('step-against', 'head-against'),
        'a step back against an arc, the arrow in the step\'s direction'],
      [stroke('step-along', 'head-along', stepNumber(3, 23.5, 11)),
        'the step\'s place on the route (routes of up to ' + NumberedSteps + ' steps)'],
    ];
    return html('ul', { class: 'legend', 'aria-label': 'legend' },
      entries.map(([marks, words]) => html('li', {}, marks, ' ' + words)));
  }

  function passTable(account) {
    const withoutRoom = account.flows.filter((f) => f.flow >= f.capacity).map((f) => f.node);
    const rows = account.passes.map((pass, row) => {
      const cells = [];
      const deadEnds = nodeList(pass.dead_ends);
      if (pass.reached_sink) {
        let bottleneck = String(pass.bottleneck);
        if (pass.set_by === null) {
          bottleneck += ': no vertex entered has a smaller capacity';
        } else {
          const onRoute = pass.route.some((step) => step.node === pass.set_by);
          bottleneck += ', set by node ' + pass.set_by + (onRoute ? '' : ', a dead end');
        }
        cells.push(html('td', { class: 'route' }, routeNodes(pass.route)),
          html('td', {}, bottleneck),
          html('td', {}, String(pass.count * pass.bottleneck) +
            (pass.count > 1 ? ' (' + pass.bottleneck + ' a pass)' : '')),
          html('td', {}, deadEnds), html('td', {}, nodeList(pass.filled)));
      } else {
        cells.push(html('td', { class: 'route' }, 'no route to the sink'), html('td', {}, '\u2013'),
          html('td', {}, '0'), html('td', {}, deadEnds),
          html('td', {}, 'none; without room: ' + nodeList(withoutRoom)));
      }
      return html('tr',
        { id: 'pass-row-' + row, 'data-first': pass.first, 'data-count': pass.count },
        html('th', { scope: 'row' }, range(pass)), cells);
    });
    return html('section', { id: 'passes', 'aria-labelledby': 'passes-heading' },
      html('h2', { id: 'passes-heading' }, 'Passes'),
      html('p', {}, 'One row for each distinct pass; a row of several passes books its amount ' +
        'once a pass. Routes by node number: \u2192 a step along an arc, \u2190 a step back ' +
        'against one.'),
      table('pass-table', ['Passes', 'Route', 'Bottleneck', 'Booked', 'Dead ends entered', 'Fills'],
        rows));
  }

  // A table: a heading cell for each column, then the rows.
  function table(id, columns, rows) {
    return html('table', { id },
      html('thead', {}, html('tr', {}, columns.map((name) => html('th', { scope: 'col' }, name)))),
      html('tbody', {}, rows));
  }

  function finalTable(account) {
    const state = (f) => (f.flow > f.capacity ? 'over' : f.flow === f.capacity ? 'full' : null);
    const words = { over: '! over its capacity', full: '* full' };
    return html('section', { id: 'final', 'aria-labelledby': 'final-heading' },
      html('h2', { id: 'final-heading' }, 'Final state'),
      table('final-table', ['Node', 'Group', 'Capacity', 'Flow', 'State'],
        account.flows.map((f) => html('tr', { class: state(f) },
          [f.node, f.group, f.capacity, f.flow].map((value) => html('td', {}, String(value))),
          html('td', {}, words[state(f)] || '')))));
  }

  // The room the picture's frame gives it: the frame's width, and the height it may grow to.
  function roomOf(frame) {
    const most = parseFloat(getComputedStyle(frame).maxHeight);
    const borders = frame.offsetHeight - frame.clientHeight;
    return { width: frame.clientWidth, height: Number.isFinite(most) ? most - borders : Infinity };
  }

  // The picture scaled down to fit the room, or at its own size. A frame that has no room
  // yet (not laid out, or in a window of no size) leaves the picture at its own size until
  // the window's next resize fits it again.
  function fitPicture(picture, layout, room, fit) {
    const hasRoom = room.width > 0 && room.height > 0;
    const scale = fit && hasRoom
      ? Math.min(1, room.width / layout.width, room.height / layout.height) : 1;
    picture.setAttribute('width', (layout.width * scale).toFixed(1));
    picture.setAttribute('height', (layout.height * scale).toFixed(1));
  }

  // The buttons, the slider, the position and the options above the picture.
  function controls(passes, arcCount) {
    const button = (id, words) => html('button', { type: 'button', id }, words);
    const parts = {
      buttons: {
        first: button('first', '\u00ab First'),
        previous: button('previous', '\u2039 Previous'),
        next: button('next', 'Next \u203a'),
        last: button('last', 'Last \u00bb'),
      },
      slider: html('input', {
        type: 'range', id: 'slider', min: 0, max: passes.length - 1, value: 0,
        'aria-label': 'step: one distinct pass, or a range of passes alike',
      }),
      position: html('output', { id: 'position', for: 'slider' }),
      allArcs: html('input', { type: 'checkbox', id: 'all-arcs' }),
      fit: html('input', { type: 'checkbox', id: 'fit' }),
    };
    const { buttons } = parts;
    parts.stepper = html('div', { id: 'stepper', class: 'controls' },
      buttons.first, buttons.previous, parts.slider, buttons.next, buttons.last, parts.position,
      html('label', { class: 'option', hidden: arcCount === 0 }, parts.allArcs,
        ' draw all ' + arcsText(arcCount)),
      html('label', { class: 'option' }, parts.fit, ' fit the picture to the window'));
    return parts;
  }

  // The picture: the groups' headings, the layers the arcs and the route are drawn in, and
  // a box for each vertex where the layout puts it.
  function drawing(layout, arcCount) {
    const layers = {
      arcs: svg('g', { id: 'arcs' }),
      near: svg('g', { id: 'near-arcs' }),
      route: svg('g', { id: 'route' }),
    };
    const vertices = layout.boxes.map((box, node) => {
      const parts = vertexBox(node, '');
      build(parts.g, {
        id: 'v' + node, 'data-node': node, 'data-x': box.x, 'data-y': box.y,
        transform: 'translate(' + box.x + ' ' + box.y + ')', tabindex: 0,
      }, []);
      parts.title = svg('title');
      parts.g.prepend(parts.title);
      return Object.assign(parts, box, { out: [], into: [] });
    });
    const nodes = (group) => (group.last < group.first ? 'none'
      : group.last === group.first ? String(group.first) : group.first + '\u2013' + group.last);
    const picture = svg('svg', {
      id: 'picture', width: layout.width, height: layout.height,
      viewBox: '0 0 ' + layout.width + ' ' + layout.height,
      'data-box-width': BoxWidth, 'data-box-height': BoxHeight,
      role: 'group', 'aria-labelledby': 'picture-title',
    },
    svg('title', { id: 'picture-title' }, 'The network in its groups, ' + vertices.length +
      ' vertices and ' + arcsText(arcCount)),
    definitions(),
    svg('g', { class: 'headings' }, layout.groups.flatMap((group) => [
      svg('text', { x: group.x, y: 16, class: 'heading' }, group.name),
      svg('text', { x: group.x, y: 30, class: 'heading-nodes' }, nodes(group)),
    ])),
    layers.arcs, layers.near, layers.route,
    svg('g', { id: 'vertices' }, vertices.map((vertex) => vertex.g)));
    return { picture, layers, vertices };
  }

  function render(account, root, options = {}) {
    if (renderings.has(root)) {
      renderings.get(root).abort();
      renderings.delete(root);
    }
    if (!account.network || account.result === null) {
      return null;
    }
    const listening = new AbortController();
    renderings.set(root, listening);
    const signal = listening.signal;
    const passes = account.passes;
    const sinkNode = account.network.sink_node;
    const capacity = account.flows.map((f) => f.capacity);
    const layout = layOut(account.network);
    // The arcs the search can follow: within the network, none from a vertex to itself.
    const arcs = account.network.arcs.filter(([a, b]) => a !== b && a <= sinkNode && b <= sinkNode);
    const many = arcs.length > ManyArcs;
    const arcClass = many ? 'arc many' : 'arc';

    const { buttons, slider, position, allArcs, fit, stepper } = controls(passes, arcs.length);
    const { picture, layers, vertices } = drawing(layout, arcs.length);
    for (const [a, b] of arcs) {
      vertices[a].out.push(b);
      vertices[b].into.push(a);
    }
    const stepText = html('div', { id: 'step', 'aria-live': 'polite' });
    const frame = html('div', { class: 'picture' }, picture);
    const flowsShown = html('span', { id: 'flows-shown' }, 'the final flows');
    const caption = html('p', { id: 'caption' }, vertices.length + ' vertices and ' +
      (arcs.length === 0 ? 'no arc' : arcsText(arcs.length)) +
      ' in five groups, node by node down each column; ', flowsShown, '.' + (arcs.length === 0
      ? ' Without an arc the source leads nowhere: no pass can reach the sink.' : ''));
    const passesSection = passTable(account);
    const rows = Array.from(passesSection.querySelectorAll('tbody tr'));
    const headings = Array.from(passesSection.querySelectorAll('thead th'), (th) => th.textContent);
    root.replaceChildren(
      html('section', { id: 'network', 'aria-labelledby': 'network-heading' },
        html('h2', { id: 'network-heading' }, 'The network, pass by pass'),
        stepper, stepText,
        html('p', { class: 'keys' }, 'Keys: \u2190 and \u2192 step, Home and End go to the ' +
          'first and the last pass; Tab reaches each vertex, whose arcs then stand out, as ' +
          'under the pointer.'),
        legend(arcClass), frame, caption),
      passesSection, finalTable(account));
    let current = 0;

    function drawAllArcs(draw) {
      const head = many ? null : 'head-arc';
      layers.arcs.replaceChildren(...(draw ? arcs : []).map(([a, b]) =>
        line(curve(vertices[a], vertices[b]), arcClass, head, { from: a, to: b })));
    }

    function showNear(node) {
      const vertex = vertices[node];
      const arc = (a, b) =>
        line(curve(vertices[a], vertices[b]), 'near', 'head-near', { from: a, to: b });
      layers.near.replaceChildren(...vertex.out.map((b) => arc(node, b)),
        ...vertex.into.map((a) => arc(a, node)));
      const pass = passes[current];
      vertex.title.textContent =
        'node ' + node + ': capacity ' + capacity[node] + ', flow ' + pass.flows_after[node] +
        ' after pass ' + (pass.first + pass.count - 1) + '; leads to ' + vertex.out.length +
        (vertex.out.length === 1 ? ' vertex, ' : ' vertices, ') + vertex.into.length +
        (vertex.into.length === 1 ? ' leads' : ' lead') + ' to it';
    }

    function drawRoute(pass) {
      const route = pass.route;
      layers.route.replaceChildren();
      for (let i = 1; i < route.length; ++i) {
        const a = route[i - 1].node;
        const b = route[i].node;
        const forward = route[i].forward;
        // A step against the arc b -> a runs that arc's curve backwards, its arrow at b.
        const points = forward ? curve(vertices[a], vertices[b])
          : curve(vertices[b], vertices[a]).reverse();
        layers.route.append(line(points, forward ? 'step-along' : 'step-against',
          forward ? 'head-along' : 'head-against', { from: a, to: b, step: i, forward }));
        if (route.length - 1 <= NumberedSteps) {
          const [p0, p1, p2, p3] = points;
          layers.route.append(stepNumber(i, (p0[0] + 3 * p1[0] + 3 * p2[0] + p3[0]) / 8,
            (p0[1] + 3 * p1[1] + 3 * p2[1] + p3[1]) / 8));
        }
      }
    }

    function showStep(pass, row) {
      const last = pass.first + pass.count - 1;
      position.textContent = (pass.count === 1 ? 'Pass ' : 'Passes ') + range(pass) + ' of ' +
        account.pass_count + ' (step ' + (row + 1) + ' of ' + passes.length + ')';
      // The row's cells but the first, which names the passes as the position does.
      stepText.replaceChildren(html('dl', {}, Array.from(rows[row].cells).slice(1).map((cell, i) =>
        html('div', {}, html('dt', {}, headings[i + 1]),
          html('dd', {}, Array.from(cell.childNodes, (child) => child.cloneNode(true)))))));
      flowsShown.textContent = 'the flows after pass ' + last + ' of ' + account.pass_count;
      buttons.first.disabled = buttons.previous.disabled = row === 0;
      buttons.next.disabled = buttons.last.disabled = row === passes.length - 1;
      rows.forEach((tr, i) => {
        tr.classList.toggle('current', i === row);
        if (i === row) {
          tr.setAttribute('aria-current', 'step');
        } else {
          tr.removeAttribute('aria-current');
        }
      });
    }

    function select(row) {
      current = Math.max(0, Math.min(passes.length - 1, row));
      const pass = passes[current];
      slider.value = String(current);
      const onRoute = new Set(pass.route.map((step) => step.node));
      const entered = new Set(pass.entered);
      const deadEnds = new Set(pass.dead_ends);
      vertices.forEach((vertex, node) => {
        const flow = pass.flows_after[node];
        const state = flow > capacity[node] ? 'over' : flow === capacity[node] ? 'full' : '';
        const classes = vertex.g.classList;
        classes.toggle('over', state === 'over');
        classes.toggle('full', state === 'full');
        classes.toggle('on-route', onRoute.has(node));
        classes.toggle('dead-end', deadEnds.has(node));
        classes.toggle('idle', !entered.has(node));
        classes.toggle('sets-bottleneck', pass.set_by === node);
        vertex.flow.textContent = flow + '/' + capacity[node];
        vertex.mark.textContent = state === 'over' ? '!' : state === 'full' ? '*' : '';
        vertex.g.setAttribute('aria-label',
          'node ' + node + ', ' + vertex.group + ', capacity ' + capacity[node] + ', flow ' + flow +
            (state === 'over' ? ', over its capacity' : state === 'full' ? ', full' : '') +
            (onRoute.has(node) ? ', on the route' : '') +
            (deadEnds.has(node) ? ', a dead end' : '') +
            (pass.set_by === node ? ', set the bottleneck ' + pass.bottleneck : ''));
      });
      drawRoute(pass);
      showStep(pass, current);
    }

    // Controls: the buttons, the slider, the arrow keys and the pass table's rows.
    const on = (target, type, listener) => target.addEventListener(type, listener, { signal });
    on(buttons.first, 'click', () => select(0));
    on(buttons.previous, 'click', () => select(current - 1));
    on(buttons.next, 'click', () => select(current + 1));
    on(buttons.last, 'click', () => select(passes.length - 1));
    on(slider, 'input', () => select(Number(slider.value)));
    on(document, 'keydown', (event) => {
      if (event.target === slider || event.altKey || event.ctrlKey || event.metaKey) {
        return; // the slider steps by itself
      }
      const to = {
        ArrowLeft: current - 1,
        ArrowRight: current + 1,
        Home: 0,
        End: passes.length - 1,
      }[event.key];
      if (to !== undefined) {
        event.preventDefault();
        select(to);
      }
    });
    rows.forEach((tr, row) => {
      const th = tr.cells[0];
      const button = html('button', {
        type: 'button',
        'aria-label': 'show ' + (passes[row].count === 1 ? 'pass ' : 'passes ') + th.textContent,
      }, ...Array.from(th.childNodes));
      on(button, 'click', () => {
        select(row);
        picture.scrollIntoView({ block: 'nearest' });
      });
      th.append(button);
    });
    vertices.forEach((vertex, node) => {
      on(vertex.g, 'mouseenter', () => showNear(node));
      on(vertex.g, 'focus', () => showNear(node));
      on(vertex.g, 'mouseleave', () => layers.near.replaceChildren());
      on(vertex.g, 'blur', () => layers.near.replaceChildren());
    });
    allArcs.checked = !many;
    on(allArcs, 'change', () => drawAllArcs(allArcs.checked));
    // A picture larger than its frame is shown whole at first, scaled down to the frame.
    const room = roomOf(frame);
    fit.checked = layout.width > room.width || layout.height > room.height;
    const refit = () => fitPicture(picture, layout, roomOf(frame), fit.checked);
    refit();
    on(fit, 'change', refit);
    on(window, 'resize', refit);

    drawAllArcs(allArcs.checked);
    select(options.initialStep || 0);
    return { select, close: () => listening.abort() };
  }

  return Object.freeze({ render });
})();
