// What the style sheet must keep for keyboard, zoom and the smallest window: the head and every
// row share their columns whatever the content; at 200 % zoom (a 1000x700 window seen as
// 500x350 CSS pixels) every control can be scrolled to and is not covered or cut; at the 900x600
// minimum the dialogs' closing buttons show without scrolling; focused fields, check boxes and
// sliders show a primary ring; placeholders and the select arrow meet their contrast.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { category, entry, ScriptedVault } from './support/scripted_vault.mjs';
import { BrowserSuite, open_unlocked } from './support/page_helpers.mjs';

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

const ZOOMED = { width: 500, height: 350 };
const SMALLEST = { width: 900, height: 600 };
const DEFAULT = { width: 1000, height: 700 };

function mixed_vault() {
  const personal = category('Asmeniniai');
  const work = category('Darbas');
  const rows = [
    ['A', 'u', ''],
    ['Internetinė bankininkystė su labai ilgu pavadinimu', 'jonas.petraitis.su.ilgu.vardu@example.com', 'https://online.bank.example/a/very/long/path/to/the/login/page'],
    ['Mail', 'jonas', 'https://mail.example'],
    ['Supercalifragilisticexpialidocious-unbroken-title', '', 'https://x.example'],
  ];
  const entries = rows.map(([title, username, url], i) =>
    entry({ title, username, url, password: i === 0 ? '' : `pw-${i}`, categoryId: [personal, work][i % 2].id, updatedAt: `2026-11-0${i + 1}T10:00:00Z` }),
  );
  const categories = [personal, work, ...Array.from({ length: 6 }, (_, i) => category(`Kategorija ${i + 1}`))];
  return new ScriptedVault({ categories, entries });
}

// The left and right edges of the head's cells and of every row's, relative to their own box.
function column_edges() {
  const edges = (line) => {
    const box = line.getBoundingClientRect();
    return [...line.children].map((cell) => {
      const r = cell.getBoundingClientRect();
      return [Math.round(r.left - box.left), Math.round(r.right - box.left)];
    });
  };
  return { head: edges(document.querySelector('.head')), rows: [...document.querySelectorAll('.row')].map(edges) };
}

// The controls of the current screen (or the open dialog) that cannot be brought into view by
// scrolling, or that are covered or cut where they show.
function unreachable(selector) {
  const faults = [];
  const name = (element) => `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''} "${(element.textContent || element.placeholder || '').trim().slice(0, 24)}"`;
  for (const element of document.querySelectorAll(selector)) {
    if (element.getClientRects().length === 0) continue;
    element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const r = element.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) {
      faults.push(`${name(element)} has no size`);
      continue;
    }
    // A field wider than the window (the search field at 200 %) counts when it fills the width.
    const wide = r.width > innerWidth;
    if (r.left < -0.5 || r.top < -0.5 || (wide ? r.left > 0.5 : r.right > innerWidth + 0.5) || r.bottom > innerHeight + 0.5) {
      faults.push(`${name(element)} stays out of view at ${Math.round(r.left)},${Math.round(r.top)}-${Math.round(r.right)},${Math.round(r.bottom)}`);
      continue;
    }
    // Its corners (just inside) and its middle show the element itself: nothing covers or cuts it.
    const right = Math.min(r.right, innerWidth);
    const points = [
      [(r.left + right) / 2, r.top + r.height / 2],
      [r.left + 2, r.top + 2],
      [right - 2, r.top + 2],
      [r.left + 2, r.bottom - 2],
      [right - 2, r.bottom - 2],
    ];
    for (const [x, y] of points) {
      const hit = document.elementFromPoint(x, y);
      if (!hit || !(hit === element || element.contains(hit) || hit.contains(element) && hit.tagName === 'LABEL')) {
        faults.push(`${name(element)} is covered at ${Math.round(x)},${Math.round(y)} by ${hit ? name(hit) : 'nothing'}`);
        break;
      }
    }
  }
  return faults;
}

const CONTROLS = 'button, input, select, textarea, h1, h2';

describe('the table', () => {
  for (const size of [DEFAULT, SMALLEST, ZOOMED]) {
    test(`the head and every row share the same six columns at ${size.width}x${size.height}, whatever their content`, async () => {
      const { session, page } = await open_unlocked(suite, mixed_vault());
      try {
        await page.setViewportSize(size);
        const { head, rows } = await page.evaluate(column_edges);
        assert.equal(head.length, 6);
        assert.equal(rows.length, 4);
        for (const row of rows) assert.deepEqual(row, head);
        // Four equal columns of 2fr, one of 1.5fr and 80 px: the user name and address columns
        // are as wide as the title's, not squeezed by it.
        const widths = head.map(([left, right]) => right - left);
        for (const i of [1, 2, 3]) assert.ok(Math.abs(widths[i] - widths[0]) <= 1, `widths ${widths}`);
        assert.ok(Math.abs(widths[4] - widths[0] * 0.75) <= 1, `widths ${widths}`);
        assert.equal(widths[5], 80);
        // A text longer than its column is cut with an ellipsis, not run into the next.
        const cut = await page.evaluate(() =>
          [...document.querySelectorAll('.row > :nth-child(1), .row > :nth-child(2)')]
            .filter((cell) => cell.scrollWidth > cell.clientWidth + 1)
            .map((cell) => [getComputedStyle(cell).overflowX, getComputedStyle(cell).textOverflow]),
        );
        assert.ok(cut.length > 0, 'the long title and user name are longer than their columns');
        for (const style of cut) assert.deepEqual(style, ['hidden', 'ellipsis']);
      } finally {
        await session.finish();
      }
    });
  }
});

describe('at 200 % zoom', () => {
  test('the unlock screen can be scrolled to its heading, its fields and its About button', async () => {
    const { session, page } = await open_unlocked(suite, mixed_vault());
    try {
      await page.click('#lock');
      await page.waitForSelector('section.auth #master');
      await page.setViewportSize(ZOOMED);
      assert.deepEqual(await page.evaluate(unreachable, '.auth button, .auth input, .auth select, .auth h1, .auth h2'), []);
    } finally {
      await session.finish();
    }
  });

  test('in the main view every control can be scrolled to, and the category list keeps its room', async () => {
    const { session, page } = await open_unlocked(suite, mixed_vault());
    try {
      await page.setViewportSize(ZOOMED);
      assert.deepEqual(await page.evaluate(unreachable, `.shell :is(${CONTROLS})`), []);
      const nav = await page.evaluate(() => {
        const list = document.querySelector('aside nav');
        return { height: list.clientHeight, button: list.querySelector('button').offsetHeight };
      });
      assert.ok(nav.height >= 2 * nav.button, `category list ${nav.height} px for buttons of ${nav.button} px`);
    } finally {
      await session.finish();
    }
  });

  test('the editor, the generators and the health report can be scrolled to every control', async () => {
    const vault = mixed_vault();
    const { session, page } = await open_unlocked(suite, vault, {
      security_health_report: () => ({
        score: 40, entriesWithPassword: 3, weakCount: 3, reusedEntryCount: 0, oldCount: 0, unknownAgeCount: 0,
        findings: vault.entries.slice(1).map((e) => ({ entryId: e.id, title: e.title, username: e.username, categoryName: 'Darbas', findingType: 'weak', ageDays: null, reusedGroupSize: null })),
      }),
    });
    try {
      await page.setViewportSize(ZOOMED);
      await page.click('#add2');
      await page.waitForSelector('dialog[open] #modalGenBtn');
      assert.deepEqual(await page.evaluate(unreachable, `dialog[open] :is(${CONTROLS})`), []);
      await page.click('dialog[open] #modalGenBtn');
      await page.waitForSelector('dialog.generator-modal[open]');
      assert.deepEqual(await page.evaluate(unreachable, `dialog.generator-modal[open] :is(${CONTROLS})`), []);
      await page.click('#openAdvancedGenerator');
      await page.waitForSelector('dialog[open] #extGenerate');
      assert.deepEqual(await page.evaluate(unreachable, `dialog.generator-modal[open] :is(${CONTROLS})`), []);
      await page.click('#extClose');
      await page.click('dialog[open] #modalCloseX');
      await page.click('#securityHealthBtn');
      await page.waitForSelector('dialog.health-modal[open] [data-health-entry]');
      assert.deepEqual(await page.evaluate(unreachable, `dialog.health-modal[open] :is(${CONTROLS})`), []);
    } finally {
      await session.finish();
    }
  });
});

describe('at the 900x600 minimum', () => {
  // Shown whole without scrolling anything: inside the window and inside every scrolling box.
  const shown_whole = (selector) => {
    const element = document.querySelector(selector);
    const r = element.getBoundingClientRect();
    let box = element.parentElement;
    while (box) {
      const style = getComputedStyle(box);
      if (/(auto|scroll|hidden)/.test(style.overflowY) && box.scrollTop !== 0) return `${box.tagName} is scrolled`;
      box = box.parentElement;
    }
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return r.top >= 0 && r.bottom <= innerHeight && (hit === element || element.contains(hit)) ? 'shown' : `at ${r.top}-${r.bottom} of ${innerHeight}`;
  };
  const scrolling_boxes = (selector) =>
    [...document.querySelectorAll(`${selector}, ${selector} *`)]
      .filter((box) => /(auto|scroll)/.test(getComputedStyle(box).overflowY) && box.scrollHeight > box.clientHeight + 1)
      .map((box) => box.id || box.className || box.tagName);

  test('the editor shows its Save button, and the health report its Close button with one scrolling list', async () => {
    const vault = mixed_vault();
    const findings = Array.from({ length: 30 }, (_, i) => ({ entryId: vault.entries[1].id, title: `Finding ${i}`, username: 'u', categoryName: 'Darbas', findingType: 'weak', ageDays: null, reusedGroupSize: null }));
    const { session, page } = await open_unlocked(suite, vault, {
      security_health_report: () => ({ score: 10, entriesWithPassword: 30, weakCount: 30, reusedEntryCount: 0, oldCount: 0, unknownAgeCount: 0, findings }),
    });
    try {
      await page.setViewportSize(SMALLEST);
      for (const language of ['lt', 'en', 'ru', 'de', 'es', 'fr']) {
        await page.selectOption('#langSelect', language);
        await page.click('.row:has-text("Mail") [data-edit]');
        await page.waitForSelector('dialog[open] button[value="save"]');
        assert.equal(await page.evaluate(shown_whole, 'dialog[open] button[value="save"]'), 'shown', `${language} Save`);
        assert.deepEqual(await page.evaluate(scrolling_boxes, 'dialog[open]'), [], `${language} editor`);
        await page.click('dialog[open] #modalCloseX');
        await page.click('#securityHealthBtn');
        await page.waitForSelector('dialog.health-modal[open] [data-health-entry]');
        assert.equal(await page.evaluate(shown_whole, '#healthClose'), 'shown', `${language} Close`);
        assert.deepEqual(await page.evaluate(scrolling_boxes, 'dialog.health-modal[open]'), ['healthFindings'], `${language} health`);
        await page.click('#healthClose');
      }
    } finally {
      await session.finish();
    }
  });

  test("the advanced generator's four buttons stand in one row in every language", async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      await page.setViewportSize(SMALLEST);
      for (const language of ['lt', 'en', 'ru', 'de', 'es', 'fr']) {
        await page.selectOption('#langSelect', language);
        await page.click('#add2');
        await page.click('dialog[open] #modalGenBtn');
        await page.click('#openAdvancedGenerator');
        await page.waitForSelector('dialog[open] #extGenerate');
        const tops = await page.evaluate(() => ['extGenerate', 'extCopy', 'extUse', 'extClose'].map((id) => Math.round(document.getElementById(id).getBoundingClientRect().top)));
        assert.equal(new Set(tops).size, 1, `${language}: ${tops}`);
        assert.equal(await page.evaluate(shown_whole, '#extClose'), 'shown', language);
        await page.click('#extClose');
        await page.click('dialog[open] #modalCloseX');
      }
    } finally {
      await session.finish();
    }
  });
});

// WCAG's relative luminance and contrast of two CSS colours.
function contrast_of(a, b) {
  const luminance = (rgb) => {
    const [r, g, bl] = rgb.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

describe('focus and contrast', () => {
  for (const theme of ['dark', 'light']) {
    test(`${theme} theme: the search placeholder and the select arrows meet WCAG AA`, async () => {
      const { session, page } = await open_unlocked(suite);
      try {
        if (theme === 'light') await page.click('#theme');
        const colours = await page.evaluate(() => {
          const search = document.querySelector('#search');
          const arrow = (select) => {
            const fill = decodeURIComponent(getComputedStyle(select).backgroundImage).match(/fill='(#[0-9a-f]{6})'/i)[1];
            return [fill, getComputedStyle(select).backgroundColor];
          };
          const hex = (value) => `rgb(${[1, 3, 5].map((i) => parseInt(value.slice(i, i + 2), 16)).join(',')})`;
          return {
            placeholder: [getComputedStyle(search, '::placeholder').color, getComputedStyle(search).backgroundColor],
            sortArrow: arrow(document.querySelector('#sortSelect')).map((c, i) => (i === 0 ? hex(c) : c)),
            languageArrow: arrow(document.querySelector('#langSelect')).map((c, i) => (i === 0 ? hex(c) : c)),
          };
        });
        const placeholder = contrast_of(...colours.placeholder);
        assert.ok(placeholder >= 4.5, `placeholder ${placeholder.toFixed(2)}:1 ${colours.placeholder}`);
        for (const arrow of [colours.sortArrow, colours.languageArrow]) {
          const ratio = contrast_of(...arrow);
          assert.ok(ratio >= 3, `arrow ${ratio.toFixed(2)}:1 ${arrow}`);
        }
      } finally {
        await session.finish();
      }
    });
  }

  test('a focused field keeps its primary border and gains a primary ring; check boxes and sliders get a ring of their own', async () => {
    const { session, page } = await open_unlocked(suite);
    try {
      for (const theme of ['dark', 'light']) {
        if (theme === 'light') await page.click('#theme');
        const rings = await page.evaluate(() => {
          const probe = document.createElement('div');
          probe.style.color = 'var(--primary)';
          document.body.append(probe);
          const primary = getComputedStyle(probe).color;
          probe.remove();
          const look = (selector) => {
            const element = document.querySelector(selector);
            element.blur();
            const before = getComputedStyle(element).boxShadow;
            element.focus();
            const style = getComputedStyle(element);
            return { before, border: style.borderTopColor, shadow: style.boxShadow };
          };
          return { primary, search: look('#search'), sort: look('#sortSelect'), language: look('#langSelect') };
        });
        for (const field of ['search', 'sort', 'language']) {
          const { before, border, shadow } = rings[field];
          assert.equal(border, rings.primary, `${theme} ${field} border`);
          assert.ok(shadow.includes(rings.primary) && /\b[2-9]px\b/.test(shadow), `${theme} ${field} ring: ${shadow}`);
          assert.ok(!before.includes(rings.primary), `${theme} ${field} has the ring before it is focused`);
        }
      }
      await page.click('#add2');
      await page.click('dialog[open] #modalGenBtn');
      await page.waitForSelector('dialog.generator-modal[open] #chkUpper');
      // From the keyboard: the focus walks from the regenerate button to the slider and the boxes.
      const seen = {};
      for (let i = 0; i < 12 && Object.keys(seen).length < 2; i += 1) {
        await page.keyboard.press('Tab');
        const look = await page.evaluate(() => {
          const element = document.activeElement;
          const style = getComputedStyle(element);
          const probe = document.createElement('div');
          probe.style.color = 'var(--primary)';
          document.body.append(probe);
          const primary = getComputedStyle(probe).color;
          probe.remove();
          return { type: element.type, outline: `${style.outlineStyle} ${style.outlineWidth} ${style.outlineColor}`, primary };
        });
        if (look.type === 'range' || look.type === 'checkbox') seen[look.type] = look;
      }
      for (const type of ['range', 'checkbox']) {
        assert.ok(seen[type], `${type} reached by Tab`);
        assert.equal(seen[type].outline, `solid 2px ${seen[type].primary}`, type);
      }
    } finally {
      await session.finish();
    }
  });
});
