// The page as a keyboard and a screen reader meet it: where the focus stands after every redraw,
// the category menu's keys, Tab cycles without a stop on nothing, and the names, roles and states
// in Chromium's own accessibility tree (read through the DevTools protocol).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { BrowserSuite, Relay, SECRETS, open_unlocked, sample_vault, settle } from './support/page_helpers.mjs';

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

// What has the focus, in words a failure can show.
const focused = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return 'body';
    if (element.id) return `#${element.id}`;
    if (element.classList.contains('row')) return `row ${element.querySelector('b').textContent}`;
    const data = Object.entries(element.dataset)[0];
    return data ? `[${data[0]}=${data[1]}]` : element.tagName;
  });

// The non-ignored nodes of Chromium's accessibility tree: role, name and the states asked about.
// The tree is built as it is asked for: it is read until two readings agree.
async function ax_nodes(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Accessibility.enable');
  const read = async () => {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    return nodes;
  };
  let nodes = await read();
  for (;;) {
    const again = await read();
    if (JSON.stringify(again) === JSON.stringify(nodes)) break;
    nodes = again;
  }
  await cdp.detach();
  return nodes
    .filter((node) => !node.ignored)
    .map((node) => {
      const properties = Object.fromEntries((node.properties ?? []).map((p) => [p.name, p.value.value]));
      return { role: node.role?.value, name: node.name?.value ?? '', ...properties };
    });
}

const named = (nodes, role, name) => nodes.filter((node) => node.role === role && node.name === name);

describe('the focus across redraws', () => {
  test('a language chosen on the unlock screen keeps it on the language choice', async () => {
    const relay = new Relay({ fixture: sample_vault().handlers() });
    const session = await suite.open(relay);
    const { page } = session;
    try {
      await page.focus('#langSelect');
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.evaluate(() => document.querySelector('h2').textContent), 'Open Vault');
      assert.equal(await focused(page), '#langSelect');
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'ru');
      assert.equal(await focused(page), '#langSelect');
    } finally {
      await session.finish();
    }
  });

  test('after unlocking it is on the search field', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      assert.equal(await focused(page), '#search');
    } finally {
      await session.finish();
    }
  });

  test('choosing a category, the sort order or the language keeps it on the same control, so the next key goes on from there', async () => {
    const { session, page, vault } = await open_unlocked(suite);
    try {
      await page.focus(`nav [data-cat="${vault.categories[2].id}"]`);
      await page.keyboard.press('Enter');
      assert.equal(await page.evaluate(() => document.querySelector('h1').textContent), 'Bankai');
      assert.equal(await focused(page), `[cat=${vault.categories[2].id}]`);
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(page), `[cat=${vault.categories[1].id}]`);

      await page.focus('#sortSelect');
      const orders = [];
      for (let i = 0; i < 3; i += 1) {
        await page.keyboard.press('ArrowDown');
        orders.push(await page.evaluate(() => localStorage.getItem('kelvora_sort')));
        assert.equal(await focused(page), '#sortSelect');
      }
      assert.deepEqual(orders, ['oldest', 'az', 'za']);

      await page.focus('#langSelect');
      await page.selectOption('#langSelect', 'en');
      assert.equal(await page.evaluate(() => document.querySelector('#cat').textContent), '＋ Category');
      assert.equal(await focused(page), '#langSelect');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), '#cat');
    } finally {
      await session.finish();
    }
  });

  test('after saving it is on the saved entry’s row, for a change and for a new entry', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      await page.focus('.row:has-text("Mail") [data-edit]');
      await page.keyboard.press('Enter');
      await page.waitForSelector('dialog[open] input[name="title"]');
      await page.waitForFunction(() => document.querySelector('dialog[open] input[name="title"]').value === 'Mail');
      await page.fill('dialog[open] input[name="title"]', 'Mail changed');
      await page.click('dialog[open] button[value="save"]');
      await page.waitForFunction(() => document.activeElement.classList.contains('row'));
      assert.equal(await focused(page), 'row Mail changed');

      await page.keyboard.press('Control+n');
      await page.fill('dialog[open] input[name="title"]', 'Brand new');
      await page.fill('dialog[open] input[name="password"]', 'new-pass');
      await page.click('dialog[open] button[value="save"]');
      await page.waitForFunction(() => document.activeElement.classList.contains('row') && document.activeElement.textContent.includes('Brand new'));
      assert.equal(await focused(page), 'row Brand new');
      // The row shows that it has the focus.
      assert.match(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), /solid|auto/);
    } finally {
      await session.finish();
    }
  });

  test('adding, renaming and deleting a category and importing keep it on the control that was used', async () => {
    const { session, page, vault } = await open_unlocked(suite);
    try {
      session.expect_dialog({ type: 'prompt', message: 'Kategorija:', text: 'Kelionės' });
      await page.focus('#cat');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('nav').textContent.includes('Kelionės'));
      assert.equal(await focused(page), '#cat');

      const id = vault.categories[1].id;
      await page.focus(`nav [data-cat="${id}"]`);
      session.expect_dialog({ type: 'prompt', message: 'Naujas kategorijos pavadinimas:', text: 'Darbas 2' });
      await page.keyboard.press('Shift+F10');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('nav').textContent.includes('Darbas 2'));
      assert.equal(await focused(page), `[cat=${id}]`);

      const added = await page.evaluate(() => [...document.querySelectorAll('nav [data-cat]')].find((b) => b.textContent.includes('Kelionės')).dataset.cat);
      await page.focus(`nav [data-cat="${added}"]`);
      await page.keyboard.press('Shift+F10');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#reauthPassword');
      await page.keyboard.type(vault.masterPassword);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !document.querySelector('nav').textContent.includes('Kelionės'));
      assert.equal(await focused(page), '[cat=all]');

      await page.focus('#import');
      await page.keyboard.press('Enter');
      await settle(page);
      await page.waitForFunction(() => document.activeElement.id === 'import');
      assert.equal(await focused(page), '#import');
    } finally {
      await session.finish();
    }
  });
});

describe('the category menu from the keyboard', () => {
  test('is a menu of two items that Up, Down, Home and End move between; Tab closes it and goes on from its category', async () => {
    const { session, page, vault } = await open_unlocked(suite);
    try {
      const id = vault.categories[0].id;
      const buttons = await page.evaluate(() => [...document.querySelectorAll('nav [data-cat]')].map((b) => [b.dataset.cat, b.getAttribute('aria-haspopup')]));
      assert.deepEqual(buttons.map(([, popup]) => popup), [null, 'menu', 'menu', 'menu']);
      await page.focus(`nav [data-cat="${id}"]`);
      await page.keyboard.press('ContextMenu');
      await page.waitForSelector('.context-menu');
      const roles = await page.evaluate(() => [document.querySelector('.context-menu').getAttribute('role'), ...[...document.querySelectorAll('.context-menu button')].map((b) => b.getAttribute('role'))]);
      assert.deepEqual(roles, ['menu', 'menuitem', 'menuitem']);
      const steps = [];
      for (const key of ['ArrowDown', 'ArrowDown', 'ArrowUp', 'End', 'Home']) {
        await page.keyboard.press(key);
        steps.push(await focused(page));
      }
      assert.deepEqual(steps, ['#ctxDelCat', '#ctxEditCat', '#ctxDelCat', '#ctxDelCat', '#ctxEditCat']);
      await page.keyboard.press('Tab');
      assert.equal(await page.locator('.context-menu').count(), 0);
      assert.equal(await focused(page), `[cat=${vault.categories[1].id}]`);
      // Focus that leaves the menu by other means closes it too.
      await page.focus(`nav [data-cat="${id}"]`);
      await page.keyboard.press('Shift+F10');
      await page.waitForSelector('.context-menu');
      await page.focus('#search');
      assert.equal(await page.locator('.context-menu').count(), 0);
    } finally {
      await session.finish();
    }
  });
});

describe('Tab cycles', () => {
  // Tabs through `count` stops and back; every stop is a control of `scope`.
  async function cycle(page, scope, shift) {
    const stops = await page.evaluate((selector) => {
      const root = document.querySelector(selector);
      return [...root.querySelectorAll('button, input, select, textarea')].filter((e) => !e.disabled && e.getClientRects().length > 0).length;
    }, scope);
    const seen = [];
    for (let i = 0; i < stops + 3; i += 1) {
      await page.keyboard.press(shift ? 'Shift+Tab' : 'Tab');
      seen.push(await page.evaluate((selector) => {
        const element = document.activeElement;
        return element !== document.body && document.querySelector(selector).contains(element) && element.getClientRects().length > 0;
      }, scope));
    }
    return seen;
  }

  test('in the main view, the editor and the health report every Tab and Shift+Tab stops on a visible control of the page', async () => {
    const vault = sample_vault();
    const { session, page } = await open_unlocked(suite, vault, {
      security_health_report: () => ({ score: 50, entriesWithPassword: 2, weakCount: 1, reusedEntryCount: 0, oldCount: 0, unknownAgeCount: 0, findings: [{ entryId: vault.entries[0].id, title: 'Bank login', username: 'jonas', categoryName: 'Bankai', findingType: 'weak', ageDays: null, reusedGroupSize: null }] }),
    });
    try {
      for (const shift of [false, true]) assert.ok((await cycle(page, 'body', shift)).every(Boolean), `main view, shift ${shift}`);
      await page.keyboard.press('Control+n');
      await page.waitForSelector('dialog[open] input[name="title"]');
      for (const shift of [false, true]) assert.ok((await cycle(page, 'dialog[open]', shift)).every(Boolean), `editor, shift ${shift}`);
      await page.keyboard.press('Escape');
      await page.click('#securityHealthBtn');
      await page.waitForSelector('dialog.health-modal[open] [data-health-entry]');
      await page.focus('#healthClose');
      for (const shift of [false, true]) assert.ok((await cycle(page, 'dialog[open]', shift)).every(Boolean), `health, shift ${shift}`);
    } finally {
      await session.finish();
    }
  });
});

describe('names, roles and states', () => {
  test('row buttons, close buttons and the health report’s buttons say what and which entry; titles stay text', async () => {
    const vault = sample_vault();
    vault.entries[1].title = 'Mail <b>"x" & \'y\'</b>';
    const { session, page } = await open_unlocked(suite, vault, {
      security_health_report: () => ({
        score: 50, entriesWithPassword: 2, weakCount: 2, reusedEntryCount: 0, oldCount: 0, unknownAgeCount: 0,
        findings: vault.entries.slice(0, 2).map((e) => ({ entryId: e.id, title: e.title, username: e.username, categoryName: 'Bankai', findingType: 'weak', ageDays: null, reusedGroupSize: null })),
      }),
    });
    try {
      const hostile = vault.entries[1].title;
      let nodes = await ax_nodes(page);
      for (const title of ['Bank login', hostile]) {
        assert.equal(named(nodes, 'button', `Kopijuoti: ${title}`).length, 1, `copy ${title}: ${nodes.filter((n) => n.role === 'button').map((n) => n.name).join(' | ')}`);
        assert.equal(named(nodes, 'button', `Redaguoti įrašą: ${title}`).length, 1, `edit ${title}`);
        const reveal = named(nodes, 'button', `Slaptažodis: ${title}`);
        assert.equal(reveal.length, 1, `reveal ${title}`);
        assert.equal(reveal[0].pressed, 'false');
      }
      assert.equal(await page.locator('.row b b').count(), 0, 'the title is not markup');
      await page.click('.row:has-text("Bank login") [data-toggle]');
      await page.waitForFunction(() => document.querySelector('[data-toggle][aria-pressed="true"]'));
      nodes = await ax_nodes(page);
      assert.equal(named(nodes, 'button', 'Slaptažodis: Bank login')[0].pressed, 'true');
      // The revealed password is the cell's text, and in no button's name.
      assert.ok(!nodes.some((node) => node.role === 'button' && node.name.includes(SECRETS.password)), 'a revealed password in a name');

      await page.click('#securityHealthBtn');
      await page.waitForSelector('dialog.health-modal[open] [data-health-entry]');
      nodes = await ax_nodes(page);
      for (const title of ['Bank login', hostile]) assert.equal(named(nodes, 'button', `Atidaryti įrašą: ${title}`).length, 1, `open ${title}`);
      assert.equal(named(nodes, 'dialog', 'Saugumo būklė').length, 1);
      assert.equal(named(nodes, 'button', 'Uždaryti').length, 2, 'the × and the Close button');
      const filters = await page.evaluate(() => [...document.querySelectorAll('[data-health-filter]')].map((b) => b.getAttribute('aria-pressed')));
      assert.deepEqual(filters, ['true', 'false', 'false', 'false']);
      await page.click('[data-health-filter="weak"]');
      assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('[data-health-filter]')].map((b) => b.getAttribute('aria-pressed'))), ['false', 'true', 'false', 'false']);
    } finally {
      await session.finish();
    }
  });

  test('the selects, sliders, search field and editor fields have their own names, never their values', async () => {
    const { session, page } = await open_unlocked(suite, sample_vault(), {}, { storage: { kelvora_lang: 'en' } });
    try {
      let nodes = await ax_nodes(page);
      assert.equal(named(nodes, 'combobox', 'Language').length, 1);
      assert.equal(named(nodes, 'combobox', 'Sort order').length, 1);
      assert.equal(named(nodes, 'textbox', 'Search (Ctrl+F)...').length, 1);
      await page.click('.row:has-text("Bank login") [data-edit]');
      await page.waitForFunction(() => document.querySelector('dialog[open] input[name="password"]')?.value !== '');
      nodes = await ax_nodes(page);
      assert.equal(named(nodes, 'dialog', 'Edit Entry').length, 1);
      for (const [role, name] of [['textbox', 'Pavadinimas'], ['textbox', 'Vartotojo vardas'], ['textbox', 'Slaptažodis'], ['textbox', 'URL'], ['combobox', 'Kategorija'], ['textbox', 'TOTP Base32 raktas (neprivalomas)'], ['textbox', 'Pastabos'], ['button', '⚄ Generate']]) {
        assert.equal(named(nodes, role, name).length, 1, `${role} ${name}: ${nodes.filter((n) => n.role === role).map((n) => n.name).join(' | ')}`);
      }
      assert.equal(named(nodes, 'button', 'Close').length, 1);
      // On the English page the fixed Lithuanian labels and buttons say they are Lithuanian.
      const languages = await page.evaluate(() =>
        [...document.querySelectorAll('dialog[open] label > span, dialog[open] .actions button')].map((e) => e.closest('[lang]').lang),
      );
      assert.equal(languages.length, 9);
      assert.ok(languages.every((code) => code === 'lt'), languages.join(','));
      await page.click('#modalGenBtn');
      await page.waitForSelector('dialog.generator-modal[open] #lenRange');
      nodes = await ax_nodes(page);
      assert.equal(named(nodes, 'slider', 'Character Length').length, 1);
      assert.equal(named(nodes, 'dialog', 'Password Generator').length, 1);
      await page.click('#openAdvancedGenerator');
      await page.waitForSelector('#extLength');
      nodes = await ax_nodes(page);
      assert.equal(named(nodes, 'slider', 'Character Length').length, 1);
    } finally {
      await session.finish();
    }
  });

  test('the list is a table with column heads, the selected category is current, and the unlock screen’s dialog has a name', async () => {
    const { session, page, vault } = await open_unlocked(suite);
    try {
      const nodes = await ax_nodes(page);
      assert.equal(named(nodes, 'table', 'Visi įrašai').length, 1);
      assert.equal(nodes.filter((n) => n.role === 'columnheader').length, 6);
      assert.equal(nodes.filter((n) => n.role === 'row').length, 4);
      assert.equal(nodes.filter((n) => n.role === 'cell').length, 18);
      const current = async () => page.evaluate(() => [...document.querySelectorAll('[aria-current]')].map((b) => `${b.dataset.cat}=${b.getAttribute('aria-current')}`));
      assert.deepEqual(await current(), ['all=true']);
      await page.click(`nav [data-cat="${vault.categories[0].id}"]`);
      assert.deepEqual(await current(), [`${vault.categories[0].id}=true`]);
      await page.click('#lock');
      await page.waitForSelector('#new');
      await page.click('#new');
      await page.waitForSelector('#newVaultPassword');
      const auth = await ax_nodes(page);
      assert.equal(named(auth, 'dialog', 'Sukurti naują seifą').length, 1);
      assert.equal(named(auth, 'textbox', 'Sukurkite pagrindinį slaptažodį (mažiausiai 14 simbolių):').length, 1);
      await page.click('#newVaultCancel');
    } finally {
      await session.finish();
    }
  });

  test('status changes are read out: the shown count after a search and the entropy line, with no secret in a live region', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      await page.type('#search', 'mail');
      assert.equal(await page.evaluate(() => document.querySelector('[role="status"]#viewStatus').textContent), 'Visi įrašai: 1');
      await page.click('#add2');
      await page.click('dialog[open] #modalGenBtn');
      await page.waitForFunction(() => document.querySelector('#bitsVal').textContent !== '0 bits');
      const lines = await page.evaluate(() => [...document.querySelectorAll('[role="status"], [aria-live]')].map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
      assert.ok(lines.some((line) => /Entropijos stiprumas: ?\d+\.\d bits/.test(line)), lines.join(' | '));
      assert.ok(!lines.some((line) => line.includes(SECRETS.generated.slice(0, 8))), 'a generated password in a live region');
      await page.click('#genClose');
      await page.click('dialog[open] #modalCloseX');
      await page.click('#lock');
      await page.waitForSelector('#master');
      assert.equal(await page.evaluate(() => document.querySelector('#viewStatus')?.textContent ?? ''), '');
    } finally {
      await session.finish();
    }
  });
});
