// The main view and the unlock screen: language and storage, search, sort, category filters,
// shortcuts, the new-vault password rules and the entry editor's own checks.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  BrowserSuite,
  Relay,
  SECRETS,
  is_locked,
  open_dialog_count,
  open_unlocked,
  row_button,
  sample_vault,
  settle,
  unlock,
} from './support/page_helpers.mjs';

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

const titles = (page) => page.locator('.row b').allTextContents();
const storage = (page) =>
  page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));

describe('language', () => {
  test('switching on the unlock screen redraws it, empties the password and stores the choice', async () => {
    const relay = new Relay({ fixture: sample_vault().handlers() });
    const session = await suite.open(relay);
    const { page } = session;
    try {
      assert.equal(await page.textContent('#unlock'), 'Atrakinti');
      await page.fill('#master', 'typed');
      await page.selectOption('#langSelect', 'en');
      await page.waitForSelector('text=Open Vault');
      assert.equal(await page.textContent('#unlock'), 'Unlock');
      assert.equal(await page.inputValue('#master'), '');
      assert.equal(await page.inputValue('#langSelect'), 'en');
      assert.deepEqual(await storage(page), { kelvora_lang: 'en' });
      await page.reload();
      await page.waitForSelector('#master');
      assert.equal(await page.textContent('#new'), 'Create New Vault');
    } finally {
      await session.finish();
    }
  });

  test('switching in the main view redraws it in the new language and keeps the vault open', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      await page.selectOption('#langSelect', 'de');
      await page.waitForSelector('text=Alle Einträge');
      assert.equal(await page.getAttribute('#search', 'placeholder'), 'Einträge suchen (Strg+F)...');
      assert.deepEqual(
        await page.locator('nav [data-cat] span').allTextContents(),
        ['▦ Alle Einträge', '◆ Persönlich', '◆ Arbeit', '◆ Banken'],
      );
      assert.equal(await page.textContent('#export'), '⇩ Exportieren');
      assert.ok(!(await is_locked(page)));
    } finally {
      await session.finish();
    }
  });

  test('a stored language that is none of the six reads as Lithuanian, also for open_entry_url', async () => {
    const vault = sample_vault();
    const relay = new Relay({ fixture: vault.handlers() });
    const session = await suite.open(relay, { storage: { kelvora_lang: 'xx', kelvora_sort: 'az' } });
    const { page } = session;
    try {
      assert.equal(await page.textContent('#unlock'), 'Atrakinti');
      assert.equal(await page.inputValue('#langSelect'), 'lt');
      await unlock(session, vault.masterPassword);
      await row_button(page, 'Bank login', 'data-open-url').click();
      const call = await relay.wait_for_call('open_entry_url');
      assert.deepEqual(call.args, { id: vault.entries[0].id, language: 'lt' });
      assert.deepEqual(Object.keys(await storage(page)).sort(), ['kelvora_lang', 'kelvora_sort']);
    } finally {
      await session.finish();
    }
  });
});

describe('search, sort and category filters', () => {
  test('sort orders are stable, stored and kept across a reload', async () => {
    const { session, page, vault } = await open_unlocked(suite);
    try {
      assert.deepEqual(await titles(page), ['Mail', 'Bank login', 'No password'], 'newest first by default');
      for (const [order, expected] of [
        ['oldest', ['No password', 'Bank login', 'Mail']],
        ['az', ['Bank login', 'Mail', 'No password']],
        ['za', ['No password', 'Mail', 'Bank login']],
        ['newest', ['Mail', 'Bank login', 'No password']],
      ]) {
        await page.selectOption('#sortSelect', order);
        assert.deepEqual(await titles(page), expected, order);
        assert.equal((await storage(page)).kelvora_sort, order);
      }
      await page.selectOption('#sortSelect', 'za');
      await page.reload();
      await unlock(session, vault.masterPassword);
      assert.equal(await page.inputValue('#sortSelect'), 'za');
      assert.deepEqual(await titles(page), ['No password', 'Mail', 'Bank login']);
    } finally {
      await session.finish();
    }
  });

  test('the sort function keeps equal entries in vault order and reads any time offset', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      const result = await page.evaluate(async () => {
        const { select_shown_entries } = await import('/assets/index-D-kGcD30.js');
        const e = (title, updatedAt) => ({ title, username: '', url: '', categoryId: 'c', updatedAt });
        const list = [
          e('b', '2026-01-01T10:00:00Z'),
          e('a', '2026-01-01T12:00:00+02:00'),
          e('c', '2026-01-01T10:00:00.000Z'),
          e('A', '2026-01-01T09:00:00.123456789Z'),
        ];
        const order = (o) => select_shown_entries(list, 'all', '', o).map((x) => x.title).join('');
        return { newest: order('newest'), oldest: order('oldest'), az: order('az'), unknown: order('whatever') };
      });
      // b, a (10:00Z) and c are the same instant: they keep their order in both directions.
      assert.deepEqual(result, { newest: 'bacA', oldest: 'Abac', az: 'aAbc', unknown: 'bacA' });
    } finally {
      await session.finish();
    }
  });

  test('a search keystroke parses no date and lower-cases only the typed text', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      // Sort once by date, so the first drawing of that order is behind us.
      await page.selectOption('#sortSelect', 'oldest');
      const counts = await page.evaluate(() => {
        const counted = { dates: 0, lower: 0 };
        const RealDate = window.Date;
        const lower = String.prototype.toLowerCase;
        window.Date = new Proxy(RealDate, {
          construct(target, args) {
            counted.dates += 1;
            return Reflect.construct(target, args);
          },
        });
        String.prototype.toLowerCase = function () {
          counted.lower += 1;
          return lower.call(this);
        };
        try {
          const field = document.querySelector('#search');
          field.value = 'a';
          field.dispatchEvent(new Event('input', { bubbles: true }));
        } finally {
          window.Date = RealDate;
          String.prototype.toLowerCase = lower;
        }
        return counted;
      });
      // The category names go through toLowerCase once each to find their translation.
      assert.equal(counts.dates, 0);
      assert.ok(counts.lower <= 1 + 3, `toLowerCase ran ${counts.lower} times`);
      assert.deepEqual(await titles(page), ['No password', 'Bank login', 'Mail']);
    } finally {
      await session.finish();
    }
  });

  test('search ignores case, matches across the joined fields and keeps focus and caret', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      await page.click('#search');
      await page.keyboard.type('BANK');
      assert.deepEqual(await titles(page), ['Bank login']);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'search');
      assert.equal(await page.inputValue('#search'), 'BANK');
      // Across the blank between user name and url.
      await page.fill('#search', 'nobody https://imp');
      assert.deepEqual(await titles(page), ['No password']);
      // Typing in the middle keeps the caret where it was.
      await page.fill('#search', 'mil');
      await page.evaluate(() => document.querySelector('#search').setSelectionRange(1, 1));
      await page.keyboard.type('a');
      assert.equal(await page.inputValue('#search'), 'mail');
      assert.deepEqual(
        await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart]),
        ['search', 2],
      );
      assert.deepEqual(await titles(page), ['Mail']);
      await page.fill('#search', 'zzz');
      assert.equal(await page.textContent('.empty'), 'Nėra įrašų. Pridėkite pirmąjį saugų prisijungimą.');
      assert.equal(await page.textContent('.title small'), '0');
    } finally {
      await session.finish();
    }
  });

  test('a search draws the rows and counts a whole redraw draws for the same text', async () => {
    const { session, page } = await open_unlocked(suite);
    const view = () =>
      page.evaluate(() =>
        ['nav', '.title', '.table'].map((selector) => document.querySelector(selector).outerHTML),
      );
    try {
      await page.click('[data-cat]:not([data-cat=all])');
      for (const text of ['a', 'ma', 'nothing like it', '']) {
        await page.fill('#search', text);
        const searched = await view();
        // A sort change redraws the whole view, reading the search text from the field.
        await page.evaluate(() => document.querySelector('#sortSelect').dispatchEvent(new Event('change')));
        assert.deepEqual(searched, await view(), `after typing ${JSON.stringify(text)}`);
        assert.equal(await page.inputValue('#search'), text);
      }
    } finally {
      await session.finish();
    }
  });

  test('a category shows its entries, heading and count; counts are per category', async () => {
    const { session, page, vault } = await open_unlocked(suite);
    try {
      assert.deepEqual(await page.locator('nav [data-cat] i').allTextContents(), ['3', '1', '1', '1']);
      await page.click(`nav [data-cat="${vault.categories[2].id}"]`);
      assert.equal(await page.textContent('.title h1'), 'Bankai');
      assert.equal(await page.textContent('.title small'), '1');
      assert.deepEqual(await titles(page), ['Bank login']);
      assert.equal(await page.getAttribute(`nav [data-cat="${vault.categories[2].id}"]`, 'class'), 'selected');
      // The choice stays across a lock and unlock of the same vault.
      await page.click('#lock');
      await unlock(session, vault.masterPassword);
      assert.equal(await page.textContent('.title h1'), 'Bankai');
      await page.click('nav [data-cat="all"]');
      assert.equal(await page.textContent('.title h1'), 'Visi įrašai');
      assert.equal((await titles(page)).length, 3);
    } finally {
      await session.finish();
    }
  });

  test('the category shown at the lock is shown again at the next unlock from a fresh page', async () => {
    const { session, page, vault } = await open_unlocked(suite);
    try {
      await page.click(`nav [data-cat="${vault.categories[2].id}"]`);
      await page.click('#lock');
      // The locked page leaves the choice in its address; the shell opens the fresh page there
      // (a load of that address, as a reload is).
      assert.equal(new URL(page.url()).hash, `#category=${vault.categories[2].id}`);
      await page.reload();
      await page.waitForSelector('section.auth #master');
      assert.equal(new URL(page.url()).hash, '', 'the fresh page drops the fragment it took');
      await unlock(session, vault.masterPassword);
      assert.equal(await page.textContent('.title h1'), 'Bankai');
    } finally {
      await session.finish();
    }
  });

  test('unlocking another vault while a category of the old one was selected shows all', async () => {
    const first = sample_vault();
    const second = sample_vault();
    let current = first;
    const relay = new Relay({
      fixture: {
        ...first.handlers(),
        unlock_vault: (args) => current.handlers().unlock_vault(args),
      },
    });
    const session = await suite.open(relay);
    const { page } = session;
    try {
      await unlock(session, first.masterPassword);
      await page.click(`nav [data-cat="${first.categories[1].id}"]`);
      await page.click('#lock');
      current = second;
      await unlock(session, second.masterPassword);
      assert.equal(await page.textContent('.title h1'), 'Visi įrašai');
    } finally {
      await session.finish();
    }
  });
});

describe('rows and categories', () => {
  test('the drawn view is node for node its markup parsed in one piece, with rows and without', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      // The markup read back and parsed whole gives the same nodes: no text split or merged
      // where the rows meet the table around them.
      const same_as_whole = () =>
        page.evaluate(() => {
          const app = document.querySelector('#app');
          const whole = app.cloneNode(false);
          whole.innerHTML = app.innerHTML;
          const table = app.querySelector('.table');
          return {
            equal: whole.isEqualNode(app),
            around: [table.firstChild.data, table.lastChild.data],
            rows: table.querySelectorAll('.row').length,
            empty: table.querySelectorAll('.empty').length,
          };
        });
      assert.deepEqual(await same_as_whole(), { equal: true, around: ['\n    ', '\n  '], rows: 3, empty: 0 });
      await page.fill('#search', 'nothing like it');
      await page.waitForSelector('.empty');
      assert.deepEqual(await same_as_whole(), { equal: true, around: ['\n    ', '\n  '], rows: 0, empty: 1 });
    } finally {
      await session.finish();
    }
  });

  test('an entry without a password shows a dash and disabled copy and reveal', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      const row = page.locator('.row', { hasText: 'No password' });
      assert.equal(await row.locator('.secret-value').textContent(), '—');
      assert.ok(await row.locator('[data-copy]').isDisabled());
      assert.ok(await row.locator('[data-toggle]').isDisabled());
      const mail = page.locator('.row', { hasText: 'Mail' });
      assert.equal(await mail.locator('.secret-value').textContent(), '••••••••••••');
      assert.equal(await mail.locator('div').nth(3).textContent(), '—', 'no url');
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.secret-value')).userSelect), 'none');
      assert.equal(relay.count('reveal_entry_password'), 0);
    } finally {
      await session.finish();
    }
  });

  test('reveal shows the password, hiding sends nothing, and a redraw masks it again', async () => {
    const { session, relay, page, vault } = await open_unlocked(suite);
    try {
      const toggle = row_button(page, 'Bank login', 'data-toggle');
      await toggle.click();
      await page.waitForSelector(`.secret-value >> text=${SECRETS.password}`);
      assert.equal(await toggle.textContent(), '◉');
      assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
      assert.deepEqual(relay.calls.find((c) => c.cmd === 'reveal_entry_password').args, { id: vault.entries[0].id });
      await toggle.click();
      assert.equal(await page.locator('.row', { hasText: 'Bank login' }).locator('.secret-value').textContent(), '••••••••••••');
      assert.equal(await toggle.getAttribute('aria-pressed'), 'false');
      assert.equal(relay.count('reveal_entry_password'), 1);
      await toggle.click();
      await page.waitForSelector(`.secret-value >> text=${SECRETS.password}`);
      await page.fill('#search', 'bank');
      assert.equal(await page.locator(`text=${SECRETS.password}`).count(), 0);
    } finally {
      await session.finish();
    }
  });

  test('a reveal reply that comes after the rows were rebuilt is dropped', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      const held = relay.hold('reveal_entry_password');
      await row_button(page, 'Bank login', 'data-toggle').click();
      await held.arrived;
      await page.fill('#search', 'b');
      held.release();
      await relay.wait_for_call('reveal_entry_password');
      await settle(page);
      assert.equal(await page.locator(`text=${SECRETS.password}`).count(), 0);
      assert.equal(await row_button(page, 'Bank login', 'data-toggle').getAttribute('aria-pressed'), 'false');
    } finally {
      await session.finish();
    }
  });

  test('copy shows the notice; an address goes to open_entry_url', async () => {
    const { session, relay, page, vault } = await open_unlocked(suite);
    try {
      const notice = session.expect_dialog({ type: 'alert', message: 'Nukopijuota. Iškarpinė bus išvalyta po 20 s.' });
      await row_button(page, 'Bank login', 'data-copy').click();
      await notice;
      assert.deepEqual(relay.calls.find((c) => c.cmd === 'copy_entry_password').args, { id: vault.entries[0].id });
      await row_button(page, 'Bank login', 'data-open-url').click();
      await relay.wait_for_call('open_entry_url');
    } finally {
      await session.finish();
    }
  });

  test('adding a category sends the answer as typed; empty or Cancel sends nothing', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      session.expect_dialog({ type: 'prompt', message: 'Kategorija:', text: '' });
      await page.click('#cat');
      session.expect_dialog({ type: 'prompt', message: 'Kategorija:', accept: false });
      await page.click('#cat');
      await settle(page);
      assert.equal(relay.count('add_category'), 0);
      const asked = session.expect_dialog({ type: 'prompt', message: 'Kategorija:', text: '  Kelionės  ' });
      await page.click('#cat');
      assert.equal((await asked).defaultValue, '');
      await page.waitForSelector('nav >> text=Kelionės');
      assert.deepEqual(relay.calls.find((c) => c.cmd === 'add_category').args, { name: '  Kelionės  ' });
    } finally {
      await session.finish();
    }
  });

  test('renaming to the shown name, to blanks or to the translated name sends nothing', async () => {
    const vault = sample_vault();
    const { session, relay, page } = await open_unlocked(suite, vault, {}, { storage: { kelvora_lang: 'en' } });
    try {
      const personal = vault.categories[0];
      for (const answer of ['Personal', '   ', ' Personal ']) {
        const asked = session.expect_dialog({ type: 'prompt', message: 'New category name:', text: answer });
        await page.locator(`nav [data-cat="${personal.id}"]`).click({ button: 'right' });
        await page.click('#ctxEditCat');
        assert.equal((await asked).defaultValue, 'Personal');
      }
      await settle(page);
      assert.equal(relay.count('rename_category'), 0);
      session.expect_dialog({ type: 'prompt', text: '  Family  ' });
      await page.locator(`nav [data-cat="${personal.id}"]`).click({ button: 'right' });
      await page.click('#ctxEditCat');
      await page.waitForSelector('nav >> text=Family');
      assert.deepEqual(relay.calls.find((c) => c.cmd === 'rename_category').args, { id: personal.id, name: 'Family' });
    } finally {
      await session.finish();
    }
  });

  test('the category menu opens at the pointer and goes away on a click outside', async () => {
    const { session, page, vault } = await open_unlocked(suite);
    try {
      const button = page.locator(`nav [data-cat="${vault.categories[1].id}"]`);
      await button.click({ button: 'right', position: { x: 10, y: 5 } });
      const box = await button.boundingBox();
      const menu = page.locator('.context-menu');
      const style = await menu.getAttribute('style');
      assert.match(style, /position:fixed/);
      assert.match(style, new RegExp(`left:${Math.round(box.x + 10)}px`));
      assert.match(style, /z-index:9999/);
      assert.equal(await page.textContent('#ctxEditCat'), '✎ Redaguoti kategoriją');
      assert.equal(await page.textContent('#ctxDelCat'), '🗑 Ištrinti kategoriją');
      await page.clock.runFor(60);
      await page.mouse.click(700, 400);
      assert.equal(await menu.count(), 0);
      // "all" has no menu.
      await page.locator('nav [data-cat="all"]').click({ button: 'right' });
      assert.equal(await menu.count(), 0);
    } finally {
      await session.finish();
    }
  });
});

describe('shortcuts', () => {
  test('Ctrl+N does nothing while locked; opens an editor, also over an open one', async () => {
    const vault = sample_vault();
    const relay = new Relay({ fixture: vault.handlers() });
    const session = await suite.open(relay);
    const { page } = session;
    try {
      await page.keyboard.press('Control+n');
      assert.equal(await open_dialog_count(page), 0);
      await unlock(session, vault.masterPassword);
      await page.keyboard.press('Control+n');
      await page.waitForSelector('dialog[open] h2 >> text=Naujas įrašas');
      await page.keyboard.press('Control+N');
      assert.equal(await open_dialog_count(page), 2);
      await page.keyboard.press('Escape');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('dialog'));
      await page.keyboard.press('Control+f');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'search');
      await page.keyboard.press('Escape');
      assert.notEqual(await page.evaluate(() => document.activeElement.id), 'search');
      assert.equal(relay.count('add_or_update_entry'), 0);
    } finally {
      await session.finish();
    }
  });
});

describe('new vault', () => {
  for (const [name, password, sent] of [
    ['13 ASCII characters are refused by the page', 'a'.repeat(13), false],
    ['14 ASCII characters are sent', 'a'.repeat(14), true],
    ['7 emoji are 14 UTF-16 units and are sent', '😀'.repeat(7), true],
  ]) {
    test(name, async () => {
      const relay = new Relay({ fixture: sample_vault().handlers() });
      const session = await suite.open(relay);
      const { page } = session;
      try {
        await page.click('#new');
        await page.waitForSelector('dialog[open] #newVaultPassword');
        assert.equal(await page.getAttribute('#newVaultPassword', 'type'), 'password');
        assert.match(await page.textContent('dialog label'), /mažiausiai 14 simbolių/);
        await page.fill('#newVaultPassword', password);
        const message = session.expect_dialog({
          type: 'alert',
          message: sent ? 'Seifas sėkmingai sukurtas!' : 'Slaptažodis turi būti bent 14 simbolių.',
        });
        await page.click('#newVaultConfirm');
        await message;
        assert.equal(await open_dialog_count(page), 0);
        assert.equal(relay.count('create_vault'), sent ? 1 : 0);
        if (sent) {
          assert.deepEqual(relay.calls.find((c) => c.cmd === 'create_vault').args, { password, requireKeyfile: false });
          assert.ok(await page.locator('.shell #search').isVisible());
        } else {
          assert.ok(await is_locked(page));
        }
      } finally {
        await session.finish();
      }
    });
  }

  test('Cancel and Escape end the step with nothing sent', async () => {
    const relay = new Relay({ fixture: sample_vault().handlers() });
    const session = await suite.open(relay);
    const { page } = session;
    try {
      await page.click('#new');
      await page.fill('#newVaultPassword', 'a'.repeat(20));
      await page.click('#newVaultCancel');
      await page.click('#new');
      await page.fill('#newVaultPassword', 'a'.repeat(20));
      await page.press('#newVaultPassword', 'Escape');
      await page.waitForFunction(() => !document.querySelector('dialog'));
      assert.equal(relay.count('create_vault'), 0);
    } finally {
      await session.finish();
    }
  });

  test('an unlock rejection is shown and the typed password stays', async () => {
    const relay = new Relay({ fixture: sample_vault().handlers() });
    const session = await suite.open(relay);
    const { page } = session;
    try {
      await page.fill('#master', 'wrong');
      const shown = session.expect_dialog({ type: 'alert', message: 'Neteisingas pagrindinis slaptažodis' });
      await page.click('#unlock');
      await shown;
      assert.equal(await page.inputValue('#master'), 'wrong');
      // Enter in the field does nothing.
      await page.press('#master', 'Enter');
      await settle(page);
      assert.equal(relay.count('unlock_vault'), 1);
    } finally {
      await session.finish();
    }
  });
});

describe('entry editor', () => {
  test('a new entry is sent exactly as typed, with the first category preselected', async () => {
    const { session, relay, page, vault } = await open_unlocked(suite);
    try {
      await page.click('#add2');
      await page.waitForSelector('dialog[open]');
      assert.equal(await page.textContent('dialog #modalGenBtn'), '⚄ ⚄ Generuoti');
      assert.equal(await page.locator('dialog #del').count(), 0);
      assert.equal(await page.inputValue('dialog [name=categoryId]'), vault.categories[0].id);
      // Validation: no title, no password, a url without a scheme.
      await page.click('dialog button[value=save]');
      await page.fill('dialog [name=title]', '  Spaced title ');
      await page.fill('dialog [name=username]', ' user ');
      await page.fill('dialog [name=url]', 'example.com');
      await page.fill('dialog [name=password]', ' p ');
      await page.click('dialog button[value=save]');
      await settle(page);
      assert.equal(relay.count('add_or_update_entry'), 0, 'a url without a scheme blocks saving');
      await page.fill('dialog [name=url]', 'https://example.com/a?b=c');
      await page.fill('dialog [name=notes]', 'line one\nline two');
      await page.fill('dialog [name=totpSecret]', ' JBSW ');
      await page.selectOption('dialog [name=categoryId]', vault.categories[2].id);
      await page.click('dialog button[value=save]');
      await relay.wait_for_call('add_or_update_entry');
      await page.waitForSelector('.row >> text=Spaced title');
      assert.deepEqual(relay.calls.find((c) => c.cmd === 'add_or_update_entry').args, {
        input: {
          id: null,
          title: '  Spaced title ',
          username: ' user ',
          password: ' p ',
          url: 'https://example.com/a?b=c',
          notes: 'line one\nline two',
          categoryId: vault.categories[2].id,
          totpSecret: ' JBSW ',
        },
      });
      assert.equal(await open_dialog_count(page), 0);
    } finally {
      await session.finish();
    }
  });

  test('editing loads the detail and sends the entry id; the × button saves nothing', async () => {
    const { session, relay, page, vault } = await open_unlocked(suite);
    try {
      await row_button(page, 'Bank login', 'data-edit').click();
      await page.waitForSelector('dialog[open] #del');
      assert.equal(await page.textContent('dialog h2'), 'Redaguoti įrašą');
      assert.equal(await page.inputValue('dialog [name=password]'), SECRETS.password);
      assert.equal(await page.inputValue('dialog [name=categoryId]'), vault.categories[2].id);
      // Secrets are field values only, never markup.
      assert.ok(!(await page.evaluate(() => document.documentElement.outerHTML)).includes(SECRETS.password));
      await page.click('#modalCloseX');
      assert.equal(relay.count('add_or_update_entry'), 0);
      await row_button(page, 'Bank login', 'data-edit').click();
      await page.fill('dialog [name=title]', 'Bank login 2');
      await page.click('dialog button[value=save]');
      await page.waitForSelector('.row >> text=Bank login 2');
      const input = relay.calls.find((c) => c.cmd === 'add_or_update_entry').args.input;
      assert.equal(input.id, vault.entries[0].id);
      assert.equal(input.password, SECRETS.password);
    } finally {
      await session.finish();
    }
  });

  test('the detail of an entry removed meanwhile is dropped and no editor opens', async () => {
    const vault = sample_vault();
    const { session, relay, page } = await open_unlocked(suite, vault);
    try {
      const held = relay.hold('get_entry_detail');
      await row_button(page, 'Mail', 'data-edit').click();
      await held.arrived;
      vault.entries = vault.entries.filter((e) => e.title !== 'Mail');
      await page.click('#import');
      await page.waitForFunction(() => !document.body.innerText.includes('Mail'));
      held.release();
      await relay.wait_for_call('get_entry_detail');
      await settle(page);
      assert.equal(await open_dialog_count(page), 0);
    } finally {
      await session.finish();
    }
  });

  test('the generator hands its password to the editor', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      await page.click('#add2');
      await page.click('dialog #modalGenBtn');
      await page.waitForSelector(`#genRes >> text=${SECRETS.generated}`);
      const generated = await page.textContent('#genRes');
      await page.click('#genUseBtn');
      assert.equal(await page.inputValue('dialog [name=password]'), generated);
      await page.waitForFunction(() => document.querySelectorAll('dialog').length === 1);
      assert.ok(await page.locator('dialog[open] #modalPassInput').isVisible());
    } finally {
      await session.finish();
    }
  });
});

describe('theme and layout', () => {
  test('the light theme swaps the colours; only the basic generator result turns dark green', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      const bg = () => page.evaluate(() => getComputedStyle(document.querySelector('aside')).backgroundColor);
      assert.equal(await bg(), 'rgb(26, 27, 32)');
      await page.click('#theme');
      assert.equal(await bg(), 'rgb(255, 255, 255)');
      await page.click('#add2');
      await page.click('dialog #modalGenBtn');
      await page.waitForSelector(`#genRes >> text=${SECRETS.generated}`);
      const colours = await page.evaluate(() =>
        ['#genRes', '#bitsVal'].map((id) => getComputedStyle(document.querySelector(id)).color),
      );
      assert.deepEqual(colours, ['rgb(4, 120, 87)', 'rgb(4, 120, 87)']);
      await page.click('#openAdvancedGenerator');
      await page.waitForSelector(`#extGenResult >> text=${SECRETS.advanced}`);
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('#extGenResult')).color), 'rgb(0, 255, 153)');
      assert.deepEqual(Object.keys(await storage(page)), [], 'the theme is not stored');
    } finally {
      await session.finish();
    }
  });

  test('a long address wraps inside its column', async () => {
    const vault = sample_vault();
    vault.entries[0].url = `https://example.com/${'a'.repeat(400)}`;
    const { session, page } = await open_unlocked(suite, vault);
    try {
      const widths = await page.evaluate(() => ({
        table: document.querySelector('.table').scrollWidth,
        view: document.querySelector('.table').clientWidth,
        link: document.querySelector('.external-link').getBoundingClientRect().width,
      }));
      assert.ok(widths.table <= widths.view, `table widened: ${JSON.stringify(widths)}`);
      assert.ok(widths.link < 300);
    } finally {
      await session.finish();
    }
  });
});
