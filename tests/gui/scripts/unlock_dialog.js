(async () => {
  note('asking', '');
  const first = await settle(invoke('unlock_vault', { password: 'not-used-password' }));
  note('first', JSON.stringify(first));
  const second = await settle(invoke('unlock_vault', { password: 'not-used-password' }));
  note('second', JSON.stringify(second));
})().catch((e) => report('the script ran to its end', false, e));
