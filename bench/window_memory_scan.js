// Page script for bench/window_memory_scan.sh (appended to tests/gui/scripts/common.js). Runs one
// flow through the bridge with marked secrets, then waits for F9 (the scan before the lock is
// done), locks, and waits for F9 again (the scan after the lock is done). The markers are spelled
// backwards here so that this script's own text holds none of them.
(async () => {
  const flow = '__FLOW__';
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

  note('dialog', 'create');
  const created = await step('create', 'create_vault', { password: master, requireKeyfile: false });
  if (flow !== 'create') {
    const added = await step('add', 'add_or_update_entry', { input: input(created.categories[0].id) });
    const entry = added.entries[added.entries.length - 1].id;
    if (flow === 'unlock') {
      await step('lock', 'lock_vault', {});
      note('dialog', 'open');
      await step('unlock', 'unlock_vault', { password: master });
    } else if (flow === 'reveal') {
      await step('detail', 'get_entry_detail', { id: entry });
      await step('reveal', 'reveal_entry_password', { id: entry });
    } else if (flow === 'copy') {
      await step('copy', 'copy_entry_password', { id: entry });
    }
  }
  const pressed = keyPressed();
  note('before', flow);
  await pressed;
  await step('lock', 'lock_vault', {});
  const again = keyPressed();
  note('after', flow);
  await again;
  note('done', flow);
})().catch((e) => note('failed', e));
