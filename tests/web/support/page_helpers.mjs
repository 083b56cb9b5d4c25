// Small steps shared by the page tests.
import { BrowserSuite, unlock } from './browser_session.mjs';
import { Relay } from './relay.mjs';
import { ScriptedVault, category, entry } from './scripted_vault.mjs';

export { BrowserSuite, Relay, ScriptedVault, category, entry, unlock };

export const SECRETS = {
  password: 'Pw-Secret-7431!',
  notes: 'Notes-Secret-5521',
  totp: 'JBSWY3DPEHPK3PXP',
  generated: 'Gen-Secret-9902',
  advanced: 'Adv-Secret-3310',
  phrase: 'Phrase-Secret-lamp-rope',
  master: 'correct horse battery',
};

export function sample_vault() {
  const personal = category('Asmeniniai');
  const work = category('Darbas');
  const banks = category('Bankai');
  return new ScriptedVault({
    categories: [personal, work, banks],
    entries: [
      entry({
        title: 'Bank login',
        username: 'jonas',
        password: SECRETS.password,
        url: 'https://bank.example/login',
        notes: SECRETS.notes,
        totpSecret: SECRETS.totp,
        categoryId: banks.id,
        updatedAt: '2026-03-01T10:00:00Z',
      }),
      entry({
        title: 'Mail',
        username: 'jonas@mail.example',
        password: 'mail-pass-1',
        url: '',
        categoryId: personal.id,
        updatedAt: '2026-04-01T10:00:00Z',
      }),
      entry({
        title: 'No password',
        username: 'nobody',
        password: '',
        url: 'https://imported.example',
        categoryId: work.id,
        updatedAt: '2026-02-01T10:00:00Z',
      }),
    ],
  });
}

// Generator replies in the back end's record shapes.
export const GENERATOR_FIXTURE = {
  generate_password: ({ options }) => ({
    password: SECRETS.generated.padEnd(options.length, 'x').slice(0, options.length),
    entropyBits: options.length * 6.5,
    lengthFor128Bits: 20,
    lengthFor192Bits: 30,
    lengthFor256Bits: 40,
  }),
  password_generator_info: () => ({ lengthFor128Bits: 20, lengthFor192Bits: 30, lengthFor256Bits: 40 }),
  generate_advanced_password: () => ({
    password: SECRETS.advanced,
    entropyBits: 101.25,
    entropyEstimate: 'conservativeLowerBound',
  }),
  generate_passphrase: () => ({ passphrase: SECRETS.phrase, entropyBits: 77.55 }),
};

export async function open_unlocked(suite, vault = sample_vault(), overrides = {}, options = {}) {
  const relay = new Relay({ fixture: vault.handlers({ ...GENERATOR_FIXTURE, ...overrides }) });
  const session = await suite.open(relay, options);
  await unlock(session, vault.masterPassword);
  return { session, relay, vault, page: session.page };
}

// Lets the page handle replies that were already delivered (a few round trips to its loop).
export async function settle(page, rounds = 3) {
  for (let i = 0; i < rounds; i += 1) await page.evaluate(() => new Promise((resolve) => queueMicrotask(resolve)));
}

// What a look through the live page finds of a text: in the shown text, in the markup (which
// includes attributes), in any field's value, or in storage.
export async function where_found(page, text) {
  return page.evaluate((needle) => {
    const places = [];
    if (document.body.innerText.includes(needle)) places.push('innerText');
    if (document.documentElement.outerHTML.includes(needle)) places.push('markup');
    for (const field of document.querySelectorAll('input, textarea, select')) {
      if (field.value.includes(needle)) places.push(`value of ${field.id || field.name || field.tagName}`);
    }
    for (let i = 0; i < localStorage.length; i += 1) {
      const key = localStorage.key(i);
      if (key.includes(needle) || (localStorage.getItem(key) ?? '').includes(needle)) places.push('localStorage');
    }
    for (let i = 0; i < sessionStorage.length; i += 1) {
      const key = sessionStorage.key(i);
      if ((sessionStorage.getItem(key) ?? '').includes(needle)) places.push('sessionStorage');
    }
    return places;
  }, text);
}

export async function is_locked(page) {
  return page.evaluate(() => document.querySelector('section.auth #master') !== null);
}

export async function open_dialog_count(page) {
  return page.evaluate(() => document.querySelectorAll('dialog').length);
}

export function row_button(page, title, attribute) {
  return page.locator('.row', { hasText: title }).locator(`[${attribute}]`);
}
