// The translation table and the manual, read from the module instance the page runs.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { BrowserSuite } from './support/browser_session.mjs';
import { Relay } from './support/relay.mjs';
import { ScriptedVault } from './support/scripted_vault.mjs';

const suite = new BrowserSuite();
let session;
let tables;
before(async () => {
  await suite.start();
  session = await suite.open(new Relay({ fixture: new ScriptedVault().handlers() }));
  tables = await session.page.evaluate(async () => {
    const mod = await import('/assets/index-D-kGcD30.js');
    const manuals = {};
    for (const code of ['lt', 'en', 'ru', 'de', 'es', 'fr', 'xx', '']) manuals[code] = mod.manual_html(code);
    return { translations: mod.TRANSLATIONS, manuals, missing: mod.translate('noSuchKey') };
  });
});
after(async () => {
  await session.finish();
  await suite.stop();
});

const LANGUAGES = ['lt', 'en', 'ru', 'de', 'es', 'fr'];

// Texts that may stay as in English: names, the shared abbreviation and words the languages share.
const SAME_AS_ENGLISH = {
  ru: ['appName'],
  de: ['appName', 'version', 'passphrase'],
  es: ['appName', 'cat_personal'],
  fr: ['appName', 'cat_finance', 'version', 'architecture', 'portable', 'distribution'],
};

test('every language has exactly the keys of the Lithuanian table, none empty or left as its key', () => {
  const { translations } = tables;
  assert.deepEqual(Object.keys(translations).sort(), [...LANGUAGES].sort());
  const keys = Object.keys(translations.lt);
  // The 88 texts of the screens and dialogs, and the names of the language and sort choices.
  assert.equal(keys.length, 90);
  assert.deepEqual(keys.slice(-2), ['languageLabel', 'sortLabel']);
  for (const code of LANGUAGES) {
    assert.deepEqual(Object.keys(translations[code]), keys, `${code}: keys and their order`);
    for (const key of keys) {
      const value = translations[code][key];
      assert.equal(typeof value, 'string', `${code}.${key}`);
      assert.notEqual(value.trim(), '', `${code}.${key} is empty`);
      assert.notEqual(value, key, `${code}.${key} is its own key`);
      assert.doesNotMatch(value, /[<>&"']/, `${code}.${key} holds a markup character or quote`);
    }
  }
});

const SAME_AS_LITHUANIAN = { es: ['theme'] };

test('written languages are translated, not copied from English', () => {
  const { translations } = tables;
  for (const code of ['ru', 'de', 'es', 'fr']) {
    for (const key of Object.keys(translations.en)) {
      if (SAME_AS_ENGLISH[code].includes(key)) continue;
      assert.notEqual(translations[code][key], translations.en[key], `${code}.${key} is the English text`);
      if (!(SAME_AS_LITHUANIAN[code] ?? []).includes(key)) {
        assert.notEqual(translations[code][key], translations.lt[key], `${code}.${key} is the Lithuanian text`);
      }
    }
  }
});

test('symbols, numbers and the product name are kept in every language', () => {
  const { translations } = tables;
  const leading = { generateBtn: '⚄ ', importBtn: '⇧ ', exportBtn: '⇩ ', instructionsBtn: '📖 ' };
  for (const code of LANGUAGES) {
    const table = translations[code];
    assert.equal(table.appName, 'Kelvora', code);
    for (const [key, symbol] of Object.entries(leading)) {
      assert.ok(table[key].startsWith(symbol), `${code}.${key} starts with "${symbol}"`);
    }
    assert.match(table.passPrompt, /(^|\D)14(\D|$)/, `${code}.passPrompt`);
    assert.match(table.passErr, /(^|\D)14(\D|$)/, `${code}.passErr`);
    assert.match(table.copyAlert, /(^|\D)20(\D|$)/, `${code}.copyAlert`);
    assert.match(table.searchPlaceholder, /\+F\)/, `${code}.searchPlaceholder names the shortcut`);
  }
});

test('the four category names read as given in every language', () => {
  const expected = {
    cat_personal: ['Asmeniniai', 'Personal', 'Личные', 'Persönlich', 'Personal', 'Personnel'],
    cat_work: ['Darbas', 'Work', 'Работа', 'Arbeit', 'Trabajo', 'Travail'],
    cat_banks: ['Bankai', 'Banks', 'Банки', 'Banken', 'Bancos', 'Banques'],
    cat_finance: ['Finansai', 'Finance', 'Финансы', 'Finanzen', 'Finanzas', 'Finance'],
  };
  for (const [key, names] of Object.entries(expected)) {
    assert.deepEqual(LANGUAGES.map((code) => tables.translations[code][key]), names, key);
  }
  assert.equal(tables.translations.lt.colUrl, 'URL');
  assert.equal(tables.translations.en.colUrl, 'URL');
});

test('a key that no table has translates to itself', () => {
  assert.equal(tables.missing, 'noSuchKey');
});

test('each manual has an introduction and five headed sections; unknown codes get Lithuanian', () => {
  const { manuals } = tables;
  const heading = '<h4 style="color:var(--primary); margin-bottom:-6px">';
  const quoted = {
    lt: '<b>„Kelvora“</b>',
    en: '<b>“Kelvora”</b>',
    ru: '<b>«Kelvora»</b>',
    de: '<b>„Kelvora“</b>',
    es: '<b>«Kelvora»</b>',
    fr: '<b>«\u00a0Kelvora\u00a0»</b>',
  };
  for (const code of LANGUAGES) {
    const html = manuals[code];
    assert.ok(html.startsWith(`<p>${quoted[code]}`), `${code} introduction`);
    assert.equal(html.split(heading).length - 1, 5, `${code} sections`);
    for (let n = 1; n <= 5; n += 1) assert.ok(html.includes(`${heading}${n}. `), `${code} section ${n}`);
    assert.match(html, /AES-256-GCM/);
    assert.match(html, /\.kvl\b/);
    assert.match(html, /\b14\b/);
    assert.match(html, /\.kvl\.bak/);
    assert.match(html, /\b5\b/);
    assert.ok(html.includes('⚄ '), `${code} names the generate button`);
    assert.ok(html.includes('＋ '), `${code} names the category button`);
    // Only the fragment's own markup; no raw ampersand.
    assert.doesNotMatch(html.replace(/&amp;/g, ''), /&/);
  }
  for (const [n, lt, en] of [
    [1, '1. Seifo sukūrimas / Atrakinimas', '1. Vault Creation / Unlocking'],
    [2, '2. Kategorijų valdymas', '2. Category Management'],
    [3, '3. Įrašai ir Slaptažodžių Generatorius', '3. Entries &amp; Password Generator'],
    [4, '4. Paieška, Rūšiavimas ir Klavišai', '4. Search, Sorting &amp; Shortcuts'],
    [5, '5. Saugumas', '5. Security &amp; Backups'],
  ]) {
    assert.ok(manuals.lt.includes(`${heading}${lt}</h4>`), `lt heading ${n}`);
    assert.ok(manuals.en.includes(`${heading}${en}</h4>`), `en heading ${n}`);
  }
  assert.match(manuals.de, /Strg \+ N/);
  assert.match(manuals.de, /Strg \+ F/);
  assert.doesNotMatch(manuals.de, /Ctrl/);
  for (const code of ['lt', 'en', 'ru', 'es', 'fr']) assert.match(manuals[code], /Ctrl \+ N.*Ctrl \+ F/s);
  assert.equal(manuals.xx, manuals.lt);
  assert.equal(manuals[''], manuals.lt);
});
