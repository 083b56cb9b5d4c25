// The main view's fonts are found while the unlock screen stands: the page lays out an unseen
// main view once per language, and that leaves nothing behind on the screen the user sees.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { BrowserSuite, Relay, sample_vault, unlock } from './support/page_helpers.mjs';

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

// Records each main view put into the document outside #app: how it was hidden, its language
// (the new-entry button's text) and whether it was still there when the task that added it ended.
const UNSEEN_VIEW_SCRIPT = `(() => {
  const seen = [];
  Object.defineProperty(window, '__unseenViews', { value: seen });
  const start = () => {
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.nodeType !== 1 || !node.querySelector('.shell #search')) continue;
          seen.push({
            ariaHidden: node.getAttribute('aria-hidden'),
            inert: node.inert === true,
            visibility: node.style.visibility,
            position: node.style.position,
            newEntry: node.querySelector('#add2').textContent,
            connectedAfter: node.isConnected,
          });
        }
      }
    }).observe(document.body, { childList: true });
  };
  if (document.body) start();
  else document.addEventListener('DOMContentLoaded', start);
})();`;

const unseen_views = (page) => page.evaluate(() => window.__unseenViews);
const wait_unseen_views = (page, count) =>
  page.waitForFunction((n) => window.__unseenViews.length >= n, count);

describe('first drawing of the main view', () => {
  test('the unlock screen lays out an unseen main view once per language and leaves nothing behind', async () => {
    const vault = sample_vault();
    const relay = new Relay({ fixture: vault.handlers() });
    const session = await suite.open(relay, { initScripts: [UNSEEN_VIEW_SCRIPT] });
    const { page } = session;
    try {
      await wait_unseen_views(page, 1);
      const hidden = { ariaHidden: 'true', inert: true, visibility: 'hidden', position: 'fixed', connectedAfter: false };
      assert.deepEqual(await unseen_views(page), [{ ...hidden, newEntry: '＋ Naujas įrašas (Ctrl+N)' }]);
      // Nothing of it stays, and the unlock screen keeps its focus.
      assert.deepEqual(
        await page.evaluate(() => ({
          shells: document.querySelectorAll('.shell').length,
          bodyChildren: document.body.children.length,
          focused: document.activeElement.id,
        })),
        { shells: 0, bodyChildren: 1, focused: 'master' },
      );

      await page.selectOption('#langSelect', 'en');
      await wait_unseen_views(page, 2);
      assert.deepEqual((await unseen_views(page))[1], { ...hidden, newEntry: '＋ New Entry (Ctrl+N)' });

      // Back to a language already laid out: nothing more to find.
      await page.selectOption('#langSelect', 'lt');
      await unlock(session, vault.masterPassword);
      assert.equal((await unseen_views(page)).length, 2);
      assert.equal(await page.locator('.shell #add2').textContent(), '＋ Naujas įrašas (Ctrl+N)');
    } finally {
      await session.finish();
    }
  });
});
