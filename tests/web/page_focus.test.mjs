// Where the keyboard focus goes as screens and dialogs open, the category menu from the keyboard,
// the notice after the shell reloaded the page, and dialogs that keep their place.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { BrowserSuite, Relay, open_unlocked, sample_vault, unlock } from './support/page_helpers.mjs';

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

const focused = (page) => page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.name || document.activeElement.tagName));

describe('focus', () => {
  test('the unlock screen focuses the password field, and Enter there sends nothing', async () => {
    const relay = new Relay({ fixture: sample_vault().handlers() });
    const session = await suite.open(relay);
    const { page } = session;
    try {
      assert.equal(await focused(page), 'master');
      await page.keyboard.type('typed');
      assert.equal(await page.inputValue('#master'), 'typed');
      const before = relay.calls.length;
      await page.keyboard.press('Enter');
      await page.waitForTimeout(200);
      assert.deepEqual(relay.calls.slice(before), []);
      assert.ok(await page.isVisible('section.auth #master'));
    } finally {
      await session.finish();
    }
  });

  test('the editor opens on its title field, so typing after Ctrl+N lands there', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      await page.keyboard.press('Control+n');
      await page.waitForSelector('dialog[open] input[name="title"]');
      assert.equal(await focused(page), 'title');
      await page.keyboard.type('Typed title');
      assert.equal(await page.inputValue('dialog input[name="title"]'), 'Typed title');
    } finally {
      await session.finish();
    }
  });

  test('the generator does not open on the advanced-generator button', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      await page.click('#add2');
      await page.click('dialog #modalGenBtn');
      await page.waitForSelector('dialog.generator-modal[open]');
      const id = await focused(page);
      assert.notEqual(id, 'openAdvancedGenerator');
      assert.notEqual(id, 'openPassphraseGenerator');
      await page.keyboard.press('Enter');
      // Still the basic generator, nothing else opened.
      assert.equal(await page.locator('dialog.generator-modal[open]').count(), 1);
      assert.ok(await page.isVisible('dialog.generator-modal #genRes'));
    } finally {
      await session.finish();
    }
  });

  for (const key of ['ContextMenu', 'Shift+F10']) {
    test(`${key} on a category opens its menu with the first item focused; Escape closes it`, async () => {
      const { session, page, vault } = await open_unlocked(suite);
      try {
        const selector = `nav [data-cat="${vault.categories[1].id}"]`;
        await page.focus(selector);
        await page.keyboard.press(key);
        await page.waitForSelector('.context-menu');
        assert.equal(await page.locator('.context-menu').count(), 1);
        assert.equal(await focused(page), 'ctxEditCat');
        await page.keyboard.press('Escape');
        assert.equal(await page.locator('.context-menu').count(), 0);
        assert.equal(await page.evaluate(() => document.activeElement.dataset.cat), vault.categories[1].id);
      } finally {
        await session.finish();
      }
    });
  }
});

describe('after the web process ended', () => {
  test('the reloaded page says why the vault is locked, in the page language, until the next unlock', async () => {
    const vault = sample_vault();
    const relay = new Relay({ fixture: vault.handlers() });
    const session = await suite.open(relay, { waitForAuth: false, storage: { kelvora_lang: 'en' } });
    const { page } = session;
    try {
      // A load of its own, as the shell's reload is (not a jump within the loaded page).
      await page.evaluate(() => {
        window.location.hash = 'web-process-ended';
        window.location.reload();
      });
      await page.waitForSelector('#lockNotice');
      assert.match(await page.textContent('#lockNotice'), /^The vault was locked because the window’s content process ended unexpectedly/);
      assert.equal(await page.evaluate(() => window.location.hash), '');
      await page.selectOption('#langSelect', 'lt');
      assert.match(await page.textContent('#lockNotice'), /^Seifas užrakintas/);
      await unlock(session, vault.masterPassword);
      await page.click('#lock');
      await page.waitForSelector('section.auth #master');
      assert.equal(await page.locator('#lockNotice').count(), 0);
    } finally {
      await session.finish();
    }
  });

  test('a plain start shows no notice', async () => {
    const relay = new Relay({ fixture: sample_vault().handlers() });
    const session = await suite.open(relay);
    try {
      assert.equal(await session.page.locator('#lockNotice').count(), 0);
    } finally {
      await session.finish();
    }
  });
});

describe('dialogs and fields', () => {
  test('the generator keeps its top edge while its height changes', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      await page.click('#add2');
      await page.click('dialog #modalGenBtn');
      await page.waitForSelector('dialog.generator-modal[open]');
      const top = () => page.evaluate(() => document.querySelector('dialog.generator-modal').getBoundingClientRect().top);
      const height = () => page.evaluate(() => document.querySelector('dialog.generator-modal').getBoundingClientRect().height);
      await page.fill('#lenRange', '8');
      const [top1, height1] = [await top(), await height()];
      await page.fill('#lenRange', '256');
      await page.waitForFunction(() => document.querySelector('#genRes').textContent.length === 256);
      const [top2, height2] = [await top(), await height()];
      assert.ok(height2 > height1, `height ${height1} -> ${height2}`);
      assert.equal(top2, top1);
    } finally {
      await session.finish();
    }
  });

  test('the manual scrolls its text only: the dialog itself has nothing to scroll', async () => {
    const relay = new Relay({ fixture: sample_vault().handlers() });
    const session = await suite.open(relay);
    const { page } = session;
    try {
      await page.setViewportSize({ width: 900, height: 600 });
      await page.click('#authAboutBtn');
      await page.click('#openManualBtn');
      await page.waitForSelector('dialog.manual-modal[open]');
      const sizes = await page.evaluate(() => {
        const dialog = document.querySelector('dialog.manual-modal');
        const text = dialog.querySelector('h4').parentElement;
        return {
          dialog: [dialog.scrollHeight, dialog.clientHeight],
          text: [text.scrollHeight, text.clientHeight],
          textStyle: getComputedStyle(text).overflowY,
        };
      });
      assert.ok(sizes.dialog[0] <= sizes.dialog[1], `dialog scrolls: ${sizes.dialog}`);
      // At this size the text is longer than its box and scrolls there.
      assert.ok(sizes.text[0] > sizes.text[1], `text: ${sizes.text}`);
      assert.equal(sizes.textStyle, 'auto');
    } finally {
      await session.finish();
    }
  });

  test('the language choice shows a drop-down arrow and a primary border when focused', async () => {
    const relay = new Relay({ fixture: sample_vault().handlers() });
    const session = await suite.open(relay);
    const { page } = session;
    try {
      const style = await page.evaluate(() => {
        const select = document.querySelector('#langSelect');
        const primary = getComputedStyle(document.body).getPropertyValue('--primary').trim();
        const plain = getComputedStyle(select).borderTopColor;
        select.focus();
        const focus = getComputedStyle(select).borderTopColor;
        const probe = document.createElement('div');
        probe.style.color = primary;
        document.body.append(probe);
        const primaryRgb = getComputedStyle(probe).color;
        probe.remove();
        return { image: getComputedStyle(select).backgroundImage, plain, focus, primaryRgb };
      });
      assert.match(style.image, /^url\("data:image\/svg\+xml/);
      assert.equal(style.focus, style.primaryRgb);
      assert.notEqual(style.plain, style.primaryRgb);
    } finally {
      await session.finish();
    }
  });
});
