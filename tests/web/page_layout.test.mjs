// The main view's layout in every language at the smallest and the default window size: no
// button runs out of its box and a cell's text only by an ellipsis, the date shows whole and the
// date and the password mask stay on one line, titles break only between words, the sidebar's
// three bottom buttons share one row equally and the search field shows its whole placeholder.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { category, entry, ScriptedVault } from './support/scripted_vault.mjs';
import { open_unlocked } from './support/page_helpers.mjs';
import { BrowserSuite } from './support/browser_session.mjs';

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

const LANGUAGES = ['lt', 'en', 'ru', 'de', 'es', 'fr'];
const SIZES = [
  { width: 900, height: 600 },
  { width: 1000, height: 700 },
];

function layout_vault() {
  const personal = category('Asmeniniai');
  const work = category('Darbas');
  const banks = category('Bankai');
  const finance = category('Finansai');
  const entries = [
    ['Internetinė bankininkystė', 'jonas.petraitis@example.com', 'https://online.bank.example/login'],
    ['Mail', 'jonas', ''],
    ['Work laptop disk encryption', 'j.petraitis', 'https://intranet.example.com/very/long/path/login'],
    ['Šeimos nuotraukų saugykla', 'family', 'https://photos.example'],
  ].map(([title, username, url], i) =>
    entry({
      title,
      username,
      password: `pw-${i}-secret`,
      url,
      categoryId: [personal, work, banks, finance][i].id,
      updatedAt: `2026-12-${String(10 + i).padStart(2, '0')}T10:00:00Z`,
    }),
  );
  return new ScriptedVault({ categories: [personal, work, banks, finance], entries });
}

// Every fault of the current drawing, as readable lines.
function layout_faults() {
  const faults = [];
  const label = (element) => `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''} "${element.textContent.trim().slice(0, 30)}"`;
  const lines_of = (node) => {
    const range = document.createRange();
    range.selectNodeContents(node);
    const tops = new Set();
    for (const rect of range.getClientRects()) if (rect.width > 0) tops.add(Math.round(rect.top + rect.height / 2));
    // Rects of one line (text and a button beside it) have their middles within a few pixels.
    const middles = [...tops].sort((a, b) => a - b);
    let count = 0;
    let last = -Infinity;
    for (const middle of middles) {
      if (middle - last > 10) count += 1;
      last = middle;
    }
    return count;
  };
  for (const button of document.querySelectorAll('.shell button')) {
    if (button.offsetParent === null) continue;
    if (button.scrollWidth > button.clientWidth + 1 || button.scrollHeight > button.clientHeight + 1) {
      faults.push(`${label(button)} overflows: ${button.scrollWidth}x${button.scrollHeight} in ${button.clientWidth}x${button.clientHeight}`);
    }
    const box = button.getBoundingClientRect();
    const parent = button.parentElement.getBoundingClientRect();
    if (box.right > parent.right + 1 || box.left < parent.left - 1) faults.push(`${label(button)} runs out of its row`);
  }
  for (const span of document.querySelectorAll('aside nav button span')) {
    if (span.scrollWidth > span.clientWidth + 1) faults.push(`${label(span)} is cut`);
  }
  // A text longer than its column is cut with an ellipsis; nothing else runs out of its cell.
  for (const cell of document.querySelectorAll('.head > div, .row > div')) {
    const style = getComputedStyle(cell);
    const cut = style.overflowX === 'hidden' && style.textOverflow === 'ellipsis' && !cell.querySelector('button');
    if (cell.scrollWidth > cell.clientWidth + 1 && !cut) faults.push(`${label(cell)} overflows its cell`);
  }
  for (const row of document.querySelectorAll('.row')) {
    const date = row.children[4];
    if (date.scrollWidth > date.clientWidth + 1) faults.push(`the date ${label(date)} is cut`);
  }
  for (const row of document.querySelectorAll('.row')) {
    const cells = row.children;
    if (lines_of(cells[2]) !== 1) faults.push(`the mask of ${label(cells[0])} wraps`);
    if (lines_of(cells[4]) !== 1) faults.push(`the date of ${label(cells[0])} wraps`);
    // A title breaks only between words: each word stays on one line.
    const title = cells[0].querySelector('b');
    const text = title.firstChild;
    let at = 0;
    for (const word of text.data.split(' ')) {
      const range = document.createRange();
      range.setStart(text, at);
      range.setEnd(text, at + word.length);
      const middles = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
      if (middles.size > 1) faults.push(`the title word "${word}" is broken`);
      at += word.length + 1;
    }
  }
  const bottom = [...document.querySelectorAll('.aside-bottom button')].map((b) => b.getBoundingClientRect());
  if (new Set(bottom.map((b) => Math.round(b.top))).size !== 1) faults.push('the bottom buttons are not in one row');
  if (new Set(bottom.map((b) => Math.round(b.width))).size !== 1 || new Set(bottom.map((b) => Math.round(b.height))).size !== 1) {
    faults.push(`the bottom buttons are not equal: ${bottom.map((b) => `${b.width}x${b.height}`).join(', ')}`);
  }
  const search = document.querySelector('#search');
  const style = getComputedStyle(search);
  const context = document.createElement('canvas').getContext('2d');
  context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const room = search.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const needed = context.measureText(search.placeholder).width;
  if (needed > room) faults.push(`the search placeholder needs ${needed.toFixed(0)} px of ${room.toFixed(0)}`);
  return faults;
}

describe('layout', () => {
  test('in every language at 900x600 and 1000x700 nothing overflows and the date and mask stay on one line', async () => {
    const { session, page } = await open_unlocked(suite, layout_vault());
    try {
      const faults = [];
      for (const size of SIZES) {
        await page.setViewportSize(size);
        for (const language of LANGUAGES) {
          await page.selectOption('#langSelect', language);
          await page.waitForFunction((code) => document.querySelector('#langSelect').value === code, language);
          for (const fault of await page.evaluate(layout_faults)) faults.push(`${language} ${size.width}x${size.height}: ${fault}`);
        }
      }
      assert.deepEqual(faults, []);
    } finally {
      await session.finish();
    }
  });
});
