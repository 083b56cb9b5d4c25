// The export question's fixed text names its buttons OK and Cancel: the shell's dialog must carry
// those names on a Lithuanian page and on a Russian one, whose own words for them differ.
(async () => {
  const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  while (!document.querySelector('#langSelect')) await sleep(50);
  note('export-lt-returned', window.confirm('OK = JSON, Cancel = CSV'));
  const select = document.querySelector('#langSelect');
  select.value = 'ru';
  select.dispatchEvent(new Event('change'));
  await frames();
  note('export-ru-returned', window.confirm('OK = JSON, Cancel = CSV'));
  // Any other question keeps the page language's words.
  note('other-ru-returned', window.confirm('Kelvora window test: another question'));
  note('done', '');
})().catch((e) => report('the export question script ran to its end', false, e));
