// Runs after each load. First load: open a vault and copy a secret; the test then kills the web
// process. After the reload the vault must be locked.
(async () => {
  if (localStorage.getItem('kelvoraWindowTestPhase') !== 'reloaded') {
    localStorage.setItem('kelvoraWindowTestPhase', 'reloaded');
    note('creating', '');
    const created = await settle(invoke('create_vault', { password: 'correct horse battery staple', requireKeyfile: false }));
    if (!created.ok) { report('create_vault before the crash', false, show(created)); return; }
    const copied = await settle(invoke('copy_secret', { value: '__SECRET__' }));
    report('a secret is copied before the crash', copied.ok, show(copied));
    const open = await settle(invoke('add_category', { name: 'Before' }));
    report('the vault is open before the crash', open.ok, show(open));
    note('open', '');
  } else {
    const after = await settle(invoke('add_category', { name: 'After' }));
    report('after the web process ended, the reloaded page finds the vault locked',
      !after.ok && after.error === 'Seifas užrakintas', show(after));
    // The unlock screen says why, in the page's language (Lithuanian by default).
    let notice = null;
    for (let i = 0; i < 600 && notice === null; i += 1) {
      notice = document.querySelector('section.auth #lockNotice');
      if (notice === null) await sleep(50);
    }
    report('the unlock screen says the vault was locked because the web process ended',
      notice !== null && notice.textContent.startsWith('Seifas užrakintas, nes lango turinio procesas netikėtai baigėsi'),
      notice === null ? document.body.innerText.slice(0, 200) : notice.textContent);
    report('... and the fragment that asked for it is gone from the address', window.location.hash === '', window.location.href);
    note('reloaded', '');
  }
})().catch((e) => report('the script ran to its end', false, e));
