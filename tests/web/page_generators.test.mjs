// The generator dialogs' own behaviour, with scripted replies: the request counter, option
// records, presets, refusals, copying and dropping replies after the dialog closed.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { BrowserSuite, open_unlocked, settle } from './support/page_helpers.mjs';

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

async function open_generator(page) {
  await page.click('#add2');
  await page.click('dialog #modalGenBtn');
  await page.waitForSelector('#genRes');
}

const text = (page, selector) => page.textContent(selector);

describe('password generator', () => {
  test('opening generates with integer length and boolean flags, and shows the figures', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      await open_generator(page);
      await page.waitForFunction(() => document.querySelector('#genRes').textContent !== '---');
      const call = relay.calls.find((c) => c.cmd === 'generate_password');
      assert.deepEqual(call.args, { options: { length: 24, uppercase: true, lowercase: true, numbers: true, symbols: true } });
      assert.equal((await text(page, '#genRes')).length, 24);
      assert.equal(await text(page, '#bitsVal'), '156.0 bits');
      assert.equal(await text(page, '#btn128'), '128-bit (~20 simbolių)');
      assert.equal(await text(page, '#btn256'), '256-bit (~40 simbolių)');
      assert.equal(await text(page, '#lenVal'), '24');
    } finally {
      await session.finish();
    }
  });

  test('only the reply to the newest request is shown', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      await open_generator(page);
      await relay.wait_for_call('generate_password');
      const first = relay.hold('generate_password');
      await page.fill('#lenRange', '40');
      await first.arrived;
      await page.fill('#lenRange', '12');
      await relay.wait_for_call('generate_password', 3);
      await page.waitForFunction(() => document.querySelector('#genRes').textContent.length === 12);
      first.release();
      await settle(page);
      assert.equal((await text(page, '#genRes')).length, 12);
      assert.equal(await text(page, '#lenVal'), '12');
      assert.equal(await text(page, '#bitsVal'), '78.0 bits');
    } finally {
      await session.finish();
    }
  });

  test('no class checked resets with the hint and sends nothing', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      await open_generator(page);
      await page.waitForFunction(() => document.querySelector('#genRes').textContent !== '---');
      for (const id of ['#chkUpper', '#chkLower', '#chkNum']) await page.uncheck(id);
      const sent = relay.count('generate_password');
      await page.uncheck('#chkSym');
      await settle(page);
      assert.equal(relay.count('generate_password'), sent);
      assert.equal(await text(page, '#genRes'), '---');
      assert.equal(await text(page, '#bitsVal'), 'Pasirinkite bent vieną simbolių grupę.');
      assert.equal(await text(page, '#btn128'), '128-bit');
      await page.click('#btn192');
      await page.click('#genUseBtn');
      await page.click('#genCopyBtn');
      await settle(page);
      assert.equal(relay.count('password_generator_info') + relay.count('copy_secret'), 0);
      assert.equal(await page.locator('#genRes').count(), 1, 'Use with no result keeps the dialog');
    } finally {
      await session.finish();
    }
  });

  test('a preset sets the slider to the reply’s length and generates that length', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      await open_generator(page);
      await page.click('#btn128');
      await page.waitForFunction(() => document.querySelector('#genRes').textContent.length === 20);
      assert.equal(await page.inputValue('#lenRange'), '20');
      assert.equal(await text(page, '#lenVal'), '20');
      assert.deepEqual(relay.calls.find((c) => c.cmd === 'password_generator_info').args.options.length, 24);
      assert.equal(relay.calls.filter((c) => c.cmd === 'generate_password').at(-1).args.options.length, 20);
    } finally {
      await session.finish();
    }
  });

  test('a refusal shows its text in the entropy line, and Copy and Use then do nothing', async () => {
    const { session, relay, page } = await open_unlocked(suite, undefined, {
      generate_password: () => {
        throw 'Netinkamas ilgis';
      },
    });
    try {
      await open_generator(page);
      await page.waitForFunction(() => document.querySelector('#bitsVal').textContent === 'Netinkamas ilgis');
      assert.equal(await text(page, '#genRes'), '---');
      await page.click('#genCopyBtn');
      await page.click('#genUseBtn');
      await settle(page);
      assert.equal(relay.count('copy_secret'), 0);
    } finally {
      await session.finish();
    }
  });

  test('copy sends the shown result and then the notice; a failed copy shows nothing', async () => {
    let fail = false;
    const { session, relay, page } = await open_unlocked(suite, undefined, {
      copy_secret: () => {
        if (fail) throw 'Iškarpinė nepasiekiama';
        return null;
      },
    });
    try {
      await open_generator(page);
      await page.waitForFunction(() => document.querySelector('#genRes').textContent !== '---');
      const shown = await text(page, '#genRes');
      const notice = session.expect_dialog({ type: 'alert', message: 'Nukopijuota. Iškarpinė bus išvalyta po 20 s.' });
      await page.click('#genCopyBtn');
      await notice;
      assert.deepEqual(relay.calls.find((c) => c.cmd === 'copy_secret').args, { value: shown });
      fail = true;
      await page.click('#genCopyBtn');
      await relay.wait_for_call('copy_secret', 2);
      await settle(page);
    } finally {
      await session.finish();
    }
  });

  test('a reply that comes after the dialog closed is dropped, and closing empties the result', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      const held = relay.hold('generate_password');
      await open_generator(page);
      await held.arrived;
      const emptied = await page.evaluate(() => {
        const result = document.querySelector('#genRes');
        // Keep a handle on the detached result to see that the late reply never lands in it.
        window.__detached = result;
        document.querySelector('#genClose').click();
        return new Promise((resolve) =>
          result.closest('dialog').addEventListener('close', () => queueMicrotask(() => resolve(result.textContent))),
        );
      });
      assert.equal(emptied, '');
      held.release();
      await relay.wait_for_call('generate_password');
      await settle(page);
      assert.equal(await page.locator('#genRes').count(), 0);
      assert.equal(await page.evaluate(() => window.__detached.textContent), '', 'the late password was dropped');
      assert.equal(await page.evaluate(() => document.querySelectorAll('dialog').length), 1, 'the editor stays');
    } finally {
      await session.finish();
    }
  });
});

describe('extended generators', () => {
  test('advanced: the ten options in order; the slider shows its length only on the next generation', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      await open_generator(page);
      await page.click('#openAdvancedGenerator');
      await page.waitForFunction(() => document.querySelector('#extGenResult')?.textContent.startsWith('Adv'));
      await page.waitForFunction(() => !document.querySelector('#genRes'));
      assert.equal(await text(page, 'dialog h2 >> nth=-1'), 'Išplėstinis generatorius');
      assert.equal(await text(page, '#extEntropy'), '101.3 bits (konservatyvi apatinė riba)');
      const first = relay.calls.find((c) => c.cmd === 'generate_advanced_password').args.options;
      assert.deepEqual(Object.keys(first), [
        'length', 'uppercase', 'lowercase', 'numbers', 'symbols', 'excludeAmbiguous',
        'requireEveryEnabledClass', 'customSymbols', 'excludedCharacters', 'avoidRepeatedConsecutive',
      ]);
      assert.deepEqual(first, {
        length: 24, uppercase: true, lowercase: true, numbers: true, symbols: true, excludeAmbiguous: false,
        requireEveryEnabledClass: true, customSymbols: '', excludedCharacters: '', avoidRepeatedConsecutive: false,
      });
      assert.equal(await page.getAttribute('#extCustomSymbols', 'maxlength'), '32');
      assert.equal(await page.getAttribute('#extExcluded', 'maxlength'), '128');
      await page.fill('#extLength', '64');
      await page.check('#extAmbiguous');
      await page.fill('#extExcluded', 'O0');
      await settle(page);
      assert.equal(relay.count('generate_advanced_password'), 1, 'changing an option does not generate');
      assert.equal(await text(page, '#extLengthValue'), '24');
      await page.click('#extGenerate');
      await relay.wait_for_call('generate_advanced_password', 2);
      assert.equal(await text(page, '#extLengthValue'), '64');
      const second = relay.calls.filter((c) => c.cmd === 'generate_advanced_password')[1].args.options;
      assert.equal(second.length, 64);
      assert.equal(second.excludeAmbiguous, true);
      assert.equal(second.excludedCharacters, 'O0');
      // Copy sends without a notice; Use hands the result to the editor.
      await page.click('#extCopy');
      await relay.wait_for_call('copy_secret');
      await page.click('#extUse');
      await page.waitForFunction(() => document.querySelectorAll('dialog').length === 1);
      assert.equal(await page.inputValue('dialog [name=password]'), 'Adv-Secret-3310');
    } finally {
      await session.finish();
    }
  });

  test('passphrase: opens with 8 words, "-", no capitals, no suffix and generates at once', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      await open_generator(page);
      await page.click('#openPassphraseGenerator');
      await page.waitForFunction(() => document.querySelector('#extGenResult')?.textContent.startsWith('Phrase'));
      assert.deepEqual(relay.calls.find((c) => c.cmd === 'generate_passphrase').args, {
        options: { wordCount: 8, separator: '-', capitalizeWords: false, numberSuffix: false },
      });
      assert.equal(await text(page, '#extEntropy'), '77.5 bits');
      assert.deepEqual(await page.locator('#extWordCount option').allTextContents(), [
        '6', '7', '8 — Rekomenduojama', '9', '10', '11', '12',
      ]);
      assert.equal(await page.getAttribute('#extSeparator', 'maxlength'), '3');
      assert.equal(
        await text(page, 'dialog small >> nth=0'),
        'Teorinė entropija taikoma tik nepakeistai generatoriaus sukurtai slaptafrazei.',
      );
      await page.click('#extClose');
      await page.waitForFunction(() => !document.querySelector('#extGenResult'));
    } finally {
      await session.finish();
    }
  });

  test('a refusal shows "---" and the text in the entropy line', async () => {
    const { session, page } = await open_unlocked(suite, undefined, {
      generate_passphrase: () => {
        throw 'Netinkamas skirtukas';
      },
    });
    try {
      await open_generator(page);
      await page.click('#openPassphraseGenerator');
      await page.waitForFunction(() => document.querySelector('#extEntropy')?.textContent === 'Netinkamas skirtukas');
      assert.equal(await text(page, '#extGenResult'), '---');
    } finally {
      await session.finish();
    }
  });
});

