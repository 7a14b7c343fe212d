// The coverage map: cells (drawn on one canvas, tens of thousands at once),
// the track as coloured polylines and the current position. The colours,
// limits and texts come from the program; the page only draws them.
(function () {
  'use strict';
  const config = JSON.parse(document.getElementById('config').textContent);
  const inlined = JSON.parse(document.getElementById('data').textContent);
  const T = config.texts;
  const $ = (id) => document.getElementById(id);
  const drawn = $('drawn');

  const map = L.map('map', { zoomAnimation: false, preferCanvas: true, worldCopyJump: true });
  map.setView([47.0, 8.0], 8);
  if (config.tiles) {
    L.tileLayer(config.tiles, { maxZoom: 19, attribution: T.attribution }).addTo(map);
  } else {
    // No base map: a plain grid that shows scale and movement.
    const Grid = L.GridLayer.extend({
      createTile: function () {
        const tile = document.createElement('div');
        tile.className = 'vardel-grid';
        return tile;
      }
    });
    new Grid({ maxZoom: 19 }).addTo(map);
  }

  // The cells are web-map tiles of the answer's zoom: a cell's place on the
  // screen is its tile's, as Leaflet places its own tiles (256 pixels).
  let cells = [];
  let answerZoom = 17;
  let byTile = new Map();

  function tileKey(x, y) {
    return x + '/' + y;
  }

  // All cells on one canvas, redrawn after every move; cells of one colour
  // and opacity are filled as one path.
  const CellLayer = L.Layer.extend({
    groups: [],
    onAdd: function (m) {
      this.canvas = L.DomUtil.create('canvas', 'vardel-cells');
      m.getPanes().overlayPane.appendChild(this.canvas);
      m.on('moveend resize', this.draw, this);
      this.draw();
    },
    onRemove: function (m) {
      L.DomUtil.remove(this.canvas);
      m.off('moveend resize', this.draw, this);
    },
    setCells: function (list) {
      const groups = new Map();
      for (const cell of list) {
        const key = cell.c + ' ' + cell.o;
        if (!groups.has(key)) groups.set(key, { c: cell.c, o: cell.o, cells: [] });
        groups.get(key).cells.push(cell);
      }
      this.groups = Array.from(groups.values());
      this.draw();
    },
    draw: function () {
      if (!this.canvas) return;
      const size = map.getSize();
      const ratio = window.devicePixelRatio || 1;
      const canvas = this.canvas;
      L.DomUtil.setPosition(canvas, map.containerPointToLayerPoint([0, 0]));
      canvas.width = Math.round(size.x * ratio);
      canvas.height = Math.round(size.y * ratio);
      canvas.style.width = size.x + 'px';
      canvas.style.height = size.y + 'px';
      const g = canvas.getContext('2d');
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
      const side = 256 * Math.pow(2, map.getZoom() - answerZoom);
      const shown = Math.max(side, 1);
      const origin = map.getPixelBounds().min;
      for (const group of this.groups) {
        g.globalAlpha = group.o;
        g.fillStyle = group.c;
        g.beginPath();
        for (const cell of group.cells) {
          const x = cell.x * side - origin.x;
          const y = cell.y * side - origin.y;
          if (x + shown < 0 || y + shown < 0 || x > size.x || y > size.y) continue;
          g.rect(x, y, shown, shown);
        }
        g.fill();
      }
    }
  });
  const cellLayer = new CellLayer().addTo(map);
  const renderer = L.canvas();
  const trackLayer = L.layerGroup().addTo(map);
  let position = null;
  let fitted = false;

  function count(list, key) {
    const counts = {};
    for (const item of list) counts[item[key]] = (counts[item[key]] || 0) + 1;
    return JSON.stringify(counts);
  }

  function minCount() {
    return Math.max(1, parseInt($('min').value, 10) || 1);
  }

  function showCells(answer) {
    answerZoom = answer.zoom;
    cells = (answer.cells || []).filter((c) => c.n + c.ns >= minCount());
    byTile = new Map();
    for (const c of cells) byTile.set(tileKey(c.x, c.y), c);
    cellLayer.setCells(cells);
    const notes = [];
    if (answer.error) notes.push(T.failed.replace('%1', answer.error));
    else if (!cells.length) notes.push(T.empty);
    if (answer.zoom < 17) notes.push(T.zoom.replace('%1', answer.zoom));
    $('note').textContent = notes.join('\n');
    drawn.dataset.cells = cells.length;
    drawn.dataset.nosignal = cells.filter((c) => c.c === config.no_signal_colour).length;
    drawn.dataset.cellColours = count(cells, 'c');
    drawn.dataset.zoom = answer.zoom;
  }

  function showTrack(track) {
    trackLayer.clearLayers();
    const segments = track.segments || [];
    for (const s of segments)
      L.polyline(s.p, { color: s.c, weight: 4, opacity: 0.9, renderer: renderer, interactive: false }).addTo(trackLayer);
    drawn.dataset.segments = segments.length;
    drawn.dataset.trackColours = count(segments, 'c');
  }

  // Once, to the first data: the cells' tiles and the track.
  function fit(answer, track) {
    if (fitted) return;
    let bounds = null;
    const list = answer.cells || [];
    if (list.length) {
      let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
      for (const c of list) {
        x0 = Math.min(x0, c.x); y0 = Math.min(y0, c.y);
        x1 = Math.max(x1, c.x); y1 = Math.max(y1, c.y);
      }
      bounds = L.latLngBounds(map.unproject([x0 * 256, y0 * 256], answer.zoom),
                              map.unproject([(x1 + 1) * 256, (y1 + 1) * 256], answer.zoom));
    }
    for (const s of track.segments || []) {
      const b = L.latLngBounds(s.p);
      bounds = bounds ? bounds.extend(b) : b;
    }
    if (bounds) {
      fitted = true;
      // Room on the right for the panel.
      map.fitBounds(bounds, { paddingTopLeft: [20, 20], paddingBottomRight: [290, 20], maxZoom: 16, animate: false });
    }
  }

  function ready() {
    drawn.dataset.ms = Math.round(performance.now());
    drawn.dataset.ready = '1';
  }

  function time(ms) {
    return new Date(ms).toLocaleString(config.language);
  }

  // Hover: the cell under the pointer and its figures.
  map.on('mousemove', function (e) {
    const p = map.project(e.latlng, answerZoom);
    const cell = byTile.get(tileKey(Math.floor(p.x / 256), Math.floor(p.y / 256)));
    if (!cell) {
      $('info').textContent = T.hover;
      return;
    }
    const lines = [];
    if (cell.n > 0) {
      lines.push(T.median + ': ' + cell.med + ' dBm');
      lines.push(T.min_max + ': ' + cell.min + ' … ' + cell.max + ' dBm');
      lines.push(T.quartiles + ': ' + cell.q1 + ' / ' + cell.q3 + ' dBm');
    }
    lines.push(T.count + ': ' + cell.n);
    if (cell.ns) lines.push(T.no_signal_count + ': ' + cell.ns);
    lines.push(T.modes + ': ' + cell.modes.filter((m) => m).join(', '));
    lines.push(T.first + ': ' + time(cell.first));
    lines.push(T.last + ': ' + time(cell.last));
    $('info').textContent = lines.join('\n');
  });

  function legend() {
    const box = $('legend');
    const title = document.createElement('div');
    title.className = 'title';
    title.textContent = T.legend;
    box.appendChild(title);
    const row = (colour, text, border) => {
      const r = document.createElement('div');
      r.className = 'row';
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.background = colour;
      if (border) swatch.style.borderStyle = 'dashed';
      r.appendChild(swatch);
      r.appendChild(document.createTextNode(text));
      box.appendChild(r);
    };
    for (const b of config.bands.slice().reverse())
      row(b.colour, T.band.replace('%1', b.band).replace('%2', b.low).replace('%3', b.high));
    row(config.no_signal_colour, T.no_signal);
    row('transparent', T.not_driven, true);
  }

  function fillControls() {
    $('span-label').textContent = T.span;
    $('from-label').textContent = T.from;
    $('to-label').textContent = T.to;
    $('router-label').textContent = T.router;
    $('mode-label').textContent = T.mode;
    $('min-label').textContent = T.min_count;
    $('info').textContent = T.hover;
    const add = (select, value, text, selected) => {
      const o = document.createElement('option');
      o.value = value;
      o.textContent = text;
      o.selected = !!selected;
      select.appendChild(o);
    };
    const span = config.to_ms - config.from_ms;
    let chosen = false;
    for (const s of config.spans) {
      // A span up to now is one of the choices; any other range is free.
      const match = !chosen && Math.abs(s.ms - span) < 60000 && Math.abs(Date.now() - config.to_ms) < 60000;
      chosen = chosen || match;
      add($('span'), s.ms, s.label, match);
    }
    add($('span'), 'free', T.free, !chosen);
    for (const r of config.routers) add($('routers'), r, r, config.selected.includes(r));
    add($('mode'), '', T.all_modes, true);
    for (const m of config.modes) add($('mode'), m, m);
    const local = (ms) => {
      const d = new Date(ms - new Date(ms).getTimezoneOffset() * 60000);
      return d.toISOString().slice(0, 16);
    };
    $('from').value = local(config.from_ms);
    $('to').value = local(config.to_ms);
    $('range-row').hidden = chosen;
    if (!config.live) {
      // An exported page holds the data of its range only.
      for (const id of ['span', 'from', 'to', 'routers', 'mode']) $(id).disabled = true;
    }
  }

  // The live page asks the program; relative addresses keep the token.
  function range() {
    const span = $('span').value;
    if (span === 'free') {
      return { from: new Date($('from').value).getTime(), to: new Date($('to').value).getTime() };
    }
    const now = Date.now();
    return { from: now - Number(span), to: now };
  }

  function query(extra) {
    const r = range();
    const params = new URLSearchParams({ from: r.from, to: r.to });
    const routers = Array.from($('routers').selectedOptions).map((o) => o.value);
    if (routers.length) params.set('routers', routers.join(','));
    for (const k in extra) params.set(k, extra[k]);
    return params;
  }

  // A token given as ?token= goes with every request of the page.
  const pageToken = new URLSearchParams(window.location.search).get('token');
  function get(path, params) {
    if (pageToken) params.set('token', pageToken);
    return fetch(path + '?' + params.toString()).then((r) => r.json());
  }

  let serial = 0;
  function load() {
    const mine = ++serial;
    const params = query({ mode: $('mode').value, min: minCount() });
    if (fitted) {
      const b = map.getBounds();
      params.set('bbox', [b.getNorth(), b.getWest(), b.getSouth(), b.getEast()].join(','));
      params.set('zoom', Math.min(17, map.getZoom() + 5));
    }
    const trackParams = query({});
    Promise.all([get('api/cells', params), get('api/track', trackParams)]).then(function (both) {
      if (mine !== serial) return;
      fit(both[0], both[1]);
      showCells(both[0]);
      showTrack(both[1]);
      ready();
    }).catch(function (e) {
      $('note').textContent = T.failed.replace('%1', e);
    });
  }

  function now() {
    get('api/now', new URLSearchParams()).then(function (n) {
      if (n.lat === undefined) return;
      if (!position) {
        position = L.circleMarker([n.lat, n.lon], { radius: 8, weight: 2, color: '#000', fillOpacity: 1, renderer: renderer }).addTo(map);
        position.bindTooltip(T.position);
      }
      position.setLatLng([n.lat, n.lon]);
      position.setStyle({ fillColor: n.c });
      drawn.dataset.position = n.lat + ',' + n.lon;
    }).catch(function () {});
  }

  // The fleet: every router's latest position as a marker in its band's
  // colour (grey when its data is old) and a list sortable by name, last
  // seen and RX level.
  function fleet() {
    const box = $('fleet');
    box.hidden = false;
    $('fleet-name').textContent = T.fleet_name;
    $('fleet-last').textContent = T.fleet_last;
    $('fleet-rx').textContent = T.fleet_rx;
    const markers = L.layerGroup().addTo(map);
    let routers = [];
    let sortKey = 'last_seen';
    let up = false;
    let fleetFitted = false;
    function sorted() {
      const value = (r) => (r[sortKey] === null || r[sortKey] === undefined ? -Infinity : r[sortKey]);
      return routers.slice().sort(function (a, b) {
        const x = value(a), y = value(b);
        const order = sortKey === 'name' ? String(x).localeCompare(String(y)) : (x < y ? -1 : x > y ? 1 : 0);
        return up ? order : -order;
      });
    }
    function list() {
      const body = box.querySelector('tbody');
      body.textContent = '';
      for (const r of sorted()) {
        const row = document.createElement('tr');
        if (r.stale) row.className = 'stale';
        const name = document.createElement('td');
        const swatch = document.createElement('span');
        swatch.className = 'swatch';
        swatch.style.background = r.c;
        name.appendChild(swatch);
        name.appendChild(document.createTextNode(r.name));
        const last = document.createElement('td');
        last.textContent = r.last_seen >= 0 ? time(r.last_seen) : '';
        const rx = document.createElement('td');
        rx.className = 'rx';
        rx.textContent = r.rx === null ? '' : r.rx + ' dBm';
        row.append(name, last, rx);
        if (r.lat !== null) row.addEventListener('click', function () { map.panTo([r.lat, r.lon]); });
        body.appendChild(row);
      }
      for (const th of box.querySelectorAll('th')) {
        th.classList.toggle('sorted', th.dataset.key === sortKey);
        th.classList.toggle('up', up);
      }
      drawn.dataset.listed = routers.length;
      drawn.dataset.order = sorted().map((r) => r.name).join(',');
    }
    for (const th of box.querySelectorAll('th'))
      th.addEventListener('click', function () {
        up = th.dataset.key === sortKey ? !up : th.dataset.key === 'name';
        sortKey = th.dataset.key;
        list();
      });
    function load() {
      get('api/routers', new URLSearchParams()).then(function (answer) {
        routers = answer.routers || [];
        markers.clearLayers();
        const placed = [];
        let stale = 0;
        for (const r of routers) {
          if (r.stale) stale++;
          if (r.lat === null || r.lon === null) continue;
          const m = L.circleMarker([r.lat, r.lon], { radius: 7, weight: 1.5, color: '#000', fillColor: r.c, fillOpacity: 1, renderer: renderer });
          m.bindTooltip(r.name + (r.rx === null ? '' : ': ' + r.rx + ' dBm') + (r.stale ? ' (' + T.fleet_stale + ')' : ''));
          m.addTo(markers);
          placed.push([r.lat, r.lon]);
        }
        $('fleet-count').textContent = T.fleet_count.replace('%1', routers.length).replace('%2', stale);
        if (!fleetFitted && placed.length) {
          fleetFitted = true;
          if (!fitted) map.fitBounds(L.latLngBounds(placed), { padding: [40, 40], maxZoom: 14, animate: false });
        }
        drawn.dataset.markers = placed.length;
        drawn.dataset.markerColours = count(routers.filter((r) => r.lat !== null), 'c');
        drawn.dataset.fleetReady = '1';
        list();
      }).catch(function (e) {
        $('fleet-count').textContent = T.failed.replace('%1', e);
      });
    }
    load();
    setInterval(load, 5000);
  }

  fillControls();
  legend();
  if (config.fleet) fleet();
  if (config.live) {
    for (const id of ['span', 'from', 'to', 'routers', 'mode', 'min'])
      $(id).addEventListener('change', function () {
        $('range-row').hidden = $('span').value !== 'free';
        load();
      });
    let moved = null;
    map.on('moveend', function () {
      if (!fitted) return;
      clearTimeout(moved);
      moved = setTimeout(load, 300);
    });
    load();
    if (!config.fleet) {
      now();
      setInterval(now, 5000);
    }
  } else {
    $('min').addEventListener('change', function () { showCells(inlined.cells); });
    fit(inlined.cells, inlined.track);
    showCells(inlined.cells);
    showTrack(inlined.track);
    ready();
  }
})();
