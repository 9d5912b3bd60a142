// velk-explain's page: draws the arcs of the network that the page lays out, and steps
// through the passes of the account embedded in it. Everything it shows in words comes from
// the page itself (the pass table's rows); the numbers come from the account.
'use strict';
(function () {
  const svg = document.getElementById('picture');
  if (!svg) {
    return; // a failure before the network was loaded: nothing to draw
  }
  const account = JSON.parse(document.getElementById('account').textContent);
  const SvgSpace = 'http://www.w3.org/2000/svg';
  // Above this many arcs, only the route's and those of the vertex in focus are drawn
  // unless the reader asks for all.
  const ManyArcs = 2500;
  // Routes up to this many steps number their steps.
  const NumberedSteps = 40;

  const boxWidth = Number(svg.dataset.boxWidth);
  const boxHeight = Number(svg.dataset.boxHeight);
  const passes = account.passes;
  const sinkNode = account.network.sink_node;
  const capacity = account.flows.map((vertex) => vertex.capacity);
  const vertices = [];
  for (let node = 0; node <= sinkNode; ++node) {
    const g = document.getElementById('v' + node);
    const title = document.createElementNS(SvgSpace, 'title');
    g.prepend(title);
    vertices.push({
      g,
      title,
      x: Number(g.dataset.x),
      y: Number(g.dataset.y),
      flow: g.querySelector('.flow'),
      mark: g.querySelector('.mark'),
      out: [],
      into: [],
    });
  }
  // The arcs the search can follow: within the network, none from a vertex to itself.
  const arcs = account.network.arcs.filter(([a, b]) => a !== b && a <= sinkNode && b <= sinkNode);
  for (const [a, b] of arcs) {
    vertices[a].out.push(b);
    vertices[b].into.push(a);
  }

  const layers = {
    arcs: document.getElementById('arcs'),
    near: document.getElementById('near-arcs'),
    route: document.getElementById('route'),
  };
  const slider = document.getElementById('slider');
  const position = document.getElementById('position');
  const stepText = document.getElementById('step');
  const rows = Array.from(document.querySelectorAll('#pass-table tbody tr'));
  const headings = Array.from(document.querySelectorAll('#pass-table thead th')).map(
    (th) => th.textContent
  );
  let current = 0;

  // The four points of the curve from a's box to b's: rightwards from the right edge to the
  // left edge, leftwards from the left edge under the boxes between, within one column out
  // to the right and back.
  function curve(a, b) {
    const from = vertices[a];
    const to = vertices[b];
    const y0 = from.y + boxHeight / 2;
    const y1 = to.y + boxHeight / 2;
    if (to.x > from.x) {
      const x0 = from.x + boxWidth;
      const x1 = to.x;
      const dx = (x1 - x0) / 2;
      return [[x0, y0], [x0 + dx, y0], [x1 - dx, y1], [x1, y1]];
    }
    if (to.x < from.x) {
      const x0 = from.x;
      const x1 = to.x + boxWidth;
      const drop = 30 + (x0 - x1) * 0.08;
      return [[x0, y0], [x0 - 40, y0 + drop], [x1 + 40, y1 + drop], [x1, y1]];
    }
    const x = from.x + boxWidth;
    const bulge = 18 + Math.abs(y1 - y0) * 0.3;
    return [[x, y0], [x + bulge, y0], [x + bulge, y1], [x, y1]];
  }

  function pathData(points) {
    const [p0, p1, p2, p3] = points.map(([x, y]) => x.toFixed(1) + ' ' + y.toFixed(1));
    return 'M' + p0 + 'C' + p1 + ' ' + p2 + ' ' + p3;
  }

  function addPath(layer, points, className, head, data) {
    const path = document.createElementNS(SvgSpace, 'path');
    path.setAttribute('d', pathData(points));
    path.setAttribute('class', className);
    if (head) {
      path.setAttribute('marker-end', 'url(#' + head + ')');
    }
    for (const [name, value] of Object.entries(data || {})) {
      path.dataset[name] = value;
    }
    layer.append(path);
    return path;
  }

  function drawAllArcs(draw) {
    layers.arcs.replaceChildren();
    if (!draw) {
      return;
    }
    const many = arcs.length > ManyArcs;
    for (const [a, b] of arcs) {
      addPath(layers.arcs, curve(a, b), many ? 'arc many' : 'arc', many ? null : 'head-arc', {
        from: a,
        to: b,
      });
    }
  }

  function showNear(node) {
    const vertex = vertices[node];
    layers.near.replaceChildren();
    for (const b of vertex.out) {
      addPath(layers.near, curve(node, b), 'near', 'head-near', { from: node, to: b });
    }
    for (const a of vertex.into) {
      addPath(layers.near, curve(a, node), 'near', 'head-near', { from: a, to: node });
    }
    const pass = passes[current];
    vertex.title.textContent =
      'node ' + node + ': capacity ' + capacity[node] + ', flow ' + pass.flows_after[node] +
      ' after pass ' + (pass.first + pass.count - 1) + '; leads to ' + vertex.out.length +
      (vertex.out.length === 1 ? ' vertex, ' : ' vertices, ') + vertex.into.length +
      (vertex.into.length === 1 ? ' leads' : ' lead') + ' to it';
  }

  function drawRoute(pass) {
    layers.route.replaceChildren();
    const route = pass.route;
    for (let i = 1; i < route.length; ++i) {
      const a = route[i - 1].node;
      const b = route[i].node;
      // A step against the arc b -> a runs that arc's curve backwards, its arrow at b.
      const points = route[i].forward ? curve(a, b) : curve(b, a).reverse();
      addPath(
        layers.route,
        points,
        route[i].forward ? 'step-along' : 'step-against',
        route[i].forward ? 'head-along' : 'head-against',
        { from: a, to: b, step: i, forward: route[i].forward }
      );
      if (route.length - 1 <= NumberedSteps) {
        const [p0, p1, p2, p3] = points;
        const x = (p0[0] + 3 * p1[0] + 3 * p2[0] + p3[0]) / 8;
        const y = (p0[1] + 3 * p1[1] + 3 * p2[1] + p3[1]) / 8;
        const label = document.createElementNS(SvgSpace, 'g');
        label.setAttribute('class', 'step-number');
        label.setAttribute('transform', 'translate(' + x.toFixed(1) + ' ' + y.toFixed(1) + ')');
        const circle = document.createElementNS(SvgSpace, 'circle');
        circle.setAttribute('r', '7');
        const text = document.createElementNS(SvgSpace, 'text');
        text.setAttribute('y', '3.5');
        text.textContent = String(i);
        label.append(circle, text);
        layers.route.append(label);
      }
    }
  }

  function showStep(pass, row) {
    const last = pass.first + pass.count - 1;
    position.textContent =
      (pass.count === 1 ? 'Pass ' + pass.first : 'Passes ' + pass.first + '\u2013' + last) +
      ' of ' + account.pass_count + ' (step ' + (row + 1) + ' of ' + passes.length + ')';
    // The row's cells but the first, which names the passes as the position does.
    const list = document.createElement('dl');
    const add = (name, nodes) => {
      const pair = document.createElement('div');
      const term = document.createElement('dt');
      term.textContent = name;
      const detail = document.createElement('dd');
      detail.append(...nodes);
      pair.append(term, detail);
      list.append(pair);
    };
    Array.from(rows[row].cells)
      .slice(1)
      .forEach((cell, i) => {
        add(headings[i + 1], Array.from(cell.childNodes, (child) => child.cloneNode(true)));
      });
    stepText.replaceChildren(list);
    document.getElementById('flows-shown').textContent =
      'the flows after pass ' + last + ' of ' + account.pass_count;
    for (const [id, disabled] of [
      ['first', row === 0],
      ['previous', row === 0],
      ['next', row === passes.length - 1],
      ['last', row === passes.length - 1],
    ]) {
      document.getElementById(id).disabled = disabled;
    }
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
      vertex.g.setAttribute(
        'aria-label',
        'node ' + node + ', capacity ' + capacity[node] + ', flow ' + flow +
          (state === 'over' ? ', over its capacity' : state === 'full' ? ', full' : '') +
          (onRoute.has(node) ? ', on the route' : '') +
          (deadEnds.has(node) ? ', a dead end' : '') +
          (pass.set_by === node ? ', set the bottleneck ' + pass.bottleneck : '')
      );
    });
    drawRoute(pass);
    showStep(pass, current);
  }

  // Controls: the buttons, the slider, the arrow keys and the pass table's rows.
  document.getElementById('stepper').hidden = false;
  document.getElementById('first').addEventListener('click', () => select(0));
  document.getElementById('previous').addEventListener('click', () => select(current - 1));
  document.getElementById('next').addEventListener('click', () => select(current + 1));
  document.getElementById('last').addEventListener('click', () => select(passes.length - 1));
  slider.addEventListener('input', () => select(Number(slider.value)));
  document.addEventListener('keydown', (event) => {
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
    const button = document.createElement('button');
    button.type = 'button';
    button.setAttribute(
      'aria-label',
      'show ' + (passes[row].count === 1 ? 'pass ' : 'passes ') + th.textContent
    );
    button.append(...Array.from(th.childNodes));
    button.addEventListener('click', () => {
      select(row);
      svg.scrollIntoView({ block: 'nearest' });
    });
    th.append(button);
  });
  vertices.forEach((vertex, node) => {
    vertex.g.addEventListener('mouseenter', () => showNear(node));
    vertex.g.addEventListener('focus', () => showNear(node));
    vertex.g.addEventListener('mouseleave', () => layers.near.replaceChildren());
    vertex.g.addEventListener('blur', () => layers.near.replaceChildren());
  });
  const allArcs = document.getElementById('all-arcs');
  allArcs.checked = arcs.length <= ManyArcs;
  allArcs.addEventListener('change', () => drawAllArcs(allArcs.checked));
  const fit = document.getElementById('fit');
  fit.addEventListener('change', () => svg.classList.toggle('fit', fit.checked));

  drawAllArcs(allArcs.checked);
  select(Number(document.body.dataset.initialStep) || 0);
  document.body.dataset.drawnAfter = performance.now().toFixed(0);
})();
