// The page against the real back end through kelvora-harness: creating, unlocking, the main
// view, the entry editor, categories, generators and the health report.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { BrowserSuite, unlock } from './support/browser_session.mjs';
import { HarnessClient } from './support/harness_client.mjs';
import { MASTER, copy_vault, make_fixture_vault, missing_backend, temp_dir } from './support/harness_fixtures.mjs';
import { is_locked, row_button, settle } from './support/page_helpers.mjs';
import { Relay } from './support/relay.mjs';

const VAULT_COMMANDS = [
  'get_build_info', 'create_vault', 'unlock_vault', 'lock_vault', 'add_or_update_entry', 'get_entry_detail',
  'reveal_entry_password', 'copy_entry_password', 'delete_entry', 'add_category', 'rename_category', 'delete_category',
];
const GENERATOR_COMMANDS = ['generate_password', 'password_generator_info', 'generate_advanced_password', 'generate_passphrase', 'copy_secret'];

const vaultSkip = await missing_backend(VAULT_COMMANDS);
const generatorSkip = await missing_backend([...VAULT_COMMANDS, ...GENERATOR_COMMANDS]);
const healthSkip = await missing_backend([...VAULT_COMMANDS, 'security_health_report']);
const addressSkip = await missing_backend([...VAULT_COMMANDS, 'open_entry_url']);
const interchangeSkip = await missing_backend([...VAULT_COMMANDS, 'export_json_requested', 'import_file_requested']);

const suite = new BrowserSuite();
const work = temp_dir();
let fixtureVault = null;
before(async () => {
  await suite.start();
  if (!vaultSkip) fixtureVault = await make_fixture_vault(work.dir);
});
after(async () => {
  await suite.stop();
  work.remove();
});

// A fresh harness and a copy of the fixture vault for one test.
async function real_session({ unlockFixture = true } = {}) {
  const harness = new HarnessClient();
  const relay = new Relay({ harness });
  const dir = temp_dir();
  const session = await suite.open(relay);
  const context = { harness, relay, session, page: session.page, dir, vaultFile: null };
  if (unlockFixture) {
    context.vaultFile = copy_vault(fixtureVault, dir.dir);
    await harness.dialogs([{ path: context.vaultFile }]);
    await unlock(session, MASTER);
  }
  context.close = async () => {
    try {
      await session.finish();
    } finally {
      await harness.close();
      dir.remove();
    }
  };
  return context;
}

describe('vault flows against the real back end', () => {
  test('creating a vault: the native save dialog, the notice and the three default categories', { skip: vaultSkip }, async () => {
    const ctx = await real_session({ unlockFixture: false });
    try {
      const file = ctx.dir.file('new.kvl');
      await ctx.harness.dialogs([{ path: file }]);
      await ctx.page.click('#new');
      await ctx.page.fill('#newVaultPassword', 'a new master password');
      const notice = ctx.session.expect_dialog({ type: 'alert', message: 'Seifas sėkmingai sukurtas!' });
      await ctx.page.click('#newVaultConfirm');
      await notice;
      assert.deepEqual(await ctx.page.locator('nav [data-cat] span').allTextContents(), [
        '▦ Visi įrašai', '◆ Asmeniniai', '◆ Darbas', '◆ Bankai',
      ]);
      assert.equal(await ctx.page.textContent('.empty'), 'Nėra įrašų. Pridėkite pirmąjį saugų prisijungimą.');
      assert.ok(existsSync(file));
      const asked = await ctx.harness.control('asked');
      assert.equal(asked.length, 1);
      assert.equal(asked[0].kind, 'save');
      // English names for the same stored categories.
      await ctx.page.selectOption('#langSelect', 'en');
      await ctx.page.waitForSelector('nav >> text=Personal');
    } finally {
      await ctx.close();
    }
  });

  test('the back end’s own refusals show as messages: short password by characters, wrong password, cancelled dialog', { skip: vaultSkip }, async () => {
    const ctx = await real_session({ unlockFixture: false });
    try {
      // Seven emoji pass the page's 14-unit check; the back end counts characters.
      await ctx.page.click('#new');
      await ctx.page.fill('#newVaultPassword', '😀'.repeat(7));
      const refused = ctx.session.expect_dialog({ type: 'alert' });
      await ctx.page.click('#newVaultConfirm');
      const message = (await refused).message;
      assert.notEqual(message, 'Slaptažodis turi būti bent 14 simbolių.', 'the back end’s text, not the page’s');
      assert.equal(ctx.relay.count('create_vault'), 1);
      assert.ok(await is_locked(ctx.page));

      const file = copy_vault(fixtureVault, ctx.dir.dir);
      await ctx.harness.dialogs([{ path: file }]);
      await ctx.page.fill('#master', 'not the password');
      const wrong = ctx.session.expect_dialog({ type: 'alert' });
      await ctx.page.click('#unlock');
      assert.ok((await wrong).message.length > 0);
      assert.ok(await is_locked(ctx.page));

      const cancelled = ctx.session.expect_dialog({ type: 'alert', message: 'Seifo failo pasirinkimas atšauktas' });
      await ctx.harness.dialogs([{ cancel: true }]);
      await ctx.page.click('#unlock');
      await cancelled;
      assert.equal(await ctx.page.inputValue('#master'), 'not the password');
    } finally {
      await ctx.close();
    }
  });

  test('unlocking shows the stored entries; reveal and copy reach the real clipboard', { skip: vaultSkip }, async () => {
    const ctx = await real_session();
    try {
      assert.deepEqual((await ctx.page.locator('.row b').allTextContents()).sort(), ['Bank login', 'Forum', 'Mail']);
      await row_button(ctx.page, 'Bank login', 'data-toggle').click();
      await ctx.page.waitForSelector('.secret-value >> text=Bank-Pass-4471-x');
      const notice = ctx.session.expect_dialog({ type: 'alert', message: 'Nukopijuota. Iškarpinė bus išvalyta po 20 s.' });
      await row_button(ctx.page, 'Mail', 'data-copy').click();
      await notice;
      assert.equal(await ctx.harness.control('clipboard'), 'shared-pass');
      await ctx.harness.control('clock', { advance: 21 });
      assert.equal(await ctx.harness.control('clipboard'), null, 'cleared after 20 s');
    } finally {
      await ctx.close();
    }
  });

  test('the editor adds, changes and deletes entries, and the changes survive a lock', { skip: vaultSkip }, async () => {
    const ctx = await real_session();
    const { page } = ctx;
    try {
      await page.click('#add2');
      await page.fill('dialog [name=title]', 'Added <b>here</b> & "there"');
      await page.fill('dialog [name=username]', 'new-user');
      await page.fill('dialog [name=password]', 'added-password-1');
      await page.fill('dialog [name=notes]', 'some notes');
      await page.click('dialog button[value=save]');
      await page.waitForSelector('.row >> text=Added <b>here</b> & "there"');

      await row_button(page, 'Mail', 'data-edit').click();
      await page.waitForSelector('dialog[open] #del');
      assert.equal(await page.inputValue('dialog [name=password]'), 'shared-pass');
      await page.fill('dialog [name=password]', 'changed-pass-2');
      await page.click('dialog button[value=save]');
      await page.waitForFunction(() => !document.querySelector('dialog'));

      // A title of blanks passes the page and is refused by the back end.
      await page.click('#add2');
      await page.fill('dialog [name=title]', '   ');
      await page.fill('dialog [name=password]', 'x');
      const refused = ctx.session.expect_dialog({ type: 'alert' });
      await page.click('dialog button[value=save]');
      assert.ok((await refused).message.length > 0);

      // Delete Forum with the master password (a wrong one first).
      await row_button(page, 'Forum', 'data-edit').click();
      await page.click('dialog #del');
      await page.fill('#reauthPassword', 'wrong master');
      const wrong = ctx.session.expect_dialog({ type: 'alert' });
      await page.click('#reauthConfirm');
      await wrong;
      assert.ok(await page.locator('dialog[open] #del').isVisible(), 'the editor stays after a refusal');
      await page.click('dialog #del');
      await page.fill('#reauthPassword', MASTER);
      await page.click('#reauthConfirm');
      await page.waitForFunction(() => !document.body.innerText.includes('Forum'));

      await page.click('#lock');
      assert.ok(await is_locked(page));
      await ctx.harness.dialogs([{ path: ctx.vaultFile }]);
      await unlock(ctx.session, MASTER);
      assert.deepEqual((await page.locator('.row b').allTextContents()).sort(), [
        'Added <b>here</b> & "there"', 'Bank login', 'Mail',
      ]);
      await row_button(page, 'Mail', 'data-toggle').click();
      await page.waitForSelector('.secret-value >> text=changed-pass-2');
    } finally {
      await ctx.close();
    }
  });

  test('categories: add, rename, and delete with the master password', { skip: vaultSkip }, async () => {
    const ctx = await real_session();
    const { page } = ctx;
    try {
      ctx.session.expect_dialog({ type: 'prompt', message: 'Kategorija:', text: 'Kelionės' });
      await page.click('#cat');
      await page.waitForSelector('nav >> text=Kelionės');
      const travel = page.locator('nav [data-cat]', { hasText: 'Kelionės' });
      ctx.session.expect_dialog({ type: 'prompt', message: 'Naujas kategorijos pavadinimas:', text: '  Atostogos ' });
      await travel.click({ button: 'right' });
      await page.click('#ctxEditCat');
      await page.waitForSelector('nav >> text=Atostogos');
      const holiday = page.locator('nav [data-cat]', { hasText: 'Atostogos' });
      await holiday.click();
      await holiday.click({ button: 'right' });
      await page.click('#ctxDelCat');
      await page.fill('#reauthPassword', MASTER);
      await page.click('#reauthConfirm');
      await page.waitForFunction(() => !document.body.innerText.includes('Atostogos'));
      assert.equal(await page.textContent('.title h1'), 'Visi įrašai');
    } finally {
      await ctx.close();
    }
  });

  test('locking reaches the back end: the session is closed behind the unlock screen', { skip: vaultSkip }, async () => {
    const ctx = await real_session();
    try {
      await ctx.page.click('#lock');
      await ctx.relay.wait_for_call('lock_vault');
      await settle(ctx.page);
      const after = await ctx.harness.call('reveal_entry_password', { id: '00000000-0000-4000-8000-000000000000' });
      assert.equal(after.ok, false);
    } finally {
      await ctx.close();
    }
  });
});

describe('generators against the real back end', () => {
  test('the password generator shows a 24-character password, its figures and presets', { skip: generatorSkip }, async () => {
    const ctx = await real_session();
    const { page } = ctx;
    try {
      await page.click('#add2');
      await page.click('dialog #modalGenBtn');
      await page.waitForFunction(() => document.querySelector('#genRes').textContent.length === 24);
      assert.match(await page.textContent('#bitsVal'), /^\d+\.\d bits$/);
      const preset = await page.textContent('#btn128');
      const match = preset.match(/^128-bit \(~(\d+) simbolių\)$/);
      assert.ok(match, preset);
      await page.click('#btn128');
      await page.waitForFunction((n) => document.querySelector('#genRes').textContent.length === n, Number(match[1]));
      assert.equal(await page.inputValue('#lenRange'), match[1]);
      for (const id of ['#chkUpper', '#chkLower', '#chkSym']) await page.uncheck(id);
      await page.waitForFunction(() => /^\d+$/.test(document.querySelector('#genRes').textContent));
      const notice = ctx.session.expect_dialog({ type: 'alert', message: 'Nukopijuota. Iškarpinė bus išvalyta po 20 s.' });
      await page.click('#genCopyBtn');
      await notice;
      assert.equal(await ctx.harness.control('clipboard'), await page.textContent('#genRes'));
      const generated = await page.textContent('#genRes');
      await page.click('#genUseBtn');
      assert.equal(await page.inputValue('dialog [name=password]'), generated);
    } finally {
      await ctx.close();
    }
  });

  test('the advanced generator honours excluded characters; a refusal shows in the entropy line', { skip: generatorSkip }, async () => {
    const ctx = await real_session();
    const { page } = ctx;
    try {
      await page.click('#add2');
      await page.click('dialog #modalGenBtn');
      await page.click('#openAdvancedGenerator');
      await page.waitForFunction(() => document.querySelector('#extGenResult')?.textContent.length === 24);
      assert.match(await page.textContent('#extEntropy'), /^\d+\.\d bits/);
      await page.uncheck('#extUpper');
      await page.uncheck('#extSymbols');
      await page.fill('#extExcluded', 'abcdefghijklm');
      await page.click('#extGenerate');
      await page.waitForFunction(() => /^[n-z0-9]{24}$/.test(document.querySelector('#extGenResult').textContent));
      for (const id of ['#extLower', '#extNumbers']) await page.uncheck(id);
      await page.click('#extGenerate');
      await page.waitForFunction(() => document.querySelector('#extGenResult').textContent === '---');
      assert.doesNotMatch(await page.textContent('#extEntropy'), /bits/);
    } finally {
      await ctx.close();
    }
  });

  test('the passphrase generator makes 8 words joined by "-"', { skip: generatorSkip }, async () => {
    const ctx = await real_session();
    const { page } = ctx;
    try {
      await page.click('#add2');
      await page.click('dialog #modalGenBtn');
      await page.click('#openPassphraseGenerator');
      await page.waitForFunction(() => (document.querySelector('#extGenResult')?.textContent ?? '---') !== '---');
      const phrase = await page.textContent('#extGenResult');
      assert.equal(phrase.split('-').length, 8, phrase);
      assert.match(await page.textContent('#extEntropy'), /^\d+\.\d bits$/);
      await page.click('#extUse');
      assert.equal(await page.inputValue('dialog [name=password]'), phrase);
    } finally {
      await ctx.close();
    }
  });
});

describe('security health against the real back end', () => {
  test('the report of the fixture vault: counters as reported, the reused pair listed', { skip: healthSkip }, async () => {
    const ctx = await real_session();
    const { page } = ctx;
    try {
      const report = (await ctx.harness.call('security_health_report', {})).value;
      await page.click('#securityHealthBtn');
      await page.waitForSelector('#healthFindings');
      const cards = (await page.locator('dialog .card').allInnerTexts()).map((c) => c.replace(/\s+/g, ' ').trim());
      assert.equal(cards[0], `${report.score}/100`);
      assert.equal(cards[1], `${report.entriesWithPassword} Išanalizuota`);
      assert.equal(cards[3], `${report.reusedEntryCount} Pakartotinai naudojami`);
      assert.equal(report.entriesWithPassword, 3);
      await page.click('[data-health-filter=reused]');
      const titles = await page.locator('#healthFindings b').allTextContents();
      assert.deepEqual(titles.sort(), ['Forum', 'Mail']);
    } finally {
      await ctx.close();
    }
  });
});

describe('addresses against the real back end', () => {
  test('an address opens after the native question, asked in the page language', { skip: addressSkip }, async () => {
    const ctx = await real_session();
    const { page } = ctx;
    try {
      await ctx.harness.dialogs([{ yes: true }]);
      await row_button(page, 'Bank login', 'data-open-url').click();
      // The command replies once the question was answered and the address handed on.
      await (await ctx.relay.wait_for_call('open_entry_url')).done;
      assert.deepEqual(await ctx.harness.control('opened'), ['https://bank.example/login']);
      const lithuanian = (await ctx.harness.control('asked')).find((a) => a.kind === 'question');
      await page.selectOption('#langSelect', 'en');
      await ctx.harness.dialogs([{ yes: false }]);
      await row_button(page, 'Bank login', 'data-open-url').click();
      await (await ctx.relay.wait_for_call('open_entry_url', 2)).done;
      const english = (await ctx.harness.control('asked')).find((a) => a.kind === 'question');
      assert.ok(lithuanian && english);
      assert.notEqual(lithuanian.text, english.text, 'the question follows the page language');
      assert.equal(ctx.relay.calls.filter((c) => c.cmd === 'open_entry_url')[1].args.language, 'en');
      assert.deepEqual(await ctx.harness.control('opened'), ['https://bank.example/login'], 'No opens nothing');
    } finally {
      await ctx.close();
    }
  });
});

describe('export and import against the real back end', () => {
  test('an exported JSON file imports into a new vault', { skip: interchangeSkip }, async () => {
    const ctx = await real_session();
    const { page } = ctx;
    try {
      const exported = ctx.dir.file('export.json');
      await ctx.harness.dialogs([{ path: exported }]);
      ctx.session.expect_dialog({ type: 'confirm', message: 'OK = JSON, Cancel = CSV', accept: true });
      ctx.session.expect_dialog({ type: 'confirm', message: /^Įspėjimas/, accept: true });
      await page.click('#export');
      await page.fill('#reauthPassword', MASTER);
      await page.click('#reauthConfirm');
      const call = await ctx.relay.wait_for_call('export_json_requested');
      await call.done;
      assert.equal(call.envelope.ok, true, call.envelope.error);
      assert.match(readFileSync(exported, 'utf8'), /Bank login/);

      await page.click('#lock');
      const fresh = ctx.dir.file('fresh.kvl');
      await ctx.harness.dialogs([{ path: fresh }]);
      await page.click('#new');
      await page.fill('#newVaultPassword', 'another master password');
      const created = ctx.session.expect_dialog({ type: 'alert', message: 'Seifas sėkmingai sukurtas!' });
      await page.click('#newVaultConfirm');
      await created;
      await ctx.harness.dialogs([{ path: exported }]);
      await page.click('#import');
      await page.waitForSelector('.row >> text=Bank login');
      assert.equal(await page.locator('.row').count(), 3);
    } finally {
      await ctx.close();
    }
  });
});
