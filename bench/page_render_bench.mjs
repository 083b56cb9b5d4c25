// Page render benchmark: a vault view of 10,000 entries in headless Chromium, served under the
// production policy, with a scripted back end. Reports the first main-view render after
// unlocking and the redraw after one search keystroke (budget: 100 ms; 90th percentile goal
// 30 ms), and the choice of shown entries alone, each next to the
// bridge's own round trip for the same view measured in the same run. Times run from the
// action to the start of the next frame, after the redraw and its layout; the rows beyond the
// first slice are added as the list is scrolled, timed apart.
//
//   node bench/page_render_bench.mjs [--entries N] [--runs N]
//
// Uses tests/web's playwright-core (run `npm ci` in tests/web first), /usr/bin/chromium and the page
// as bundled in KELVORA_BUILD (default build/debug).
import { randomUUID } from 'node:crypto';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const testsWeb = path.join(here, '..', 'tests', 'web');
const require = createRequire(path.join(testsWeb, 'package.json'));
require.resolve('playwright-core');
const { BrowserSuite, unlock } = await import(pathToFileURL(path.join(testsWeb, 'support', 'browser_session.mjs')));
const { Relay } = await import(pathToFileURL(path.join(testsWeb, 'support', 'relay.mjs')));
const { ScriptedVault, category, entry } = await import(pathToFileURL(path.join(testsWeb, 'support', 'scripted_vault.mjs')));

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
}
const ENTRIES = option('--entries', 10000);
const RUNS = option('--runs', 5);
const KEYSTROKE_BUDGET_MS = 100;
// The 90th percentile of one keystroke's redraw at 10,000 entries.
const KEYSTROKE_P90_GOAL_MS = 30;

function make_vault() {
  const categories = ['Asmeniniai', 'Darbas', 'Bankai', 'Finansai', 'Kelionės'].map((name) => category(name));
  const entries = [];
  for (let i = 0; i < ENTRIES; i += 1) {
    entries.push(
      entry({
        id: randomUUID(),
        title: `Entry ${String(i).padStart(5, '0')} example`,
        username: `user${i}@mail.example`,
        password: i % 10 === 0 ? '' : `pw-${i}`,
        url: i % 3 === 0 ? '' : `https://site${i}.example/login`,
        categoryId: categories[i % categories.length].id,
        updatedAt: new Date(Date.UTC(2025, 0, 1) + i * 60000).toISOString(),
      }),
    );
  }
  return new ScriptedVault({ categories, entries });
}

// The machine's speed at the moment of measuring, next to each keystroke: a fixed loop of
// 2,000,000 square roots in the page.
function cpu_reference() {
  const start = performance.now();
  let sum = 0;
  for (let i = 0; i < 2e6; i += 1) sum += Math.sqrt(i);
  if (sum < 0) throw new Error('unreachable');
  return performance.now() - start;
}

const REPLY_CLOCK_SCRIPT = `(() => {
  const relay = window.__kelvoraTestInvoke;
  window.__kelvoraTestInvoke = (cmd, payload) =>
    relay(cmd, payload).then((envelope) => {
      window.__replyAt = performance.now();
      if (envelope && envelope.value && Array.isArray(envelope.value.entries)) window.__lastView = envelope.value;
      return envelope;
    });
})();`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

const suite = await new BrowserSuite().start();
try {
  const vault = make_vault();
  const firstRender = [];
  const bridge = [];
  const keystrokes = [];
  const selection = [];
  const allRows = [];
  const renderFromReply = [];
  const reference = [];
  for (let run = 0; run < RUNS; run += 1) {
    const relay = new Relay({ fixture: vault.handlers() });
    // Notes when each reply reaches the page, so the render is timed from the reply on.
    const session = await suite.open(relay, { clock: false, initScripts: [REPLY_CLOCK_SCRIPT] });
    const { page } = session;

    // Reference: the same view through the bridge alone, no drawing.
    bridge.push(
      await page.evaluate(async (password) => {
        const start = performance.now();
        const view = await window.__KELVORA__.invoke('unlock_vault', { password });
        if (!view.entries.length) throw new Error('empty view');
        return performance.now() - start;
      }, vault.masterPassword),
    );
    await page.evaluate(() => window.__KELVORA__.invoke('lock_vault', {}));

    // First render: unlock click to the next frame after the main view is drawn and laid out.
    await page.fill('#master', vault.masterPassword);
    const [total, fromReply] = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const start = performance.now();
            const observer = new MutationObserver(() => {
              if (!document.querySelector('#search')) return;
              observer.disconnect();
              void document.body.offsetHeight;
              requestAnimationFrame(() => {
                const end = performance.now();
                resolve([end - start, end - window.__replyAt]);
              });
            });
            observer.observe(document.querySelector('#app'), { childList: true });
            document.querySelector('#unlock').click();
          }),
      );
    firstRender.push(total);
    renderFromReply.push(fromReply);

    // Keystrokes: each redraw from the input event to the next frame. The first keystroke of
    // "e" keeps all entries shown (every title holds it), the worst case for a redraw.
    await page.click('#search');
    for (const key of ['e', 'n', 't', 'r', 'y', ' ', '1', 'Backspace', 'Backspace']) {
      reference.push(await page.evaluate(cpu_reference));
      keystrokes.push(
        await page.evaluate(
          (pressed) =>
            new Promise((resolve) => {
              const field = document.querySelector('#search');
              const start = performance.now();
              if (pressed === 'Backspace') field.value = field.value.slice(0, -1);
              else field.value += pressed;
              field.setSelectionRange(field.value.length, field.value.length);
              field.dispatchEvent(new Event('input', { bubbles: true }));
              void document.body.offsetHeight;
              requestAnimationFrame(() => resolve(performance.now() - start));
            }),
          key,
        ),
      );
    }
    // The choice of shown entries alone (filter and order, no drawing), for the same texts.
    selection.push(
      ...(await page.evaluate(async () => {
        const { select_shown_entries } = await import('/assets/index-D-kGcD30.js');
        const entries = window.__lastView.entries;
        const times = [];
        for (const text of ['e', 'en', 'ent', 'entr', 'entry', 'entry ', 'entry 1', 'entry ', 'entry']) {
          const start = performance.now();
          select_shown_entries(entries, 'all', text, 'newest');
          times.push(performance.now() - start);
        }
        return times;
      })),
    );
    // Further rows come as the list is scrolled: time to reach the last of them.
    allRows.push(
      await page.evaluate(async (count) => {
        const start = performance.now();
        const scroller = document.querySelector('.main');
        while (document.querySelectorAll('.row').length < count) {
          scroller.scrollTop = scroller.scrollHeight;
          await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
          if (performance.now() - start > 120000) throw new Error('rows stopped coming');
        }
        return performance.now() - start;
      }, ENTRIES),
    );
    await session.context.close();
  }

  const renderMedian = median(firstRender);
  const bridgeMedian = median(bridge);
  const keyMedian = median(keystrokes);
  const keyMax = Math.max(...keystrokes);
  console.log(`entries: ${ENTRIES}, runs: ${RUNS}`);
  console.log(`bridge round trip of the view (reference): median ${fmt(bridgeMedian)}`);
  console.log(
    `first main-view render after unlock: median ${fmt(median(renderFromReply))} from the reply reaching the page ` +
      `to the next frame; ${fmt(renderMedian)} from the click, bridge included (reference/ratio ${(renderMedian / bridgeMedian).toFixed(2)}x)`,
  );
  console.log(
    `search keystroke redraw: median ${fmt(keyMedian)}, max ${fmt(keyMax)} over ${keystrokes.length}; ` +
      `budget ${KEYSTROKE_BUDGET_MS} ms, median/budget ${(keyMedian / KEYSTROKE_BUDGET_MS).toFixed(2)}`,
  );
  console.log(
    `reference loop (2e6 square roots) next to each keystroke: median ${fmt(median(reference))}; ` +
      `keystroke/reference ${(keyMedian / median(reference)).toFixed(2)}; load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} CPUs`,
  );
  console.log(`scrolling to the last of ${ENTRIES} rows (slices added on the way): median ${fmt(median(allRows))}`);
  const p90 = [...keystrokes].sort((a, b) => a - b)[Math.floor(keystrokes.length * 0.9)];
  console.log(
    `search keystroke 90th percentile: ${fmt(p90)}; goal ${KEYSTROKE_P90_GOAL_MS} ms, p90/goal ${(p90 / KEYSTROKE_P90_GOAL_MS).toFixed(2)}; ` +
      `p90/reference loop ${(p90 / median(reference)).toFixed(2)}`,
  );
  if (selection.length) {
    console.log(
      `choosing the shown entries alone (filter and order on the kept keys, no drawing): median ${fmt(median(selection))}, ` +
        `max ${fmt(Math.max(...selection))} over ${selection.length}`,
    );
  }
  console.log(
    keyMedian <= KEYSTROKE_BUDGET_MS
      ? `keystroke median within the ${KEYSTROKE_BUDGET_MS} ms budget${keyMax > KEYSTROKE_BUDGET_MS ? ' (the slowest one over it)' : ''}`
      : 'keystroke median OVER budget',
  );
} finally {
  await suite.stop();
}
