// The security health, About and manual dialogs, with scripted reports.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { BrowserSuite, open_unlocked, settle } from './support/page_helpers.mjs';

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

function report_for(vault) {
  const [bank, mail] = vault.entries;
  return {
    score: 62,
    entriesWithPassword: 2,
    weakCount: 1,
    reusedEntryCount: 2,
    oldCount: 1,
    unknownAgeCount: 3,
    findings: [
      { entryId: mail.id, title: 'Mail', username: 'jonas@mail.example', categoryName: 'Asmeniniai', findingType: 'weak', ageDays: null, reusedGroupSize: null },
      { entryId: bank.id, title: 'Bank login', username: 'jonas', categoryName: 'Bankai', findingType: 'reused', ageDays: null, reusedGroupSize: 2 },
      { entryId: mail.id, title: 'Mail', username: 'jonas@mail.example', categoryName: 'Asmeniniai', findingType: 'reused', ageDays: null, reusedGroupSize: 2 },
      { entryId: bank.id, title: 'Bank login', username: 'jonas', categoryName: 'Bankai', findingType: 'old', ageDays: 400, reusedGroupSize: null },
    ],
  };
}

describe('security health', () => {
  test('counters, filters and finding lines as reported', async () => {
    let vaultRef;
    const { session, page, vault } = await open_unlocked(suite, undefined, {
      security_health_report: () => report_for(vaultRef),
    });
    vaultRef = vault;
    try {
      await page.click('#securityHealthBtn');
      await page.waitForSelector('#healthFindings');
      const cards = await page.locator('dialog .card').allInnerTexts();
      assert.deepEqual(cards.map((c) => c.replace(/\s+/g, ' ').trim()), [
        '62/100', '2 Išanalizuota', '1 Silpni', '2 Pakartotinai naudojami', '1 Slaptažodžio amžius',
      ]);
      assert.match(await page.locator('dialog small', { hasText: 'Amžius nežinomas' }).textContent(), /^Amžius nežinomas: 3$/);
      const lines = () => page.locator('#healthFindings b + div').allTextContents();
      assert.deepEqual(await lines(), [
        'jonas@mail.example · Asmeniniai · Silpni',
        'jonas · Bankai · Pakartotinai naudojami · 2',
        'jonas@mail.example · Asmeniniai · Pakartotinai naudojami · 2',
        'jonas · Bankai · Slaptažodžio amžius · 400 d.',
      ]);
      await page.click('[data-health-filter=reused]');
      assert.equal((await lines()).length, 2);
      await page.click('[data-health-filter=old]');
      assert.deepEqual(await lines(), ['jonas · Bankai · Slaptažodžio amžius · 400 d.']);
      await page.click('[data-health-filter=weak]');
      assert.equal((await lines()).length, 1);
      await page.click('[data-health-filter=all]');
      assert.equal((await lines()).length, 4);
      assert.match(await page.locator('dialog .card').first().innerText(), /62/, 'counters stay');
      // A finding's button closes the dialog and opens that entry in the editor.
      await page.locator('#healthFindings [data-health-entry]').nth(3).click();
      await page.waitForSelector('dialog[open] #del');
      assert.equal(await page.inputValue('dialog [name=title]'), 'Bank login');
      await page.waitForFunction(() => !document.querySelector('#healthFindings'));
    } finally {
      await session.finish();
    }
  });

  test('no findings shows the empty note under every filter', async () => {
    const { session, page } = await open_unlocked(suite, undefined, {
      security_health_report: () => ({
        score: 100, entriesWithPassword: 2, weakCount: 0, reusedEntryCount: 0, oldCount: 0, unknownAgeCount: 0, findings: [],
      }),
    });
    try {
      await page.click('#securityHealthBtn');
      for (const filter of ['all', 'weak', 'reused', 'old']) {
        await page.click(`[data-health-filter=${filter}]`);
        assert.equal(await page.textContent('#healthFindings .empty'), 'Šio filtro radinių nėra.');
      }
      await page.click('#healthCloseX');
      await page.waitForFunction(() => !document.querySelector('dialog'));
    } finally {
      await session.finish();
    }
  });

  test('a long list of findings comes whole and in order as it is scrolled, under each filter', async () => {
    let vaultRef;
    const many = () => {
      const [bank] = vaultRef.entries;
      return {
        score: 10, entriesWithPassword: 300, weakCount: 100, reusedEntryCount: 200, oldCount: 0, unknownAgeCount: 0,
        findings: Array.from({ length: 300 }, (_, i) => ({
          entryId: bank.id, title: `Finding ${i}`, username: 'jonas', categoryName: 'Bankai',
          findingType: i % 3 === 0 ? 'weak' : 'reused', ageDays: null, reusedGroupSize: i % 3 === 0 ? null : 200,
        })),
      };
    };
    const { session, page, vault } = await open_unlocked(suite, undefined, { security_health_report: () => many() });
    vaultRef = vault;
    // Scrolls the list with the mouse wheel to its end until the expected number of findings has
    // come (or a generous limit has passed, so that a list that stops short fails on its titles),
    // and gives their titles.
    const scrolled_titles = async (expected) => {
      const box = await page.locator('#healthFindings').boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      const count = () => page.evaluate(() => document.querySelector('#healthFindings').children.length);
      const give_up_at = Date.now() + 20000;
      while ((await count()) < expected && Date.now() < give_up_at) {
        await page.mouse.wheel(0, 20000);
        await new Promise((r) => setTimeout(r, 50));
      }
      return page.locator('#healthFindings b').allTextContents();
    };
    try {
      await page.click('#securityHealthBtn');
      await page.waitForSelector('#healthFindings b');
      const all = Array.from({ length: 300 }, (_, i) => `Finding ${i}`);
      assert.deepEqual(await scrolled_titles(all.length), all);
      await page.click('[data-health-filter=weak]');
      const weak = all.filter((_, i) => i % 3 === 0);
      assert.deepEqual(await scrolled_titles(weak.length), weak);
      await page.click('[data-health-filter=reused]');
      const reused = all.filter((_, i) => i % 3 !== 0);
      assert.deepEqual(await scrolled_titles(reused.length), reused);
      await page.click('[data-health-filter=old]');
      assert.equal(await page.textContent('#healthFindings .empty'), 'Šio filtro radinių nėra.');
      await page.click('[data-health-filter=all]');
      assert.deepEqual(await scrolled_titles(all.length), all);
      // The last finding's button opens its entry, as the first one's does.
      await page.locator('#healthFindings [data-health-entry]').last().click();
      await page.waitForSelector('dialog[open] #del');
      assert.equal(await page.inputValue('dialog [name=title]'), 'Bank login');
    } finally {
      await session.finish();
    }
  });

  test('a report that takes longer than 100 ms shows a busy pointer until it comes, also when refused', async () => {
    let refuse = false;
    const { session, relay, page, vault } = await open_unlocked(suite, undefined, {
      security_health_report: () => {
        if (refuse) throw 'Seifas užrakintas';
        return report_for(vault);
      },
    });
    const cursor = () => page.evaluate(() => document.documentElement.style.cursor);
    try {
      for (const refused of [false, true]) {
        refuse = refused;
        const held = relay.hold('security_health_report');
        const shown = refused ? session.expect_dialog({ type: 'alert', message: 'Seifas užrakintas' }) : null;
        // The page's time stands still but for the steps below, however slowly the call comes.
        await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
        await page.click('#securityHealthBtn');
        await held.arrived;
        await page.clock.runFor(90);
        assert.equal(await cursor(), '', 'no sign in the first 100 ms');
        await page.clock.runFor(20);
        assert.equal(await cursor(), 'progress');
        await page.clock.resume();
        held.release();
        if (shown) await shown;
        else await page.waitForSelector('#healthFindings b');
        await page.waitForFunction(() => document.documentElement.style.cursor === '');
        if (!refused) {
          await page.click('#healthClose');
          await page.waitForFunction(() => !document.querySelector('dialog'));
        }
      }
    } finally {
      await session.finish();
    }
  });

  test('a refused report is a message and no dialog; a report after a lock is not shown', async () => {
    let refuse = true;
    const { session, relay, page, vault } = await open_unlocked(suite, undefined, {
      security_health_report: () => {
        if (refuse) throw 'Seifas užrakintas';
        return report_for(vault);
      },
    });
    try {
      const shown = session.expect_dialog({ type: 'alert', message: 'Seifas užrakintas' });
      await page.click('#securityHealthBtn');
      await shown;
      assert.equal(await page.locator('dialog').count(), 0);
      refuse = false;
      const held = relay.hold('security_health_report');
      await page.click('#securityHealthBtn');
      await held.arrived;
      await page.click('#lock');
      held.release();
      await relay.wait_for_call('security_health_report', 2);
      await settle(page);
      assert.equal(await page.locator('dialog').count(), 0);
      assert.equal(await page.locator('text=jonas').count(), 0);
    } finally {
      await session.finish();
    }
  });
});

describe('About and manual', () => {
  test('About shows the build information and leads to the manual in the page language', async () => {
    const { session, page } = await open_unlocked(suite, undefined, {}, { storage: { kelvora_lang: 'de' } });
    try {
      await page.click('#infoBtn');
      await page.waitForSelector('#openManualBtn');
      assert.equal(await page.textContent('dialog h2'), 'Kelvora');
      assert.deepEqual(await page.locator('dialog b').allTextContents(), ['1.0.0', 'Portabel', 'x64', '2026-08-04']);
      assert.equal(await page.textContent('#openManualBtn'), '📖 Benutzerhandbuch');
      await page.click('#openManualBtn');
      await page.waitForSelector('#manClose');
      assert.equal(await page.locator('#openManualBtn').count(), 0, 'About was closed');
      assert.match(await page.locator('dialog').innerText(), /Strg \+ F/);
      assert.equal(await page.locator('dialog h4').count(), 5);
      await page.click('#manCloseX');
      await page.waitForFunction(() => !document.querySelector('dialog'));
      // From the unlock screen too.
      await page.click('#lock');
      await page.click('#authAboutBtn');
      await page.click('#infoClose');
      await page.waitForFunction(() => !document.querySelector('dialog'));
    } finally {
      await session.finish();
    }
  });
});
