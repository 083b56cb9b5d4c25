// The web view's own form checks, worded in the page's language.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { BrowserSuite, open_unlocked } from './support/page_helpers.mjs';

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

describe('form checks in the page language', () => {
  for (const [language, missing, notAddress] of [
    ['de', 'Bitte füllen Sie dieses Feld aus.', 'Bitte geben Sie eine vollständige Adresse ein, z. B. https://example.com.'],
    ['fr', 'Veuillez renseigner ce champ.', 'Veuillez saisir une adresse complète, p. ex. https://example.com.'],
  ]) {
    test(`the editor's checks are worded in ${language}, and a value put in by script is judged afresh`, async () => {
      const { session, relay, page } = await open_unlocked(suite, undefined, {}, { storage: { kelvora_lang: language } });
      try {
        await page.keyboard.press('Control+n');
        await page.waitForSelector('dialog[open] input[name="title"]');
        await page.fill('dialog input[name="title"]', 'Neu');
        await page.click('dialog button[value="save"]');
        const message = (name) => page.evaluate((n) => document.querySelector(`dialog [name="${n}"]`).validationMessage, name);
        assert.equal(await message('password'), missing);
        await page.fill('dialog input[name="password"]', 'pw-1');
        await page.fill('dialog input[name="url"]', 'example.com');
        await page.click('dialog button[value="save"]');
        assert.equal(await message('url'), notAddress);
        assert.equal(await message('password'), '');
        assert.equal(relay.count('add_or_update_entry'), 0);
        // As the generator puts its password in: no input event, yet the field counts as filled.
        await page.evaluate(() => {
          const form = document.querySelector('dialog form');
          form.elements.namedItem('password').value = '';
          form.elements.namedItem('url').value = '';
        });
        await page.click('dialog button[value="save"]');
        assert.equal(await message('password'), missing);
        await page.evaluate(() => {
          document.querySelector('dialog form').elements.namedItem('password').value = 'from-script';
        });
        await page.click('dialog button[value="save"]');
        await page.waitForFunction(() => !document.querySelector('dialog'));
        assert.equal(relay.count('add_or_update_entry'), 1);
      } finally {
        await session.finish();
      }
    });
  }

  test('the re-authentication field is worded in the page language', async () => {
    const { session, page } = await open_unlocked(suite, undefined, {}, { storage: { kelvora_lang: 'es' } });
    try {
      // Two questions first (format, then the plain-text warning), both answered yes.
      const format = session.expect_dialog({ type: 'confirm' });
      const warning = session.expect_dialog({ type: 'confirm' });
      await page.click('#export');
      await format;
      await warning;
      await page.waitForSelector('dialog[open] #reauthPassword');
      await page.click('#reauthConfirm');
      assert.equal(
        await page.evaluate(() => document.querySelector('#reauthPassword').validationMessage),
        'Completa este campo.',
      );
      await page.click('#reauthCancel');
    } finally {
      await session.finish();
    }
  });
});
