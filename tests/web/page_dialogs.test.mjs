// The page's script dialogs come after the screen behind them has been painted.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { BrowserSuite, Relay, open_unlocked, sample_vault } from './support/page_helpers.mjs';

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

// Records, at the moment the page calls alert/confirm/prompt, what the document holds and whether
// an animation frame has passed since the document last changed (a frame boundary after the last
// change means the change was painted before the dialog came).
const DIALOG_MOMENT_SCRIPT = `(() => {
  let frames = 0;
  let changedAt = 0;
  const tick = () => { frames += 1; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  const observer = new MutationObserver(() => { changedAt = frames; });
  observer.observe(document, { childList: true, subtree: true, attributes: true, characterData: true });
  const seen = [];
  Object.defineProperty(window, '__dialogMoments', { value: seen });
  for (const name of ['alert', 'confirm', 'prompt']) {
    const original = window[name];
    window[name] = function (...args) {
      if (observer.takeRecords().length > 0) changedAt = frames;
      seen.push({
        type: name,
        framePassed: frames > changedAt,
        mainView: document.querySelector('.shell #search') !== null,
        menu: document.querySelector('.context-menu') !== null,
        dialogs: document.querySelectorAll('dialog').length,
      });
      return original.apply(this, args);
    };
  }
})();`;

const moments = (page) => page.evaluate(() => window.__dialogMoments);

describe('script dialogs', () => {
  test('the new vault message stands over the drawn main view', async () => {
    const relay = new Relay({ fixture: sample_vault().handlers() });
    const session = await suite.open(relay, { initScripts: [DIALOG_MOMENT_SCRIPT] });
    const { page } = session;
    try {
      await page.click('#new');
      await page.fill('#newVaultPassword', 'a'.repeat(20));
      const message = session.expect_dialog({ type: 'alert', message: 'Seifas sėkmingai sukurtas!' });
      await page.click('#newVaultConfirm');
      await message;
      assert.deepEqual(await moments(page), [
        { type: 'alert', framePassed: true, mainView: true, menu: false, dialogs: 0 },
      ]);
    } finally {
      await session.finish();
    }
  });

  test('the short-password message comes after its dialog is gone from the screen', async () => {
    const relay = new Relay({ fixture: sample_vault().handlers() });
    const session = await suite.open(relay, { initScripts: [DIALOG_MOMENT_SCRIPT] });
    const { page } = session;
    try {
      await page.click('#new');
      await page.fill('#newVaultPassword', 'short');
      const message = session.expect_dialog({ type: 'alert', message: 'Slaptažodis turi būti bent 14 simbolių.' });
      await page.click('#newVaultConfirm');
      await message;
      assert.deepEqual(await moments(page), [
        { type: 'alert', framePassed: true, mainView: false, menu: false, dialogs: 0 },
      ]);
    } finally {
      await session.finish();
    }
  });

  test('the rename prompt comes after the category menu is gone from the screen', async () => {
    const vault = sample_vault();
    const { session, page } = await open_unlocked(suite, vault, {}, { initScripts: [DIALOG_MOMENT_SCRIPT] });
    try {
      await page.locator(`nav [data-cat="${vault.categories[0].id}"]`).click({ button: 'right' });
      const asked = session.expect_dialog({ type: 'prompt', accept: false });
      await page.click('#ctxEditCat');
      await asked;
      assert.deepEqual(await moments(page), [
        { type: 'prompt', framePassed: true, mainView: true, menu: false, dialogs: 0 },
      ]);
    } finally {
      await session.finish();
    }
  });

  test('a question asked while the vault is locked in the same moment is not asked', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      // The export's first question is due; the lock comes before its frame is painted.
      await page.evaluate(() => {
        document.querySelector('#export').click();
        document.querySelector('#lock').click();
      });
      await page.waitForSelector('section.auth #master');
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(resolve)))));
      assert.equal(relay.count('export_json_requested') + relay.count('export_csv_requested'), 0);
    } finally {
      await session.finish();
    }
  });
});
