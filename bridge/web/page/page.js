// The search page: asks the server (which asks the bridge) and shows the
// answer. Every text from the index is put into the page as text, never as
// markup. Addresses are relative: they carry the run's secret of the page.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const RENEW_MS = 60000;

  // The bridge's codes after "error=", as the user reads them.
  const ERRORS = new Map([
    [-536608232, 'No documents match the query.'],
    [-536608231, 'There is no index to search yet; build one with the indexer.'],
    [-536608251, 'There is no index to search yet; build one with the indexer.'],
    [-536608255, 'The query is malformed (a wildcard needs three letters before "*").'],
    [-536608254, 'A quoted phrase may have at most 499 characters.'],
    [-536608236, 'The From date is not a date.'],
    [-536608235, 'The To date is not a date.'],
    [-536608234, 'The object runner (ksd_run) could not be started.'],
    [-536608233, 'There is not enough memory for the search.'],
    [-536608230, 'The index cannot be read: it changed during the search, or a file of it is missing or damaged. Search again.'],
  ]);

  let current = null;   // the search shown: its parameters and answer
  let session = '';

  // The answer's "key=value" lines: counts, ranking terms, results.
  function readAnswer(text) {
    const answer = { first: 0, last: 0, total: 0, terms: [], results: [], error: null, problem: null };
    let result = null;
    for (const line of text.split('\n')) {
      if (line === '') {
        if (result) answer.results.push(result);
        result = null;
        continue;
      }
      const equals = line.indexOf('=');
      if (equals < 0) continue;
      const key = line.slice(0, equals);
      const value = line.slice(equals + 1);
      if (key === 'docs') {
        [answer.first, answer.last, answer.total] = value.split(' ').map(Number);
      } else if (key === 'term') {
        const [used, frequency, ...words] = value.split(' ');
        answer.terms.push({ used: used === 'y', frequency: Number(frequency), text: words.join(' ') });
      } else if (key === 'error') {
        answer.error = line;
      } else if (key === 'problem') {
        answer.problem = value;
      } else {
        result = result || {};
        result[key] = value;
      }
    }
    if (result) answer.results.push(result);
    return answer;
  }

  function describe(errorLine) {
    const code = Number(errorLine.slice('error='.length));
    const known = ERRORS.get(code);
    return (known ? known + ' ' : 'The search failed. ') + '(' + errorLine + ')';
  }

  function setStatus(text, isError) {
    const status = $('status');
    status.textContent = text;
    status.classList.toggle('error', Boolean(isError));
  }

  async function ask(method, path, params) {
    const query = params ? '?' + new URLSearchParams(params).toString() : '';
    const response = await fetch(path + query, { method, cache: 'no-store' });
    return { ok: response.ok, status: response.status, text: await response.text(), headers: response.headers };
  }

  function parameters(first) {
    const params = { q: $('q').value, what: $('what').value, first: String(first), count: $('count').value };
    if ($('from').value) params.from = $('from').value;
    if ($('to').value) params.to = $('to').value;
    return params;
  }

  async function runSearch(params) {
    $('submit').disabled = true;
    setStatus('Searching\u2026');
    try {
      const reply = await ask('GET', 'search', params);
      if (!reply.ok) {
        show(params, null);
        setStatus(reply.text.trim(), true);
        return;
      }
      show(params, readAnswer(reply.text));
    } catch (failure) {
      setStatus('The server cannot be reached: is ksd_web still running?', true);
    } finally {
      $('submit').disabled = false;
    }
  }

  function field(node, selector, text) {
    node.querySelector(selector).textContent = text || '';
  }

  function show(params, answer) {
    current = { params, answer };
    const list = $('results');
    list.replaceChildren();
    $('terms').textContent = '';
    $('pages').hidden = true;
    if (!answer) return;
    if (answer.problem) {
      setStatus('The query cannot find anything as typed: ' + answer.problem + '.', true);
      return;
    }
    if (answer.error && answer.results.length === 0 && !answer.total) {
      setStatus(describe(answer.error), true);
      return;
    }
    const template = $('result');
    answer.results.forEach((result, index) => {
      const item = template.content.firstElementChild.cloneNode(true);
      const number = answer.first + index;
      field(item, '.title', number + '. ' + (result.title || result.location || '(no title)'));
      field(item, '.rank', 'rank ' + (result.rank || ''));
      field(item, '.location', result.location);
      field(item, '.date', result.date);
      field(item, '.author', result.author);
      field(item, '.subject', result.subject && result.subject !== result.title ? result.subject : '');
      field(item, '.summary', result.text);
      item.dataset.id = result.id || '';
      const open = item.querySelector('.open');
      const view = item.querySelector('.view');
      open.addEventListener('click', () => openResult(result));
      view.addEventListener('click', () => viewResult(result));
      open.disabled = view.disabled = !result.id;
      list.append(item);
    });
    const shown = answer.results.length;
    setStatus(shown ? 'Results ' + answer.first + '\u2013' + answer.last + ' of ' + answer.total + '.'
                    : 'No results on this page; ' + answer.total + ' documents match.');
    if (answer.error) setStatus($('status').textContent + ' ' + describe(answer.error), true);
    if (answer.terms.length) {
      $('terms').textContent = 'Ranked by: ' + answer.terms
        .map((term) => term.text + ' (' + (term.used ? '' : 'unused, ') + term.frequency + ')').join(', ');
    }
    const count = Number(params.count);
    const reachable = Math.min(answer.total, 200);
    $('previous').disabled = answer.first <= 1;
    $('next').disabled = answer.last >= reachable;
    $('range').textContent = 'Page ' + Math.ceil(answer.first / Math.max(count, 1)) + ' of ' +
      Math.max(1, Math.ceil(reachable / Math.max(count, 1)));
    $('pages').hidden = !(answer.first > 1 || answer.last < reachable);
  }

  async function openResult(result) {
    const name = result.title || result.location;
    try {
      const reply = await ask('POST', 'open', { id: result.id });
      const line = reply.text.trim();
      if (reply.ok && line === 'error=0') setStatus('Opening ' + name + '\u2026');
      else setStatus(reply.ok ? describe(line) : line, true);
    } catch (failure) {
      setStatus('The server cannot be reached: is ksd_web still running?', true);
    }
  }

  async function viewResult(result) {
    $('viewer-title').textContent = result.title || result.location;
    $('viewer-note').textContent = 'Reading\u2026';
    $('viewer-text').textContent = '';
    $('viewer').hidden = false;
    try {
      const reply = await ask('GET', 'text', { id: result.id });
      if (!reply.ok) {
        $('viewer-note').textContent = reply.text.trim();
        return;
      }
      const cut = reply.headers.get('X-Text-Cut');
      $('viewer-note').textContent = cut ? 'Only the first ' + cut + ' characters are shown.' : result.location;
      $('viewer-text').textContent = reply.text;
    } catch (failure) {
      $('viewer-note').textContent = 'The server cannot be reached: is ksd_web still running?';
    }
  }

  // The server counts the pages that use it (the tray shows it).
  async function openSession() {
    try {
      const reply = await ask('POST', 'session');
      if (reply.ok) session = reply.text.trim().replace(/^session=/, '');
    } catch (failure) {
      session = '';
    }
  }

  async function renewSession() {
    if (!session) return openSession();
    try {
      const reply = await ask('POST', 'session/renew', { s: session });
      if (reply.status === 404) await openSession();
    } catch (failure) {
      // The server is away; the next renewal tries again.
    }
  }

  function closeSession() {
    if (session) navigator.sendBeacon('session/close?' + new URLSearchParams({ s: session }).toString());
    session = '';
  }

  $('form').addEventListener('submit', (event) => {
    event.preventDefault();
    runSearch(parameters(1));
  });
  $('previous').addEventListener('click', () => {
    if (!current) return;
    const count = Number(current.params.count);
    runSearch({ ...current.params, first: String(Math.max(1, current.answer.first - count)) });
  });
  $('next').addEventListener('click', () => {
    if (!current) return;
    runSearch({ ...current.params, first: String(current.answer.last + 1) });
  });
  $('viewer-close').addEventListener('click', () => { $('viewer').hidden = true; });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') $('viewer').hidden = true;
  });

  window.addEventListener('pagehide', closeSession);
  window.addEventListener('pageshow', (event) => {
    if (event.persisted || !session) openSession();
  });
  setInterval(renewSession, RENEW_MS);
})();
