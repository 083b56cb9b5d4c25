// One browser per test file; one context and page per test. The page gets the same
// window.__KELVORA__.invoke as the shell's start script, relayed to a Relay; every script dialog
// must have been expected; every content-security-policy violation fails the test.
import assert from 'node:assert/strict';

import { chromium } from 'playwright-core';

import { CHROMIUM_PATH } from './paths.mjs';
import { start_page_server } from './page_server.mjs';

const LAUNCH_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// The shell's start script with postMessage replaced by the exposed relay function.
const BRIDGE_INIT_SCRIPT = `(() => {
  'use strict';
  const post = window.__kelvoraTestInvoke;
  const stringify = JSON.stringify;
  const invoke = (cmd, args) => {
    let payload;
    try {
      payload = stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post(String(cmd), payload === undefined ? 'null' : payload).then(
      (envelope) => {
        if (envelope !== null && typeof envelope === 'object' && envelope.ok === true) return envelope.value;
        throw (envelope !== null && typeof envelope === 'object' && typeof envelope.error === 'string')
          ? envelope.error
          : 'Netinkamas komandos atsakymas';
      },
      (error) => {
        throw String(error && error.message !== undefined ? error.message : error);
      });
  };
  Object.defineProperty(window, '__KELVORA__', {
    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,
  });
})();`;

const VIOLATION_INIT_SCRIPT = `(() => {
  const seen = [];
  Object.defineProperty(window, '__cspViolations', { value: seen, enumerable: false });
  document.addEventListener('securitypolicyviolation', (event) => {
    seen.push(event.violatedDirective + ' ' + event.blockedURI + ' ' + (event.sample || ''));
  });
})();`;

export const FIXED_START = new Date('2026-06-01T12:00:00Z');

export class BrowserSuite {
  async start(serverOptions = {}) {
    this.server = await start_page_server(serverOptions);
    this.browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: LAUNCH_ARGS });
    return this;
  }

  async stop() {
    await this.browser?.close();
    await this.server?.close();
  }

  // Opens the page. Options: relay (required), clock (install the fake clock, default true),
  // storage (local storage entries set before the page's script runs), path (another page of the
  // server's instead of index.html).
  async open(
    relay,
    { clock = true, storage = {}, waitForAuth = true, dialogs = [], initScripts = [], path = '/index.html' } = {},
  ) {
    const context = await this.browser.newContext({ viewport: { width: 1200, height: 800 } });
    // No wait is bounded by a guess at the machine's speed: each ends when what it waits for has
    // happened, or fails when it no longer can (the page fails, see PageSession, or closes).
    // node --test's per-test limit (package.json) catches a hang.
    context.setDefaultTimeout(0);
    context.setDefaultNavigationTimeout(0);
    const page = await context.newPage();
    const session = new PageSession(context, page, relay, this.server);
    session.startDialogs = dialogs.map((expectation) => session.expect_dialog(expectation));
    await page.exposeFunction('__kelvoraTestInvoke', (cmd, payload) => relay.call(cmd, payload));
    await page.addInitScript(VIOLATION_INIT_SCRIPT);
    // Scripts of a test's own that must run before the bridge takes the relay function.
    for (const script of initScripts) await page.addInitScript(script);
    await page.addInitScript(BRIDGE_INIT_SCRIPT);
    if (Object.keys(storage).length) {
      await page.addInitScript((entries) => {
        if (sessionStorage.getItem('__seeded')) return;
        sessionStorage.setItem('__seeded', '1');
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, storage);
    }
    if (clock) await page.clock.install({ time: FIXED_START });
    await page.goto(`${this.server.origin}${path}`);
    if (waitForAuth) await page.waitForSelector('section.auth #master');
    return session;
  }
}

export class PageSession {
  constructor(context, page, relay, server) {
    this.context = context;
    this.page = page;
    this.relay = relay;
    this.server = server;
    this.expected = [];
    this.seenDialogs = [];
    this.problems = [];
    this.standing = null;
    page.on('dialog', (dialog) => this.#on_dialog(dialog));
    page.on('pageerror', (error) => this.problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error' && /Content Security Policy/i.test(message.text())) {
        this.problems.push(`CSP: ${message.text()}`);
      }
    });
    // A crashed page can answer no wait: close it, so that every wait on it fails at once.
    page.on('crash', () => {
      this.problems.push('the page crashed');
      context.close().catch(() => {});
    });
  }

  // Queues the answer to the next script dialog: { type: 'alert'|'confirm'|'prompt', message
  // (string or RegExp), accept (default true), text (prompt answer), hold (keep it standing
  // until release_dialog()) }. Resolves when that dialog has been answered.
  expect_dialog(expectation) {
    let resolve;
    let shown;
    const done = new Promise((r) => {
      resolve = r;
    });
    done.shown = new Promise((r) => {
      shown = r;
    });
    this.expected.push({ accept: true, ...expectation, resolve, shown });
    return done;
  }

  async #on_dialog(dialog) {
    const record = { type: dialog.type(), message: dialog.message(), defaultValue: dialog.defaultValue() };
    this.seenDialogs.push(record);
    const next = this.expected.shift();
    if (!next) {
      this.problems.push(`unexpected ${record.type}: ${record.message}`);
      await dialog.dismiss().catch(() => {});
      return;
    }
    const messageMatches =
      next.message === undefined ||
      (next.message instanceof RegExp ? next.message.test(record.message) : next.message === record.message);
    if (next.type !== record.type || !messageMatches) {
      this.problems.push(
        `expected ${next.type} ${String(next.message)}, got ${record.type}: ${record.message}`,
      );
    }
    next.shown(record);
    if (next.hold) {
      await new Promise((release) => {
        this.standing = release;
      });
    }
    if (next.accept) await dialog.accept(next.text).catch(() => {});
    else await dialog.dismiss().catch(() => {});
    next.resolve(record);
  }

  release_dialog() {
    const release = this.standing;
    this.standing = null;
    if (release) release();
  }

  async violations() {
    return this.page.evaluate(() => Array.from(window.__cspViolations ?? []));
  }

  // Ends the test: no unexpected or unanswered dialog, no page error, no policy violation.
  async finish() {
    try {
      const violations = await this.violations().catch(() => []);
      assert.deepEqual(violations, [], 'content-security-policy violations');
      assert.deepEqual(this.problems, [], 'page problems');
      assert.deepEqual(
        this.expected.map((e) => `${e.type} ${String(e.message)}`),
        [],
        'expected dialogs that never came',
      );
    } finally {
      this.release_dialog();
      await this.context.close();
    }
  }
}

// Drives the unlock screen with a password; the relay's back end decides the outcome.
export async function unlock(session, password = 'correct horse battery') {
  await session.page.fill('#master', password);
  await session.page.click('#unlock');
  await session.page.waitForSelector('.shell #search');
}
