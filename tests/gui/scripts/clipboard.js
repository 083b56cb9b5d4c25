(async () => {
  const copied = await settle(invoke('copy_secret', { value: '__SECRET__' }));
  report('copy_secret resolves with null', copied.ok && copied.value === null, show(copied));
  note('copied', '');
})().catch((e) => report('the script ran to its end', false, e));
