// Locking: stale replies are dropped, every secret leaves the page, every dialog closes without
// saving, and the idle lock fires at 300 s also when a script dialog held the timers back.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  BrowserSuite,
  SECRETS,
  is_locked,
  open_dialog_count,
  open_unlocked,
  row_button,
  sample_vault,
  settle,
  unlock,
  where_found,
} from './support/page_helpers.mjs';

const suite = new BrowserSuite();
before(() => suite.start());
after(() => suite.stop());

const STALE_VIEW = {
  categories: [{ id: '00000000-0000-4000-8000-00000000aaaa', name: 'STALE-CATEGORY' }],
  entries: [
    {
      id: '00000000-0000-4000-8000-00000000bbbb',
      title: 'STALE-ENTRY',
      username: 'stale',
      url: '',
      categoryId: '00000000-0000-4000-8000-00000000aaaa',
      updatedAt: '2026-05-05T00:00:00Z',
      hasPassword: true,
      hasTotp: false,
    },
  ],
  requiresKeyfile: false,
};

async function answer_reauth(page, password = SECRETS.master) {
  await page.fill('#reauthPassword', password);
  await page.click('#reauthConfirm');
}

async function open_category_menu(page, name) {
  await page.locator('nav [data-cat]', { hasText: name }).click({ button: 'right' });
  await page.waitForSelector('.context-menu');
}

// How each of the eight generation-noting commands is started from the page.
const STALE_CASES = [
  {
    cmd: 'add_category',
    reply: () => STALE_VIEW,
    start: async (session) => {
      session.expect_dialog({ type: 'prompt', message: 'Kategorija:', text: 'Nauja' });
      await session.page.click('#cat');
    },
  },
  {
    cmd: 'rename_category',
    reply: () => STALE_VIEW,
    start: async (session) => {
      session.expect_dialog({ type: 'prompt', message: 'Naujas kategorijos pavadinimas:', text: 'Kita' });
      await open_category_menu(session.page, 'Darbas');
      await session.page.click('#ctxEditCat');
    },
  },
  {
    cmd: 'delete_category',
    reply: () => STALE_VIEW,
    start: async (session) => {
      await open_category_menu(session.page, 'Darbas');
      await session.page.click('#ctxDelCat');
      await answer_reauth(session.page);
    },
  },
  {
    cmd: 'add_or_update_entry',
    reply: () => STALE_VIEW,
    start: async (session) => {
      await session.page.click('#add2');
      await session.page.fill('dialog [name=title]', 'New one');
      await session.page.fill('dialog [name=password]', 'typed-password');
      await session.page.click('dialog button[value=save]');
    },
  },
  {
    cmd: 'delete_entry',
    reply: () => STALE_VIEW,
    start: async (session) => {
      await row_button(session.page, 'Mail', 'data-edit').click();
      await session.page.click('dialog #del');
      await answer_reauth(session.page);
    },
  },
  {
    cmd: 'get_entry_detail',
    reply: () => ({ ...STALE_VIEW.entries[0], password: 'STALE-SECRET', notes: 'STALE-NOTES', totpSecret: 'STALE' }),
    start: async (session) => {
      await row_button(session.page, 'Mail', 'data-edit').click();
    },
  },
  {
    cmd: 'reveal_entry_password',
    reply: () => 'STALE-SECRET',
    start: async (session) => {
      await row_button(session.page, 'Mail', 'data-toggle').click();
    },
  },
  {
    cmd: 'import_file_requested',
    reply: () => STALE_VIEW,
    start: async (session) => {
      await session.page.click('#import');
    },
  },
];

describe('a reply that arrives after a lock is dropped', () => {
  for (const stale of STALE_CASES) {
    test(stale.cmd, async () => {
      const vault = sample_vault();
      const { session, relay, page } = await open_unlocked(suite, vault, { [stale.cmd]: stale.reply });
      try {
        const held = relay.hold(stale.cmd);
        await stale.start(session);
        await held.arrived;
        // Lock (the editor case closed its dialog already; the others have none open).
        if ((await open_dialog_count(page)) === 0) await page.click('#lock');
        else await page.clock.runFor(300000);
        assert.ok(await is_locked(page));
        // The same vault opened again before the reply comes: still stale.
        await unlock(session, vault.masterPassword);
        const before = await page.locator('#app').innerHTML();
        held.release();
        await relay.wait_for_call(stale.cmd);
        await settle(page);
        assert.deepEqual(await where_found(page, 'STALE'), []);
        assert.equal(await open_dialog_count(page), 0, 'no dialog opened by the stale reply');
        assert.equal(await page.locator('#app').innerHTML(), before, 'the view is unchanged');
      } finally {
        await session.finish();
      }
    });
  }

  test('two renames without a lock between them are both applied, in the order of arrival', async () => {
    const vault = sample_vault();
    let n = 0;
    const { session, relay, page } = await open_unlocked(suite, vault, {
      rename_category: () => {
        n += 1;
        return { ...vault.view(), categories: [{ id: vault.categories[1].id, name: `Reply ${n}` }] };
      },
    });
    try {
      const first = relay.hold('rename_category');
      session.expect_dialog({ type: 'prompt', text: 'One' });
      await open_category_menu(page, 'Darbas');
      await page.click('#ctxEditCat');
      await first.arrived;
      const second = relay.hold('rename_category');
      session.expect_dialog({ type: 'prompt', text: 'Two' });
      await open_category_menu(page, 'Darbas');
      await page.click('#ctxEditCat');
      await second.arrived;
      second.release();
      await page.waitForSelector('nav >> text=Reply 2');
      first.release();
      await page.waitForSelector('nav >> text=Reply 1');
      assert.deepEqual(
        relay.calls.filter((c) => c.cmd === 'rename_category').map((c) => c.args.name),
        ['One', 'Two'],
      );
    } finally {
      await session.finish();
    }
  });
});

// Page states that hold secrets or pending work, each set up from the unlocked main view.
const OPEN_STATES = [
  {
    name: 'revealed password and category menu',
    modal: false,
    setup: async ({ page }) => {
      await row_button(page, 'Bank login', 'data-toggle').click();
      await page.waitForSelector(`.secret-value >> text=${SECRETS.password}`);
      await open_category_menu(page, 'Bankai');
    },
  },
  {
    name: 'entry editor of an existing entry',
    modal: true,
    setup: async ({ page }) => {
      await row_button(page, 'Bank login', 'data-edit').click();
      await page.waitForSelector('dialog[open] #modalPassInput');
      await page.fill('dialog [name=title]', 'Edited but not saved');
    },
  },
  {
    name: 'new entry editor with typed secrets',
    modal: true,
    setup: async ({ page }) => {
      await page.click('#add2');
      await page.fill('dialog [name=title]', 'Typed');
      await page.fill('dialog [name=password]', SECRETS.password);
      await page.fill('dialog [name=notes]', SECRETS.notes);
    },
  },
  {
    name: 're-authentication with a typed password',
    modal: true,
    setup: async ({ page }) => {
      await row_button(page, 'Bank login', 'data-edit').click();
      await page.click('dialog #del');
      await page.fill('#reauthPassword', SECRETS.master);
    },
  },
  {
    name: 'password generator over the editor',
    modal: true,
    setup: async ({ page }) => {
      await row_button(page, 'Bank login', 'data-edit').click();
      await page.click('dialog #modalGenBtn');
      await page.waitForSelector(`#genRes >> text=${SECRETS.generated}`);
    },
  },
  {
    name: 'advanced generator',
    modal: true,
    setup: async ({ page }) => {
      await page.click('#add2');
      await page.click('dialog #modalGenBtn');
      await page.click('#openAdvancedGenerator');
      await page.waitForSelector(`#extGenResult >> text=${SECRETS.advanced}`);
    },
  },
  {
    name: 'passphrase generator',
    modal: true,
    setup: async ({ page }) => {
      await page.click('#add2');
      await page.click('dialog #modalGenBtn');
      await page.click('#openPassphraseGenerator');
      await page.waitForSelector(`#extGenResult >> text=${SECRETS.phrase}`);
    },
  },
];

describe('locking wipes every secret and closes every dialog without saving', () => {
  for (const state of OPEN_STATES) {
    test(state.name, async () => {
      const { session, relay, page } = await open_unlocked(suite);
      try {
        await state.setup(session);
        if (state.modal) await page.clock.runFor(300000);
        else await page.click('#lock');
        assert.ok(await is_locked(page));
        await settle(page);
        assert.equal(await open_dialog_count(page), 0);
        assert.equal(await page.locator('.context-menu').count(), 0, 'category menu removed');
        for (const secret of Object.values(SECRETS)) {
          assert.deepEqual(await where_found(page, secret), [], `"${secret}" left in the page`);
        }
        assert.deepEqual(await where_found(page, 'jonas'), [], 'no entry data left in the page');
        const storageKeys = await page.evaluate(() => Object.keys(localStorage));
        assert.deepEqual(storageKeys.filter((k) => !['kelvora_lang', 'kelvora_sort'].includes(k)), []);
        for (const cmd of ['add_or_update_entry', 'delete_entry', 'delete_category']) {
          assert.equal(relay.count(cmd), 0, `${cmd} was sent`);
        }
        assert.equal(relay.count('lock_vault'), 1);
        // A late click on the old menu or a late generator reply finds nothing to act on.
        await page.mouse.move(5, 5);
        await settle(page);
        assert.ok(await is_locked(page));
      } finally {
        await session.finish();
      }
    });
  }

  test('the unlock screen and the wipe come before the back end is asked to lock', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      await row_button(page, 'Bank login', 'data-toggle').click();
      await page.waitForSelector(`.secret-value >> text=${SECRETS.password}`);
      const held = relay.hold('lock_vault');
      await page.click('#lock');
      await held.arrived;
      assert.ok(await is_locked(page), 'unlock screen shown while lock_vault is still running');
      assert.deepEqual(await where_found(page, SECRETS.password), []);
      held.release();
      await relay.wait_for_call('lock_vault');
    } finally {
      await session.finish();
    }
  });

  test('a failed lock_vault is shown, and the page stays locked', async () => {
    const { session, page } = await open_unlocked(suite, sample_vault(), {
      lock_vault: () => {
        throw 'Nepavyko užrakinti';
      },
    });
    try {
      const shown = session.expect_dialog({ type: 'alert', message: 'Nepavyko užrakinti' });
      await page.click('#lock');
      await shown;
      assert.ok(await is_locked(page));
      assert.equal(await page.inputValue('#master'), '');
    } finally {
      await session.finish();
    }
  });
});

describe('idle lock', () => {
  test('299 s without activity do nothing; the 300th second locks', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      await page.clock.runFor(299000);
      assert.ok(!(await is_locked(page)));
      assert.equal(relay.count('lock_vault'), 0);
      await page.clock.runFor(1000);
      assert.ok(await is_locked(page));
      assert.equal(relay.count('lock_vault'), 1);
    } finally {
      await session.finish();
    }
  });

  test('mouse and key activity re-arm the timer; while locked nothing is armed', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      await page.clock.runFor(200000);
      await page.mouse.move(300, 300);
      await page.clock.runFor(200000);
      await page.keyboard.press('Shift');
      await page.clock.runFor(299000);
      assert.ok(!(await is_locked(page)));
      await page.clock.runFor(1000);
      assert.ok(await is_locked(page));
      await page.mouse.move(10, 10);
      await page.keyboard.press('Shift');
      await page.clock.runFor(900000);
      assert.equal(relay.count('lock_vault'), 1, 'no timer runs while locked');
    } finally {
      await session.finish();
    }
  });

  test('a message that stands past the limit locks when it closes', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      const standing = session.expect_dialog({ type: 'alert', message: /20 s/, hold: true });
      const clicked = row_button(page, 'Mail', 'data-copy').click();
      await standing.shown;
      // The clock runs on while the message stands; the page can act only once it closes.
      const ran = page.clock.runFor(300000);
      await new Promise((resolve) => setTimeout(resolve, 200));
      session.release_dialog();
      await standing;
      await clicked;
      await ran;
      assert.ok(await is_locked(page));
      assert.equal(relay.count('lock_vault'), 1);
    } finally {
      await session.finish();
    }
  });

  // Where timers are held back while a script dialog stands (as in WebKitGTK), the time still
  // passes. The clock's system time moves without firing timers to show that state.
  for (const [seconds, locks] of [
    [299, false],
    [300, true],
  ]) {
    test(`${seconds} s passing without timers around a message ${locks ? 'locks' : 'does not lock'} when it closes`, async () => {
      const { session, relay, page } = await open_unlocked(suite);
      try {
        const held = relay.hold('copy_entry_password');
        await row_button(page, 'Mail', 'data-copy').click();
        await held.arrived;
        const start = await page.evaluate(() => Date.now());
        await page.clock.setSystemTime(start + seconds * 1000);
        const shown = session.expect_dialog({ type: 'alert', message: /20 s/ });
        held.release();
        await shown;
        await settle(page);
        assert.equal(await is_locked(page), locks);
        assert.equal(relay.count('lock_vault'), locks ? 1 : 0);
      } finally {
        await session.finish();
      }
    });
  }

  test('activity after 300 s without timers locks instead of extending the session', async () => {
    const { session, relay, page } = await open_unlocked(suite);
    try {
      const start = await page.evaluate(() => Date.now());
      await page.clock.setSystemTime(start + 300000);
      await page.mouse.move(200, 200);
      await settle(page);
      assert.ok(await is_locked(page));
      assert.equal(relay.count('lock_vault'), 1);
    } finally {
      await session.finish();
    }
  });
});
