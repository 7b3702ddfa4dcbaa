// The picture of one map in the page: zoomed with buttons, Ctrl and the
// wheel or a pinch, panned by dragging or scrolling, and the hexagon under
// the pointer, tapped or reached with the arrow keys told in words. The
// words come from the companion's list of what each hexagon holds
// (--cells), so nothing here knows a rule of the map; it knows only where
// the picture puts its hexagons, which that list gives too.
'use strict';

function telmcksumPicture(parts) {
  const { box, details, zoomIn, zoomOut, zoomFit, zoomLevel, goToFailure, goToNext, caption } =
    parts;
  const SVG = 'http://www.w3.org/2000/svg';
  // A 254 x 1000 map's picture, some 7.4 MB, draws in a quarter second.
  const DRAWN_AT_ONCE = 8e6;
  const ZOOMS = [0.125, 0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12, 16];
  let svg = null;
  let grid = null;
  let cells = null;
  let baseWidth = 0;
  let baseHeight = 0;
  let zoom = 1;
  let selected = null;
  let marker = null;
  let failureNote = '';
  // The picture's own size, its caption cut off the top (the page tells
  // it above the frame, where it wraps), and the legend's two places.
  let fullWidth = 0;
  let fullHeight = 0;
  let captionHeight = 0;
  let legendBeside = null;
  // Letters on the hexagons smaller than this on the screen cannot be read.
  const SMALLEST_LETTERS = 8;
  let letterSize = 0;

  const byteAt = (hex, column) => parseInt(hex.substr(2 * column, 2), 16);
  const columnsOf = (hex) => hex.length / 2;
  // No hexagon there: past a row's end, or in an empty row.
  const noHexagon = (at) => at.column >= columnsOf(cells.terrain[at.row]);

  // Where a hexagon's top corner stands across the grid.
  function middleOf(row, column) {
    const { width, odd_row_shift: shift } = cells.hexagon;
    return width / 2 + width * column + (row % 2 === 1 ? shift : 0);
  }

  function hexagonPath(row, column) {
    const { width, row_step: step, height } = cells.hexagon;
    const x = middleOf(row, column);
    return `M${x} ${step * row}l${width / 2} ${height / 4}v${height / 2}l${-width / 2} `
      + `${height / 4}${-width / 2} ${-height / 4}v${-height / 2}z`;
  }

  // The hexagon at a point of the grid, or null: the rows overlap by their
  // slanted edges, so the point is tested against the two rows it may be in.
  function hexagonAt(x, y) {
    const { width, row_step: step, height } = cells.hexagon;
    const last = Math.floor(y / step);
    for (const row of [last, last - 1]) {
      if (row < 0 || row >= cells.terrain.length) continue;
      const column = Math.round((x - middleOf(row, 0)) / width);
      if (column < 0 || column >= columnsOf(cells.terrain[row])) continue;
      const across = Math.abs(x - middleOf(row, column));
      const down = y - step * row;
      const slant = (height / 4) * (across / (width / 2));
      if (across <= width / 2 && down >= slant && down <= height - slant) return { row, column };
    }
    return null;
  }

  function item(list, term, text) {
    list.append(Object.assign(document.createElement('dt'), { textContent: term }),
      Object.assign(document.createElement('dd'), { textContent: text }));
  }

  let told;
  function tell(at) {
    if (at && noHexagon(at)) at = null;
    const key = at ? `${at.row},${at.column}` : null;
    if (key === told) return;
    told = key;
    details.replaceChildren();
    if (!at) {
      details.append(Object.assign(document.createElement('p'), {
        className: 'aside',
        textContent: failureNote || 'Point at a hexagon, tap it, or focus the picture and use '
          + 'the arrow keys, to see what it holds.',
      }));
      return;
    }
    const { row, column } = at;
    const character = cells.characters[byteAt(cells.terrain[row], column)];
    const list = document.createElement('dl');
    item(list, 'Hexagon', `line ${cells.lines[row]}, column ${column + 1}`);
    let terrain = `${character.name}, ${character.terrain}`;
    if (row === cells.failing_row) terrain += ' (the failing row)';
    else if (cells.failing_row !== null && row > cells.failing_row) {
      terrain += ' (read on past the failure)';
    }
    item(list, 'Terrain', terrain);
    for (const under of cells.under) {
      if (row >= under.rows.length || column >= columnsOf(under.rows[row])) continue;
      const c = cells.characters[byteAt(under.rows[row], column)];
      const line = `line ${under.lines[row]}`;
      if (under.part === 'elevation') item(list, 'Elevation', `${c.name} (${line})`);
      else item(list, `Layer ${under.layer}`, `${c.name}, adds ${c.adds} (${line})`);
    }
    details.append(list);
  }

  // An outline over the grid: solid for the chosen hexagon, dashed for the
  // one under the pointer.
  function outline(id, at, dashed) {
    const old = svg.getElementById(id);
    if (old) old.remove();
    if (!at) return null;
    const path = document.createElementNS(SVG, 'path');
    path.setAttribute('id', id);
    path.setAttribute('d', hexagonPath(at.row, at.column));
    path.setAttribute('fill', 'none');
    path.setAttribute('stroke', '#0a58a6');
    path.setAttribute('stroke-width', '3');
    if (dashed) path.setAttribute('stroke-dasharray', '3 2');
    path.setAttribute('vector-effect', 'non-scaling-stroke');
    path.setAttribute('pointer-events', 'none');
    grid.append(path);
    return path;
  }

  function hover(at) {
    outline('hexagon-pointed', at, true);
    tell(at);
  }

  function select(at) {
    selected = at;
    outline('hexagon-pointed', null);
    marker = outline('hexagon-selected', at, false);
    tell(at);
  }

  function gridPoint(clientX, clientY) {
    const matrix = grid.getScreenCTM();
    if (!matrix) return null;
    return new DOMPoint(clientX, clientY).matrixTransform(matrix.inverse());
  }

  function pointedAt(event) {
    const point = gridPoint(event.clientX, event.clientY);
    return point && hexagonAt(point.x, point.y);
  }

  // Zoomed about a point of the box, which stays where it is.
  function setZoom(next, aboutX = box.clientWidth / 2, aboutY = box.clientHeight / 2) {
    if (!svg) return;
    next = Math.min(Math.max(next, ZOOMS[0]), ZOOMS[ZOOMS.length - 1]);
    // The frame keeps its height, so the point under the pointer stays put.
    if (!box.style.height) box.style.height = `${box.getBoundingClientRect().height}px`;
    const x = (box.scrollLeft + aboutX) / zoom;
    const y = (box.scrollTop + aboutY) / zoom;
    zoom = next;
    svg.setAttribute('width', String(baseWidth * zoom));
    svg.setAttribute('height', String(baseHeight * zoom));
    box.scrollLeft = x * zoom - aboutX;
    box.scrollTop = y * zoom - aboutY;
    zoomLevel.textContent = `${Math.round(zoom * 100)}%`;
    showLetters();
  }

  const showLetters = () => box.classList.toggle('small-letters',
    letterSize * zoom < SMALLEST_LETTERS);

  // The picture at a size of its own units, less the caption on top.
  function resize(width, height) {
    fullWidth = width;
    fullHeight = height;
    baseWidth = width;
    baseHeight = height - captionHeight;
    svg.setAttribute('viewBox', `0 ${captionHeight} ${baseWidth} ${baseHeight}`);
    svg.setAttribute('width', String(baseWidth * zoom));
    svg.setAttribute('height', String(baseHeight * zoom));
  }

  // The legend below the drawing where, beside it, the picture would be
  // wider than the frame at `atZoom`; back beside it where there is room.
  function placeLegend(atZoom) {
    const legend = svg.querySelector('#legend');
    const below = legend && legend.getAttribute('data-below-grid');
    if (!below) return;
    if (!legendBeside) {
      legendBeside = { transform: legend.getAttribute('transform'), width: fullWidth,
        height: fullHeight };
    }
    const [x, y, width, height] = below.split(' ').map(Number);
    const moved = legendBeside.width * atZoom > box.clientWidth && width < legendBeside.width;
    legend.setAttribute('transform', moved ? `translate(${x} ${y})` : legendBeside.transform);
    if (moved) resize(width, height);
    else resize(legendBeside.width, legendBeside.height);
  }

  const stepZoom = (up) => setZoom(up ? ZOOMS.find((z) => z > zoom + 1e-9) || zoom
    : [...ZOOMS].reverse().find((z) => z < zoom - 1e-9) || zoom);

  let drag = null;
  // A press on the frame's own scroll bars is theirs.
  function onScrollBar(event) {
    const frame = box.getBoundingClientRect();
    return event.clientX - frame.left - box.clientLeft >= box.clientWidth
      || event.clientY - frame.top - box.clientTop >= box.clientHeight;
  }

  box.addEventListener('pointerdown', (event) => {
    if (!cells || event.button !== 0 || onScrollBar(event)) return;
    // No text selection nor image drag while the picture is panned, and
    // the drag ends even where the button is let go outside the frame.
    if (event.pointerType === 'mouse') {
      event.preventDefault();
      box.focus({ preventScroll: true });
      box.setPointerCapture(event.pointerId);
    }
    drag = { x: event.clientX, y: event.clientY, left: box.scrollLeft, top: box.scrollTop,
      moved: false, id: event.pointerId, mouse: event.pointerType === 'mouse' };
  });
  box.addEventListener('pointermove', (event) => {
    if (!cells) return;
    if (drag && drag.mouse && (event.buttons & 1) === 0) drag = null;
    if (drag && drag.id === event.pointerId && drag.mouse) {
      const dx = event.clientX - drag.x;
      const dy = event.clientY - drag.y;
      if (drag.moved || Math.abs(dx) + Math.abs(dy) > 4) {
        drag.moved = true;
        box.scrollLeft = drag.left - dx;
        box.scrollTop = drag.top - dy;
        return;
      }
    }
    if (event.pointerType === 'mouse' && !selected) hover(pointedAt(event));
  });
  box.addEventListener('pointerup', (event) => {
    if (!cells || !drag || drag.id !== event.pointerId) return;
    if (!drag.moved) {
      const at = pointedAt(event);
      const same = at && selected && at.row === selected.row && at.column === selected.column;
      select(same ? null : at);
    }
    drag = null;
  });
  const endDrag = () => { drag = null; };
  box.addEventListener('pointercancel', endDrag);
  box.addEventListener('lostpointercapture', endDrag);
  box.addEventListener('pointerleave', () => {
    if (cells && !selected) hover(null);
  });
  box.addEventListener('wheel', (event) => {
    if (!svg || !event.ctrlKey) return;
    event.preventDefault();
    const outer = box.getBoundingClientRect();
    setZoom(zoom * Math.exp(-event.deltaY / 300), event.clientX - outer.left,
      event.clientY - outer.top);
  }, { passive: false });
  box.addEventListener('keydown', (event) => {
    if (!cells || cells.terrain.length === 0) return;
    const moves = { ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [1, 0] };
    if (event.key === '+' || event.key === '=') stepZoom(true);
    else if (event.key === '-') stepZoom(false);
    else if (event.key === 'Escape') select(null);
    else if (moves[event.key]) {
      const [down, across] = moves[event.key];
      const from = selected || { row: -1, column: -across };
      // Up and down pass over rows without hexagons (an empty failing row).
      const step = selected ? down || 0 : 1;
      let row = from.row + step;
      while (row >= 0 && row < cells.terrain.length && columnsOf(cells.terrain[row]) === 0
        && step !== 0) row += step;
      if (step === 0) row = from.row;
      if (row < 0 || row >= cells.terrain.length || columnsOf(cells.terrain[row]) === 0) {
        event.preventDefault();
        return;
      }
      const column = Math.min(Math.max(from.column + across, 0),
        columnsOf(cells.terrain[row]) - 1);
      select({ row, column });
      if (marker) marker.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    } else return;
    event.preventDefault();
  });
  zoomIn.onclick = () => stepZoom(true);
  zoomOut.onclick = () => stepZoom(false);
  zoomFit.onclick = () => setZoom(Math.min(1, box.clientWidth / baseWidth), 0, 0);

  // The failing row and the label beside it brought into the frame: zoomed
  // out as far as needed for both to fit across, but not below half size,
  // where the line numbers stop being readable, nor above 100 %; the legend
  // below the drawing where it would not fit beside it.
  const READABLE = 0.5;
  // The first failure, number 1, is outlined with the lengths beside it
  // (its group's first child: the frame of the rows past it follows); each
  // further one the companion found reading on is a group of its own.
  function failingParts(number = 1) {
    const ids = number === 1 ? ['#failure > :first-child', '#failure-reason']
      : [`#failure-${number}`];
    return svg ? ids.map((id) => svg.querySelector(id)).filter(Boolean) : [];
  }
  function fitFailure(number = 1) {
    if (!svg || box.getClientRects().length === 0) return;
    const parts = failingParts(number);
    if (parts.length === 0) {
      placeLegend(zoom);
      setZoom(zoom, 0, 0);
      return;
    }
    const span = () => {
      const rects = parts.map((part) => part.getBoundingClientRect());
      return { left: Math.min(...rects.map((r) => r.left)), right: Math.max(...rects.map((r) => r.right)),
        top: Math.min(...rects.map((r) => r.top)), bottom: Math.max(...rects.map((r) => r.bottom)) };
    };
    // From the picture's left edge, so that the line numbers show too.
    const across = (span().right - svg.getBoundingClientRect().left) / zoom;
    // A margin too: some engines measure SVG text narrower than they draw it.
    const fit = Math.max(READABLE, Math.min(1, (box.clientWidth - 48) / across));
    placeLegend(fit);
    setZoom(fit);
    const at = span();
    const frame = box.getBoundingClientRect();
    const left = svg.getBoundingClientRect().left;
    const row = parts[0].getBoundingClientRect();
    box.scrollLeft = row.right - left <= box.clientWidth ? 0 : at.left - left - 8;
    box.scrollTop += (at.top + at.bottom) / 2 - frame.top - box.clientHeight / 2;
  }
  // The numbers of the failures the picture outlines: 1, then each
  // further one.
  function outlined() {
    if (!svg) return [];
    const further = [...svg.querySelectorAll('g.further-failure')]
      .map((group) => Number(group.id.replace(/^failure-/, ''))).filter((n) => n > 1);
    return [...(failingParts().length ? [1] : []), ...further.sort((a, b) => a - b)];
  }
  // "Go to the next failing row" names the one after `number`, round to 1.
  function nextAfter(number) {
    const numbers = outlined();
    goToNext.hidden = numbers.length < 2;
    if (goToNext.hidden) return;
    const next = numbers[(numbers.indexOf(number) + 1) % numbers.length];
    goToNext.textContent = `Go to failing row ${next} of ${numbers.length}`;
    goToNext.dataset.next = String(next);
  }
  function goTo(number) {
    box.scrollIntoView({ block: 'start' });
    fitFailure(number);
    nextAfter(number);
  }
  goToFailure.onclick = () => goTo(1);
  goToNext.onclick = () => goTo(Number(goToNext.dataset.next));

  // The picture and the cells come as UTF-8 bytes, decoded when drawn.
  // `reason` is told until a hexagon is pointed at; `cellsBytes` may be
  // null (no hexagon then tells what it holds).
  function show(svgBytes, cellsBytes, reason) {
    box.replaceChildren();
    details.replaceChildren();
    svg = grid = cells = marker = selected = legendBeside = null;
    captionHeight = letterSize = 0;
    caption.replaceChildren();
    box.classList.remove('small-letters');
    told = undefined;
    box.style.height = '';
    goToFailure.hidden = goToNext.hidden = true;
    zoom = 1;
    zoomLevel.textContent = '100%';
    failureNote = reason ? `The failing row: ${reason}` : '';
    if (!svgBytes) {
      box.textContent = 'No picture: the map has no hex terrain rows to draw.';
      return;
    }
    if (svgBytes.length <= DRAWN_AT_ONCE) {
      draw(svgBytes, cellsBytes);
      return;
    }
    // Parsing the picture holds the page, some 1 s for the largest (30 MB):
    // the verdict and report come first, the picture when asked for.
    const button = Object.assign(document.createElement('button'), {
      type: 'button',
      id: 'draw-picture',
      textContent: `Draw the map (a picture of ${Math.round(svgBytes.length / 1e6)} MB: `
        + 'the page pauses while it is drawn)',
    });
    button.onclick = () => {
      box.replaceChildren();
      draw(svgBytes, cellsBytes);
      box.focus();
    };
    box.append(button);
  }

  function draw(svgBytes, cellsBytes) {
    const decode = (bytes) => new TextDecoder().decode(bytes);
    // Parsed as SVG, never as HTML: what it holds is shown, not run.
    const parsed = new DOMParser().parseFromString(decode(svgBytes), 'image/svg+xml')
      .documentElement;
    if (parsed.nodeName !== 'svg') return;
    svg = document.adoptNode(parsed);
    // Told through the details beside it, not hexagon by hexagon.
    svg.setAttribute('aria-hidden', 'true');
    const title = svg.querySelector('title');
    const named = title ? telmcksumShown(title.textContent) : 'The map';
    box.setAttribute('aria-label',
      `${named}: the arrow keys choose a hexagon, plus and minus zoom`);
    box.append(svg);
    grid = svg.querySelector('#grid');
    takeCaption(title);
    resize(Number(svg.getAttribute('width')), Number(svg.getAttribute('height')));
    const letters = svg.querySelector('#letters');
    // The grid's scale from its attribute: consolidate() would rewrite it.
    const scaled = /scale\(([\d.]+)\)/.exec(grid ? grid.getAttribute('transform') : '');
    const scale = scaled ? Number(scaled[1]) : 1;
    letterSize = letters ? Number(letters.getAttribute('font-size')) * scale : 0;
    showLetters();
    cells = cellsBytes && grid ? JSON.parse(decode(cellsBytes)) : null;
    goToFailure.hidden = failingParts().length === 0;
    nextAfter(1);
    tell(null);
  }

  // The picture's caption as the page's own text above the frame, where it
  // wraps at any width, and cut off the picture's top. Its lines that begin
  // with two blanks go on the one before; the verdict is the title's, whole.
  function takeCaption(title) {
    const group = svg.querySelector('#caption');
    const lines = group ? [...group.querySelectorAll('text')] : [];
    if (lines.length === 0) return;
    const paragraphs = [];
    for (const line of lines) {
      const words = line.textContent;
      if (words.startsWith('  ') && paragraphs.length) {
        paragraphs[paragraphs.length - 1].text += ` ${words.trim()}`;
      } else paragraphs.push({ text: words, verdict: !line.hasAttribute('fill') });
    }
    if (title && paragraphs[0].verdict) paragraphs[0].text = title.textContent;
    for (const { text, verdict } of paragraphs) {
      caption.append(Object.assign(document.createElement('p'), {
        textContent: telmcksumShown(text), className: verdict ? 'verdict-words' : '' }));
    }
    captionHeight = Number(group.getAttribute('data-bottom'));
    group.remove();
  }

  // Whether the picture outlines failure `number`, which goTo brings into
  // its frame.
  const outlines = (number) => outlined().includes(number);

  return { show, fitFailure, goTo, outlines };
}
