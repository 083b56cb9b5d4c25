// Runs after each load. First page: open a vault, choose English and lock; the shell must then
// show a fresh page (the test compares the web processes). The fresh page finds the vault locked,
// the language kept and the unlock screen drawn.
(async () => {
  if (localStorage.getItem('kelvoraWindowTestPhase') !== 'locked') {
    localStorage.setItem('kelvoraWindowTestPhase', 'locked');
    note('creating', '');
    const created = await settle(invoke('create_vault', { password: 'correct horse battery staple', requireKeyfile: false }));
    if (!created.ok) { report('create_vault before the lock', false, show(created)); return; }
    localStorage.setItem('kelvora_lang', 'en');
    note('open', '');
    const locked = await settle(invoke('lock_vault', {}));
    report('lock_vault succeeds', locked.ok, show(locked));
    // This page is ended with its web process once the fresh one is drawn; a page still here
    // after that says so.
    await sleep(60000);
    note('old-page-alive', '');
  } else {
    const after = await settle(invoke('add_category', { name: 'After' }));
    report('the fresh page finds the vault locked', !after.ok && after.error === 'Seifas užrakintas', show(after));
    let auth = null;
    for (let i = 0; i < 600 && auth === null; i += 1) {
      auth = document.querySelector('section.auth #master');
      if (auth === null) await sleep(50);
    }
    report('the fresh page shows the unlock screen', auth !== null, document.body.innerText.slice(0, 200));
    report('... in the language chosen before the lock', document.documentElement.lang === 'en', document.documentElement.lang);
    report('... with no notice of an ended web process', document.querySelector('#lockNotice') === null, document.body.innerText.slice(0, 200));
    report('... and no earlier page to go back to', window.history.length === 1, window.history.length);
    note('fresh', '');
  }
})().catch((e) => report('the script ran to its end', false, e));
