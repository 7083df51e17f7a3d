// The studio console's page: signs in, then shows one of four pages by the address's fragment
// (#usage, #devices, #catalogue, #push). Every text from the server goes in as text, never as
// markup. Changes carry the session's CSRF token in X-CSRF-Token.
'use strict';

const state = {
  csrf: '',
  signedIn: false,
  usageChart: null,
  devicesChart: null,
  usage: null,
  devices: null,
  pushDevices: 0,
  pushMaxBytes: 0,
};
// For whoever looks at the page from outside (the browser tests): the charts and their data.
window.lumettaConsole = state;

const $ = (id) => document.getElementById(id);
const PAGES = ['usage', 'devices', 'catalogue', 'push'];
const COLOURS = ['#2f6fdb', '#e0712c', '#1e9e6a', '#c0398b', '#8a6d1f', '#5b4fd1', '#d23c3c', '#128fa3',
                 '#7a9a1e', '#a55c2b'];

async function api(method, path, body) {
  const options = { method, credentials: 'same-origin', headers: {} };
  if (method !== 'GET') {
    options.headers['Content-Type'] = 'application/json';
    options.headers['X-CSRF-Token'] = state.csrf;
    options.body = JSON.stringify(body || {});
  }
  let response;
  try {
    response = await fetch(path, options);
  } catch (e) {
    return { status: 0, json: { error: 'the server cannot be reached' } };
  }
  let json = {};
  try {
    json = await response.json();
  } catch (e) {
    json = { error: 'the server answered ' + response.status };
  }
  if (response.status === 401 && path !== '/admin/api/login') {
    const ended = state.signedIn;
    signedOut(ended ? 'Your session has ended. Sign in again.' : '');
  }
  return { status: response.status, json };
}

function signedOut(note) {
  state.signedIn = false;
  state.csrf = '';
  $('nav').hidden = true;
  for (const page of PAGES) $('page-' + page).hidden = true;
  $('login').hidden = false;
  $('login-note').textContent = note || '';
  $('login-error').textContent = '';
  $('password').value = '';
  $('password').focus();
}

function signedIn(csrf) {
  state.signedIn = true;
  state.csrf = csrf;
  $('login').hidden = true;
  $('nav').hidden = false;
  show();
}

function currentPage() {
  const name = location.hash.replace('#', '');
  return PAGES.includes(name) ? name : 'usage';
}

function show() {
  if (!state.signedIn) return;
  const name = currentPage();
  for (const page of PAGES) {
    $('page-' + page).hidden = page !== name;
    $('nav-' + page).classList.toggle('current', page === name);
  }
  ({ usage: loadUsage, devices: loadDevices, catalogue: loadCatalogue, push: loadPush })[name]();
}

// ---- helpers

function isoDay(date) {
  const pad = (n) => String(n).padStart(2, '0');
  return date.getFullYear() + '-' + pad(date.getMonth() + 1) + '-' + pad(date.getDate());
}

function defaultRange(fromInput, toInput) {
  if (fromInput.value && toInput.value) return;
  const today = new Date();
  const start = new Date(today);
  start.setDate(today.getDate() - 29);
  fromInput.value = isoDay(start);
  toInput.value = isoDay(today);
}

function element(tag, text, className) {
  const e = document.createElement(tag);
  if (text !== undefined && text !== null) e.textContent = String(text);
  if (className) e.className = className;
  return e;
}

function fillTable(table, head, rows, foot) {
  table.replaceChildren();
  const thead = table.createTHead();
  const headRow = thead.insertRow();
  for (const cell of head) headRow.appendChild(element('th', cell));
  const tbody = table.createTBody();
  for (const row of rows) {
    const tr = tbody.insertRow();
    for (const cell of row) tr.appendChild(element('td', cell));
  }
  if (foot) {
    const tr = table.createTFoot().insertRow();
    for (const cell of foot) tr.appendChild(element('td', cell));
  }
}

function drawChart(old, canvas, type, labels, datasets) {
  if (old) old.destroy();
  if (!window.Chart) return null; // no chart library on the server: the table still shows
  return new window.Chart(canvas, {
    type,
    data: { labels, datasets },
    options: {
      animation: false,
      maintainAspectRatio: false,
      interaction: { mode: 'index', intersect: false },
      scales: { y: { beginAtZero: true, ticks: { precision: 0 } } },
      plugins: { legend: { position: 'bottom' } },
    },
  });
}

function formatBytes(n) {
  if (n === null || n === undefined) return '—';
  if (n < 1024) return n + ' B';
  if (n < 1024 * 1024) return (n / 1024).toFixed(1) + ' KiB';
  return (n / 1024 / 1024).toFixed(1) + ' MiB';
}

// ---- usage

function usageQuery() {
  const kinds = [...document.querySelectorAll('input[name=kind]:checked')].map((box) => box.value);
  const query = new URLSearchParams({
    from: $('usage-from').value,
    to: $('usage-to').value,
    kinds: kinds.join(','),
    episodes: $('usage-episodes').checked ? '1' : '0',
  });
  return query.toString();
}

async function loadUsage() {
  defaultRange($('usage-from'), $('usage-to'));
  const query = usageQuery();
  $('usage-csv').href = '/admin/api/usage.csv?' + query;
  const { status, json } = await api('GET', '/admin/api/usage?' + query);
  if (status !== 200) {
    if (status !== 401) $('usage-note').textContent = json.error || 'The counts could not be read.';
    return;
  }
  state.usage = json;
  const notes = [];
  if (json.series.length === 0) notes.push('No counts of the chosen events in this range.');
  if (json.series_left_out > 0) notes.push(json.series_left_out + ' quieter lines are left out of the chart and the table.');
  if (json.rows_cut) notes.push('The range holds more rows than one view reads; narrow it.');
  if (!window.Chart) notes.push('No chart library on the server: numbers only.');
  $('usage-note').textContent = notes.join(' ');
  const datasets = json.series.map((line, i) => ({
    label: line.label,
    data: line.counts,
    borderColor: COLOURS[i % COLOURS.length],
    backgroundColor: COLOURS[i % COLOURS.length],
    tension: 0,
  }));
  state.usageChart = drawChart(state.usageChart, $('usage-chart'), 'line', json.days, datasets);
  const rows = json.days.map((day, d) => [day, ...json.series.map((line) => line.counts[d])]);
  fillTable($('usage-table'), ['Day', ...json.series.map((line) => line.label)], rows,
            ['Total', ...json.series.map((line) => line.total)]);
}

// ---- devices

async function loadDevices() {
  defaultRange($('devices-from'), $('devices-to'));
  const query = new URLSearchParams({ from: $('devices-from').value, to: $('devices-to').value });
  const { status, json } = await api('GET', '/admin/api/devices?' + query.toString());
  if (status !== 200) return;
  state.devices = json;
  $('devices-total').textContent = json.total;
  state.devicesChart = drawChart(state.devicesChart, $('devices-chart'), 'bar', json.days,
                                 [{ label: 'Registrations', data: json.counts, backgroundColor: COLOURS[0] }]);
  const sum = json.counts.reduce((a, b) => a + b, 0);
  fillTable($('devices-table'), ['Day', 'Registrations'], json.days.map((day, d) => [day, json.counts[d]]),
            ['In the range', sum]);
}

// ---- catalogue

function picture(pk, kind, bytes) {
  const cell = element('td');
  if (bytes === null || bytes === undefined) {
    cell.appendChild(element('span', 'missing', 'problems'));
    return cell;
  }
  const img = element('img');
  img.alt = kind + ' of ' + pk;
  img.src = '/admin/api/picture?' + new URLSearchParams({ pk, kind }).toString();
  cell.appendChild(img);
  cell.appendChild(element('span', formatBytes(bytes), 'note'));
  return cell;
}

async function loadCatalogue() {
  const { status, json } = await api('GET', '/admin/api/catalogue');
  if (status !== 200) return;
  let note = json.checked ? (json.ok ? 'Checked by the studio: nothing wrong.' : 'Checked by the studio: see the problems below.') : '';
  if (json.note) note += (note ? ' ' : '') + json.note;
  $('catalogue-note').textContent = note;
  const table = $('catalogue-table');
  fillTable(table, ['Thumbnail', 'Screenshot', 'Id', 'Language', 'Device', 'Pk', 'Title', 'Video', 'Checks', ''], []);
  const body = table.tBodies[0];
  for (const item of json.items) {
    const tr = body.insertRow();
    tr.dataset.id = item.id;
    tr.dataset.language = item.language;
    tr.dataset.device = item.device;
    tr.appendChild(picture(item.pk, 'thumbnail', item.thumbnail_bytes));
    tr.appendChild(picture(item.pk, 'screenshot', item.screenshot_bytes));
    const size = item.size_bytes !== null ? item.size_bytes : item.video_bytes;
    for (const text of [item.id, item.language, item.device, item.pk, item.title, formatBytes(size)])
      tr.appendChild(element('td', text));
    const checks = element('td');
    if (item.problems === null) checks.appendChild(element('span', 'not checked', 'note'));
    else if (item.problems.length === 0) checks.appendChild(element('span', 'ok', 'checked-ok'));
    else {
      const list = element('ul', null, 'problems');
      for (const problem of item.problems) list.appendChild(element('li', problem));
      checks.appendChild(list);
    }
    tr.appendChild(checks);
    const action = element('td');
    const button = element('button', 'Unpublish', 'danger unpublish');
    button.type = 'button';
    // Unpublishing is the studio's own command: without it, nothing would be done.
    button.disabled = !json.checked;
    if (!json.checked) button.title = 'The studio\'s program is not available on this server.';
    button.addEventListener('click', () => unpublish(item));
    action.appendChild(button);
    tr.appendChild(action);
  }
}

async function unpublish(item) {
  const question = 'Unpublish "' + (item.title || item.id) + '" (' + item.id + ', ' + item.language +
    ')? The apps no longer see it at their next catalogue update.';
  if (!(await confirmed(question, 'Unpublish'))) return;
  const { status, json } = await api('POST', '/admin/api/unpublish', { id: item.id, language: item.language });
  if (status === 401) return;
  await loadCatalogue();
  $('catalogue-note').textContent = status === 200
    ? 'Unpublished ' + item.id + ' (' + item.language + ').'
    : 'Not unpublished: ' + (json.error || status);
}

// ---- push

function messageText() { return $('push-message').value.trim(); }

function updateBytes() {
  const bytes = new TextEncoder().encode(messageText()).length;
  $('push-bytes').textContent = bytes;
  $('push-preview-button').disabled = bytes === 0 || bytes > state.pushMaxBytes;
  $('push-preview').hidden = true;
}

async function loadPush() {
  const { status, json } = await api('GET', '/admin/api/push');
  if (status !== 200) return;
  state.pushDevices = json.devices;
  state.pushMaxBytes = json.max_bytes;
  $('push-devices').textContent = json.devices + (json.devices === 1 ? ' device' : ' devices');
  $('push-max').textContent = json.max_bytes;
  $('push-preview-title').textContent = json.title;
  updateBytes();
}

function preview(event) {
  event.preventDefault();
  $('push-preview-message').textContent = messageText();
  $('push-send-button').textContent = 'Send to ' + state.pushDevices + (state.pushDevices === 1 ? ' device…' : ' devices…');
  $('push-preview').hidden = false;
  $('push-result').textContent = '';
}

async function sendPush() {
  const message = messageText();
  const question = 'Send this message to ' + state.pushDevices + (state.pushDevices === 1 ? ' registered device' : ' registered devices') +
    '? A sent message cannot be called back.';
  if (!(await confirmed(question, 'Send'))) return;
  const { status, json } = await api('POST', '/admin/api/push', { message });
  if (status === 401) return;
  const result = $('push-result');
  if (status === 200) {
    result.className = 'sent';
    result.textContent = 'Sent to ' + json.sent + (json.sent === 1 ? ' device' : ' devices') +
      (json.failed ? ', ' + json.failed + ' failed' : '') + (json.skipped ? ', ' + json.skipped + ' skipped' : '') + '.' +
      (json.problem ? ' ' + json.problem : '');
    $('push-preview').hidden = true;
  } else {
    result.className = 'failed';
    result.textContent = 'Not sent: ' + (json.problem || json.error || status);
  }
}

// ---- confirmation

function confirmed(question, yes) {
  return new Promise((resolve) => {
    $('confirm-text').textContent = question;
    $('confirm-yes').textContent = yes;
    $('confirm').hidden = false;
    const done = (answer) => {
      $('confirm').hidden = true;
      $('confirm-yes').onclick = null;
      $('confirm-no').onclick = null;
      resolve(answer);
    };
    $('confirm-yes').onclick = () => done(true);
    $('confirm-no').onclick = () => done(false);
    $('confirm-yes').focus();
  });
}

// ---- start

async function signIn(event) {
  event.preventDefault();
  $('login-error').textContent = '';
  $('login-button').disabled = true;
  const { status, json } = await api('POST', '/admin/api/login', { password: $('password').value });
  $('login-button').disabled = false;
  $('password').value = '';
  if (status === 200) {
    signedIn(json.csrf);
    return;
  }
  $('login-error').textContent = status === 401 ? 'Wrong password.' : (json.error || 'Not signed in.');
}

async function signOut() {
  await api('POST', '/admin/api/logout');
  signedOut('Signed out.');
}

async function start() {
  $('login-form').addEventListener('submit', signIn);
  $('sign-out').addEventListener('click', signOut);
  $('usage-form').addEventListener('submit', (e) => { e.preventDefault(); loadUsage(); });
  $('devices-form').addEventListener('submit', (e) => { e.preventDefault(); loadDevices(); });
  $('push-form').addEventListener('submit', preview);
  $('push-message').addEventListener('input', updateBytes);
  $('push-send-button').addEventListener('click', sendPush);
  window.addEventListener('hashchange', show);
  const { status, json } = await api('GET', '/admin/api/session');
  if (status === 200) signedIn(json.csrf);
  else signedOut('');
  document.body.dataset.ready = 'yes';
}

start();
