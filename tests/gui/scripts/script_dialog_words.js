// The page's confirm and prompt in the shell's own dialogs, worded in the page's language: first
// Lithuanian (the start language), then German, chosen in the language select before a click;
// then French, chosen by script with no key or click in the view; after the web process ended
// and the page was reloaded, Spanish, again by script alone.
(async () => {
  const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const choose = (code) => {
    const select = document.querySelector('#langSelect');
    select.value = code;
    select.dispatchEvent(new Event('change'));
  };
  while (!document.querySelector('#langSelect')) await sleep(50);
  if (localStorage.getItem('kelvoraWindowTestPhase') === 'reloaded') {
    note('reloaded', document.documentElement.lang);
    choose('es');
    await frames();
    note('confirm-after-reload-returned', window.confirm('Kelvora window test: confirm after the reload'));
    return;
  }
  // The shell's language channel lives in its own script world, not in the page's.
  note('page-world-language-handler', typeof window.webkit.messageHandlers.kelvoraLanguage);
  note('confirming', '');
  note('confirm-returned', window.confirm('Kelvora window test: confirm'));
  choose('de');
  window.addEventListener(
    'mousedown',
    () => {
      note('prompting', '');
      note('prompt-returned', window.prompt('Kelvora window test: prompt', 'Vorgabe'));
      localStorage.setItem('kelvoraWindowTestPhase', 'reloaded');
      choose('fr');
      frames().then(() => {
        note('confirm-fr-returned', window.confirm('Kelvora window test: confirm in French'));
      });
    },
    { once: true },
  );
  note('waiting-click', document.documentElement.lang);
})();
