// The page's confirm and prompt in the shell's own dialogs, worded in the page's language: first
// Lithuanian (the start language), then German, chosen in the language select before a click.
(async () => {
  while (!document.querySelector('#langSelect')) await sleep(50);
  note('confirming', '');
  note('confirm-returned', window.confirm('Kelvora window test: confirm'));
  const select = document.querySelector('#langSelect');
  select.value = 'de';
  select.dispatchEvent(new Event('change'));
  window.addEventListener(
    'mousedown',
    () => {
      note('prompting', '');
      note('prompt-returned', window.prompt('Kelvora window test: prompt', 'Vorgabe'));
    },
    { once: true },
  );
  note('waiting-click', document.documentElement.lang);
})();
