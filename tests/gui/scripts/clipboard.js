// A click on the page is noted: the test clicks after another program answered the clear's read of
// the clipboard, so the note says the program has handled that answer.
document.addEventListener('mouseup', () => note('clicked', ''), true);
(async () => {
  const copied = await settle(invoke('copy_secret', { value: '__SECRET__' }));
  report('copy_secret resolves with null', copied.ok && copied.value === null, show(copied));
  note('copied', '');
})().catch((e) => report('the script ran to its end', false, e));
