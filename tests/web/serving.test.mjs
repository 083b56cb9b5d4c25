// The page is served and runs under the exact production policy, its script allowed by hash.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, test } from 'node:test';

import { BrowserSuite } from './support/browser_session.mjs';
import { PRODUCTION_POLICY, SCRIPT_PATH, STYLE_PATH, ASSET_TYPES } from './support/page_server.mjs';
import { Relay } from './support/relay.mjs';
import { ScriptedVault } from './support/scripted_vault.mjs';

const suite = new BrowserSuite();
before(() =>
  suite.start({
    extra: {
      '/inline.html': {
        type: 'text/html',
        body: '<!doctype html><p id="p">static</p><script>document.getElementById("p").textContent = "ran"</script>',
      },
    },
  }),
);
after(() => suite.stop());

test('the served policy is the production policy with the script hash added to script-src', async () => {
  assert.equal(PRODUCTION_POLICY.length, 278);
  const response = await fetch(`${suite.server.origin}/index.html`);
  const policy = response.headers.get('content-security-policy');
  const script = await (await fetch(`${suite.server.origin}${SCRIPT_PATH}`)).arrayBuffer();
  const hash = `'sha256-${createHash('sha256').update(Buffer.from(script)).digest('base64')}'`;
  assert.equal(hash.length, 53);
  assert.equal(policy, PRODUCTION_POLICY.replace("script-src 'self'", `script-src 'self' ${hash}`));
  assert.equal(policy.length, 332);
  assert.equal(response.headers.get('x-content-type-options'), 'nosniff');
  for (const [assetPath, type] of Object.entries(ASSET_TYPES)) {
    const asset = await fetch(`${suite.server.origin}${assetPath}`);
    assert.equal(asset.headers.get('content-type'), type, assetPath);
  }
});

test('index.html names exactly the script and style sheet of the asset table', async () => {
  const html = await (await fetch(`${suite.server.origin}/index.html`)).text();
  assert.match(html, /<html lang="lt">/);
  assert.match(html, /<meta charset="UTF-8"/);
  assert.match(html, /<meta name="viewport" content="width=device-width,initial-scale=1.0"/);
  assert.match(html, /<title>Kelvora<\/title>/);
  const scripts = [...html.matchAll(/<script\b[^>]*>/g)].map((m) => m[0]);
  assert.equal(scripts.length, 1);
  assert.match(scripts[0], new RegExp(`type="module" crossorigin src="${SCRIPT_PATH}"`));
  const links = [...html.matchAll(/<link\b[^>]*>/g)].map((m) => m[0]);
  assert.equal(links.length, 1);
  assert.match(links[0], new RegExp(`rel="stylesheet" crossorigin href="${STYLE_PATH}"`));
  assert.match(html, /<body>\s*<main id="app"><\/main>\s*<\/body>/);
  assert.doesNotMatch(html, /<script>/, 'no inline script');
});

test('the page starts under the policy without a violation and shows the unlock screen', async () => {
  const relay = new Relay({ fixture: new ScriptedVault().handlers() });
  const session = await suite.open(relay);
  try {
    const { page } = session;
    assert.equal(await page.title(), 'Kelvora');
    assert.deepEqual(relay.commands(), ['get_build_info']);
    assert.equal(await page.locator('section.auth .brand h1').textContent(), 'Kelvora');
    assert.equal(await page.locator('main#app').count(), 1);
  } finally {
    await session.finish();
  }
});

test('the policy blocks inline script, and the test sees the violation', async () => {
  // Opened directly: the program's page would first ask for its build information, and an
  // answer arriving while the test navigated away raced the navigation.
  const session = await suite.open(new Relay(), { path: '/inline.html', waitForAuth: false, clock: false });
  try {
    // Either the script was refused (and the violation reported) or it ran.
    await session.page.waitForFunction(
      () => window.__cspViolations.length > 0 || document.getElementById('p').textContent !== 'static',
    );
    assert.equal(await session.page.textContent('#p'), 'static');
    const violations = await session.violations();
    assert.match(violations[0], /^script-src/);
  } finally {
    // This page is meant to violate the policy; close without the usual checks.
    await session.context.close();
  }
});
