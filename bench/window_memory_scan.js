// Page script for bench/window_memory_scan.sh (appended to tests/gui/scripts/common.js; run after
// every load, in every view). Runs one flow with marked secrets, notes "before", waits for F9 (the
// scan before the lock is done) and clicks the lock button; the shell then shows a fresh page,
// which finds the phase "locked" in local storage and does nothing. Flows named "typed-..." go
// through the page as a person does: the script focuses a field and notes "type" with what is to
// be typed, and the driver types it with xdotool into the window; native dialogs and the page's
// confirms are answered by the driver too ("dialog", "confirm"). The markers are spelled backwards
// here so that this script's own text holds none of them.
(async () => {
  const flow = '__FLOW__';
  const phaseKey = 'kelvoraScanPhase';
  const phase = localStorage.getItem(phaseKey) || 'start';
  if (phase === 'locked') {
    // The fresh page's unlock screen drawn: two animation frames after it is in place.
    while (document.querySelector('section.auth #master') === null) await sleep(5);
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    note('fresh-drawn', Date.now());
    note('fresh', flow);
    return;
  }
  const mark = (reversed) => reversed.split('').reverse().join('');
  const master = mark('elpats yrettab esroh RETSAMXQZ');
  const input = (category) => ({
    id: null,
    title: mark('knaB ELTITXQZ'),
    username: mark('ecila RESUXQZ'),
    password: mark('terces-1877-WPYRTNEXQZ'),
    url: mark('nigol/elpmaxe.lruxqz//:sptth'),
    notes: mark('seton dekram SETONXQZ'),
    categoryId: category,
    totpSecret: mark('PXP3KPHEPD3YWSBJPTOTXQZ'),
  });
  const keyPressed = () => new Promise((resolve) => {
    const listener = (event) => {
      if (event.key !== 'F9') return;
      document.removeEventListener('keydown', listener, true);
      resolve();
    };
    document.addEventListener('keydown', listener, true);
  });
  const step = async (name, cmd, args) => {
    const outcome = await settle(invoke(cmd, args));
    if (!outcome.ok) throw new Error(`${name}: ${show(outcome)}`);
    return outcome.value;
  };
  const until = async (what, test) => {
    for (let i = 0; i < 2400; i += 1) {
      const value = test();
      if (value) return value;
      await sleep(50);
    }
    throw new Error(`waited too long for ${what}`);
  };
  const element = (selector) => until(selector, () => document.querySelector(selector));
  const click = async (selector) => (await element(selector)).click();
  // Focuses the field and has the driver type `key`'s text into it.
  const type = async (selector, key, expected) => {
    const field = await element(selector);
    field.focus();
    note('type', key);
    await until(`${key} typed`, () => field.value === expected);
  };
  const mainView = () => element('#lock');

  const create = async () => {
    note('dialog', 'create');
    return step('create', 'create_vault', { password: master, requireKeyfile: false });
  };
  // As a person creates a vault: the new master password typed into the page's dialog, the save
  // dialog answered, the notice confirmed. Answers the vault's first category id.
  const createTyped = async () => {
    await click('#new');
    await type('#newVaultPassword', 'master', master);
    note('dialog', 'create');
    note('confirm', 'created');
    await click('#newVaultConfirm');
    await mainView();
    return (await step('category', 'add_category', { name: 'Scan' })).categories[0].id;
  };
  const add = async (created) => {
    const added = await step('add', 'add_or_update_entry', { input: input(created.categories[0].id) });
    return added.entries[added.entries.length - 1].id;
  };

  if (flow === 'typed-unlock' && phase === 'start') {
    await step('add', 'add_or_update_entry', { input: input(await createTyped()) });
    // The page draws the vault it was given; locking then shows a fresh page, in which the
    // script goes on with the phase below.
    await mainView();
    localStorage.setItem(phaseKey, 'unlock');
    await click('#lock');
    // A shell that keeps the page after a lock: the flow goes on in it.
    await sleep(5000);
  }
  if (flow === 'typed-unlock') {
    await type('#master', 'master', master);
    note('dialog', 'open');
    await click('#unlock');
    await mainView();
  } else if (flow === 'typed-editor') {
    await createTyped();
    await click('#add2');
    const entry = input(null);
    for (const name of ['title', 'username', 'password', 'url', 'totpSecret', 'notes']) {
      await type(`dialog [name="${name}"]`, name, entry[name]);
    }
    await click('dialog button[type="submit"]');
    await until('the saved entry', () => document.querySelector('dialog') === null);
  } else if (flow === 'typed-generate') {
    await createTyped();
    await click('#add2');
    await click('#modalGenBtn');
    await click('#genRegenerateBtn');
    const shown = await element('#genRes');
    const generated = await until('a generated password', () => (/^-+$/.test(shown.textContent) ? null : shown.textContent));
    // Backwards, so that the report itself holds no copy of it.
    note('generated', mark(generated));
    // The copy's notice is a message the driver confirms.
    note('confirm', 'copied');
    await click('#genCopyBtn');
    await click('#genUseBtn');
    // The editor stands with the generated password in its field while the lock comes.
  } else if (flow === 'typed-import') {
    await createTyped();
    note('dialog', 'import');
    await click('#import');
    await until('the imported entry', () => document.querySelectorAll('[data-copy]').length > 0);
  } else if (flow === 'typed-export') {
    await step('add', 'add_or_update_entry', { input: input(await createTyped()) });
    note('confirm', 'format');
    note('confirm', 'warning');
    await click('#export');
    await type('#reauthPassword', 'master', master);
    note('dialog', 'export');
    await click('#reauthConfirm');
    await until('the export', () => document.querySelector('dialog') === null);
  } else {
    const created = await create();
    if (flow !== 'create') {
      const entry = await add(created);
      if (flow === 'reveal') {
        await step('detail', 'get_entry_detail', { id: entry });
        await step('reveal', 'reveal_entry_password', { id: entry });
      } else if (flow === 'copy') {
        await step('copy', 'copy_entry_password', { id: entry });
      }
    }
  }
  const pressed = keyPressed();
  note('before', flow);
  await pressed;
  localStorage.setItem(phaseKey, 'locked');
  note('lock-click', Date.now());
  // The lock button where the page shows its main view; the bridge flows never drew it.
  if (document.querySelector('#lock')) await click('#lock');
  else await step('lock', 'lock_vault', {});
})().catch((e) => note('failed', e));
