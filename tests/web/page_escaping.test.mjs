// Texts from the vault, the user, the build information and the back end show as text in every
// place they appear and run nothing.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  BrowserSuite,
  GENERATOR_FIXTURE,
  Relay,
  ScriptedVault,
  category,
  entry,
  row_button,
  unlock,
} from './support/page_helpers.mjs';

const HOSTILE = `<img src=x onerror="window.__pwned=1">"'&amp;<b>x</b>' onmouseover='window.__pwned=2' <script>window.__pwned=3</script>`;

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

async function nothing_ran(page) {
  return page.evaluate(() => ({
    pwned: window.__pwned,
    images: document.querySelectorAll('img').length,
    scripts: document.querySelectorAll('script').length,
    handlers: Array.from(document.querySelectorAll('*')).flatMap((el) =>
      Array.from(el.attributes).filter((a) => a.name.startsWith('on')).map((a) => `${el.tagName} ${a.name}`),
    ),
    bold: Array.from(document.querySelectorAll('b')).filter((b) => b.textContent === 'x').length,
  }));
}

test('hostile texts show as text in every field and run nothing', async () => {
  const hostileCategory = category(HOSTILE);
  const vault = new ScriptedVault({
    categories: [hostileCategory],
    entries: [
      entry({
        title: HOSTILE,
        username: HOSTILE,
        password: HOSTILE,
        url: `https://x.example/${HOSTILE}`,
        notes: HOSTILE,
        totpSecret: HOSTILE,
        categoryId: hostileCategory.id,
      }),
    ],
  });
  const buildInfo = { productName: HOSTILE, version: HOSTILE, distributionMode: HOSTILE, architecture: HOSTILE };
  const report = {
    score: 40,
    entriesWithPassword: 1,
    weakCount: 1,
    reusedEntryCount: 0,
    oldCount: 0,
    unknownAgeCount: 0,
    findings: [
      {
        entryId: vault.entries[0].id,
        title: HOSTILE,
        username: HOSTILE,
        categoryName: HOSTILE,
        findingType: 'weak',
        ageDays: null,
        reusedGroupSize: null,
      },
    ],
  };
  const relay = new Relay({
    fixture: vault.handlers({
      ...GENERATOR_FIXTURE,
      get_build_info: () => buildInfo,
      security_health_report: () => report,
      copy_entry_password: () => {
        throw HOSTILE;
      },
    }),
  });
  const session = await suite.open(relay, { storage: { kelvora_lang: 'en' } });
  const { page } = session;
  try {
    assert.equal(await page.title(), HOSTILE);
    assert.equal(await page.textContent('.brand h1'), HOSTILE);
    await unlock(session, vault.masterPassword);

    assert.equal(await page.textContent('.logo b'), HOSTILE);
    assert.equal(await page.textContent(`nav [data-cat="${hostileCategory.id}"] span`), `◆ ${HOSTILE}`);
    const row = page.locator('.row');
    assert.equal(await row.locator('b').first().textContent(), HOSTILE);
    assert.equal(await row.locator('div').nth(1).textContent(), HOSTILE);
    assert.equal(await row.locator('.external-link').textContent(), `https://x.example/${HOSTILE}`);

    await page.click(`nav [data-cat="${hostileCategory.id}"]`);
    assert.equal(await page.textContent('.title h1'), HOSTILE);

    // The search field keeps the hostile text as typed across the redraw.
    await page.fill('#search', HOSTILE);
    assert.equal(await page.inputValue('#search'), HOSTILE);
    assert.equal(await page.locator('.row').count(), 1);

    // A back-end error text goes to a message as it is.
    const error = session.expect_dialog({ type: 'alert', message: HOSTILE });
    await row_button(page, 'x.example', 'data-copy').click();
    await error;

    // Revealed password is text.
    await row_button(page, 'x.example', 'data-toggle').click();
    await page.waitForFunction(() => document.querySelector('.secret-value').textContent.length > 20);
    assert.equal(await page.textContent('.secret-value'), HOSTILE);

    // The editor holds every hostile value exactly.
    await row_button(page, 'x.example', 'data-edit').click();
    await page.waitForSelector('dialog[open] form');
    for (const name of ['title', 'username', 'password', 'notes', 'totpSecret']) {
      assert.equal(await page.inputValue(`dialog [name=${name}]`), HOSTILE, name);
    }
    assert.equal(await page.inputValue('dialog [name=url]'), `https://x.example/${HOSTILE}`);
    assert.equal(await page.textContent('dialog [name=categoryId] option'), HOSTILE);
    await page.click('#modalCloseX');
    await page.waitForFunction(() => !document.querySelector('dialog'));

    // The rename question gets the name as its preset value.
    const renamed = session.expect_dialog({ type: 'prompt', accept: false });
    await page.locator(`nav [data-cat="${hostileCategory.id}"]`).click({ button: 'right' });
    await page.click('#ctxEditCat');
    assert.equal((await renamed).defaultValue, HOSTILE);

    // Health findings.
    await page.click('#securityHealthBtn');
    await page.waitForSelector('#healthFindings b');
    assert.equal(await page.textContent('#healthFindings b'), HOSTILE);
    assert.equal(
      await page.textContent('#healthFindings b + div'),
      `${HOSTILE} · ${HOSTILE} · Weak`,
    );
    assert.deepEqual(await nothing_ran(page), { pwned: undefined, images: 0, scripts: 1, handlers: [], bold: 0 });
    await page.click('#healthClose');
    await page.waitForFunction(() => !document.querySelector('dialog'));

    // About: product, version and architecture; an unknown distribution reads as installed.
    await page.click('#infoBtn');
    await page.waitForSelector('dialog[open] #openManualBtn');
    assert.equal(await page.textContent('dialog[open] h2'), HOSTILE);
    const lines = await page.locator('dialog[open] b').allTextContents();
    assert.deepEqual(lines, [HOSTILE, 'Installed', HOSTILE, '2026-08-04']);
    assert.deepEqual(await nothing_ran(page), { pwned: undefined, images: 0, scripts: 1, handlers: [], bold: 0 });
    await page.click('#infoClose');
  } finally {
    await session.finish();
  }
});

test('a hostile error text at start is a message, and the product name falls back', async () => {
  const relay = new Relay({
    fixture: {
      get_build_info: () => {
        throw HOSTILE;
      },
    },
  });
  const session = await suite.open(relay, { waitForAuth: false, dialogs: [{ type: 'alert', message: HOSTILE }] });
  try {
    await session.page.waitForSelector('section.auth #master');
    assert.equal(await session.page.title(), 'Kelvora');
    assert.equal(await session.page.textContent('.brand h1'), 'Kelvora');
    // No build information: the About button opens nothing.
    await session.page.click('#authAboutBtn');
    assert.equal(await session.page.locator('dialog').count(), 0);
  } finally {
    await session.finish();
  }
});
