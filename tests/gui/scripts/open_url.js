// Creates a vault (the save dialog is answered by the test), adds an entry with a web address and
// asks to open it twice: the test answers No, then Yes.
(async () => {
  note('creating', '');
  const created = await settle(invoke('create_vault', { password: 'correct horse battery staple', requireKeyfile: false }));
  if (!created.ok) { report('create_vault', false, show(created)); return; }
  let view = created.value;
  if (view.categories.length === 0) view = await invoke('add_category', { name: 'Darbas' });
  const input = { title: 'Example', username: 'u', password: 'p', url: '  HTTP://Example.TEST  ',
    notes: '', categoryId: view.categories[0].id, totpSecret: '' };
  view = await invoke('add_or_update_entry', { input });
  const id = view.entries[0].id;
  note('asking-no', '');
  const no = await settle(invoke('open_entry_url', { id, language: 'en' }));
  report('No replies null', no.ok && no.value === null, show(no));
  note('asking-yes', '');
  const yes = await settle(invoke('open_entry_url', { id, language: 'en' }));
  report('Yes replies null', yes.ok && yes.value === null, show(yes));
  note('done', '');
})().catch((e) => report('the script ran to its end', false, e));
