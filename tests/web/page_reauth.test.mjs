// The re-authentication dialog: one command per confirmation, null on every other way out.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { BrowserSuite, SECRETS, open_dialog_count, open_unlocked, row_button, sample_vault, settle } from './support/page_helpers.mjs';

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

async function open_delete_reauth(page, title = 'Mail') {
  await row_button(page, title, 'data-edit').click();
  await page.waitForSelector('dialog[open] #del');
  await page.click('dialog #del');
  await page.waitForSelector('#reauthForm');
}

describe('re-authentication before deleting an entry', () => {
  test('confirming sends delete_entry once with the password, closes the editor and redraws', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      await open_delete_reauth(page);
      assert.equal(await page.textContent('#reauthForm h2'), 'Patvirtinkite tapatybę');
      assert.equal(await page.textContent('#reauthConfirm'), 'Ištrinti');
      assert.equal(await page.getAttribute('#reauthConfirm', 'class'), 'danger');
      assert.equal(await page.locator('#reauthForm small').count(), 0, 'no keyfile note');
      await page.fill('#reauthPassword', SECRETS.master);
      const held = relay.hold('delete_entry');
      // Two confirmations in one go: one request.
      await page.evaluate(() => {
        const button = document.querySelector('#reauthConfirm');
        button.click();
        button.click();
      });
      await held.arrived;
      held.release();
      await page.waitForFunction(() => !document.querySelector('dialog'));
      assert.equal(relay.count('delete_entry'), 1);
      const call = relay.calls.find((c) => c.cmd === 'delete_entry');
      assert.deepEqual(Object.keys(call.args).sort(), ['id', 'masterPassword']);
      assert.equal(call.args.masterPassword, SECRETS.master);
      assert.equal(await page.locator('.row', { hasText: 'Mail' }).count(), 0);
      assert.equal(relay.count('add_or_update_entry'), 0, 'the editor closed without saving');
    } finally {
      await session.finish();
    }
  });

  for (const [way, act] of [
    ['Cancel', (page) => page.click('#reauthCancel')],
    ['the × button', (page) => page.click('#reauthClose')],
    ['Escape', (page) => page.press('#reauthPassword', 'Escape')],
  ]) {
    test(`${way} answers null: nothing is sent and the editor stays open`, async () => {
      const { session, relay, page } = await open_unlocked(suite);
      try {
        await open_delete_reauth(page);
        await page.fill('#reauthPassword', SECRETS.master);
        await act(page);
        await page.waitForFunction(() => !document.querySelector('#reauthForm'));
        await settle(page);
        assert.equal(relay.count('delete_entry'), 0);
        assert.equal(await open_dialog_count(page), 1, 'the editor is still there');
        assert.ok(await page.locator('dialog[open] #del').isVisible());
      } finally {
        await session.finish();
      }
    });
  }

  test('an empty password does not confirm', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      await open_delete_reauth(page);
      await page.click('#reauthConfirm');
      await settle(page);
      assert.equal(relay.count('delete_entry'), 0);
      assert.equal(await page.locator('#reauthForm').count(), 1);
      assert.equal(await page.evaluate(() => document.querySelector('#reauthPassword').validity.valueMissing), true);
    } finally {
      await session.finish();
    }
  });

  test('a wrong password comes back as a message after the dialog is gone; the editor stays', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      await open_delete_reauth(page);
      await page.fill('#reauthPassword', 'wrong password!');
      const shown = session.expect_dialog({ type: 'alert', message: 'Neteisingas pagrindinis slaptažodis' });
      await page.click('#reauthConfirm');
      const seen = await shown;
      assert.equal(seen.type, 'alert');
      await settle(page);
      assert.equal(await page.locator('#reauthForm').count(), 0);
      assert.equal(await open_dialog_count(page), 1);
      assert.equal(relay.count('delete_entry'), 1);
      assert.equal(await page.locator('.row', { hasText: 'Mail' }).count(), 1);
    } finally {
      await session.finish();
    }
  });

  test('a vault that needs a keyfile shows the keyfile note', async () => {
    const vault = sample_vault();
    vault.requiresKeyfile = true;
    const { session, page } = await open_unlocked(suite, vault);
    try {
      await open_delete_reauth(page);
      assert.equal(
        await page.textContent('#reauthForm small'),
        'Jei seifui reikia raktinio failo, jį saugiai pasirinksite sistemos lange.',
      );
      assert.equal(await page.getAttribute('#reauthError', 'role'), 'alert');
      await page.click('#reauthCancel');
    } finally {
      await session.finish();
    }
  });
});

describe('re-authentication for categories and exports', () => {
  test('deleting the selected category returns the view to all entries', async () => {
    const { session, relay, page, vault } = await open_unlocked(suite);
    try {
      const work = vault.categories[1];
      await page.click(`nav [data-cat="${work.id}"]`);
      assert.equal(await page.textContent('.title h1'), 'Darbas');
      await page.locator(`nav [data-cat="${work.id}"]`).click({ button: 'right' });
      await page.click('#ctxDelCat');
      assert.equal(await page.locator('.context-menu').count(), 0);
      assert.equal(await page.getAttribute('#reauthConfirm', 'class'), 'danger');
      await page.fill('#reauthPassword', SECRETS.master);
      await page.click('#reauthConfirm');
      await page.waitForFunction((id) => !document.querySelector(`nav [data-cat="${id}"]`), work.id);
      assert.equal(await page.textContent('.title h1'), 'Visi įrašai');
      assert.equal(await page.getAttribute('nav [data-cat="all"]', 'class'), 'selected');
      const call = relay.calls.find((c) => c.cmd === 'delete_category');
      assert.deepEqual(call.args, { id: work.id, masterPassword: SECRETS.master });
    } finally {
      await session.finish();
    }
  });

  for (const [format, firstAnswer, command] of [
    ['JSON', true, 'export_json_requested'],
    ['CSV', false, 'export_csv_requested'],
  ]) {
    test(`export as ${format}: two questions, then the master password for ${command}`, async () => {
      const { session, relay, page } = await open_unlocked(suite);
      try {
        session.expect_dialog({ type: 'confirm', message: 'OK = JSON, Cancel = CSV', accept: firstAnswer });
        const warned = session.expect_dialog({ type: 'confirm', message: /^Įspėjimas: eksportas/, accept: true });
        await page.click('#export');
        await warned;
        await page.waitForSelector('#reauthForm');
        assert.equal(await page.textContent('#reauthForm h2'), 'Patvirtinkite duomenų eksportą');
        assert.equal(await page.textContent('#reauthConfirm'), 'Patvirtinti');
        assert.equal(await page.getAttribute('#reauthConfirm', 'class'), 'primary');
        await page.fill('#reauthPassword', SECRETS.master);
        await page.click('#reauthConfirm');
        await relay.wait_for_call(command);
        assert.deepEqual(relay.calls.find((c) => c.cmd === command).args, { password: SECRETS.master });
        assert.equal(relay.count(format === 'JSON' ? 'export_csv_requested' : 'export_json_requested'), 0);
      } finally {
        await session.finish();
      }
    });
  }

  test('Cancel to the plaintext warning ends the export with nothing sent', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      session.expect_dialog({ type: 'confirm', message: 'OK = JSON, Cancel = CSV', accept: true });
      const warned = session.expect_dialog({ type: 'confirm', message: /^Įspėjimas/, accept: false });
      await page.click('#export');
      await warned;
      await settle(page);
      assert.equal(await page.locator('#reauthForm').count(), 0);
      assert.equal(relay.count('export_json_requested') + relay.count('export_csv_requested'), 0);
    } finally {
      await session.finish();
    }
  });
});
