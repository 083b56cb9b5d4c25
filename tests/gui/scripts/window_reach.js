// What only the real window shows: with the desktop's text size of this run (run.sh runs it at
// the default and with GDK_DPI_SCALE=2, which WebKitGTK shows as a 200 % zoom), every control of the unlock screen and the main view
// can be scrolled to and shows uncovered; the head's and the rows' columns line up; and a
// focused field and a focused check box draw a ring (the test reads its pixels from the screen
// while the page waits for a Shift key press).
(async () => {
  const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const until = async (test) => {
    for (let i = 0; i < 1200; i += 1) {
      const found = test();
      if (found) return found;
      await sleep(50);
    }
    throw new Error('waited in vain');
  };
  const shift_pressed = () =>
    new Promise((resolve) => {
      const on_key = (event) => {
        if (event.key !== 'Shift') return;
        window.removeEventListener('keydown', on_key, true);
        resolve();
      };
      window.addEventListener('keydown', on_key, true);
    });
  const text_size = () => getComputedStyle(document.documentElement).fontSize;
  const unreachable = (selector) => {
    const faults = [];
    const name = (element) => `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''} "${(element.textContent || '').trim().slice(0, 20)}"`;
    for (const element of document.querySelectorAll(selector)) {
      if (element.getClientRects().length === 0) continue;
      // Centred where it fits, clear of the overlay scroll bars along a box's edges.
      const inline = element.getBoundingClientRect().width > innerWidth ? 'start' : 'center';
      element.scrollIntoView({ block: 'center', inline });
      const r = element.getBoundingClientRect();
      const wide = r.width > innerWidth;
      if (r.left < -0.5 || r.top < -0.5 || (wide ? r.left > 0.5 : r.right > innerWidth + 0.5) || r.bottom > innerHeight + 0.5) {
        faults.push(`${name(element)} out of view`);
        continue;
      }
      const right = Math.min(r.right, innerWidth);
      const middle = r.top + r.height / 2;
      for (const [x, y] of [[(r.left + right) / 2, middle], [r.left + (right - r.left) / 4, middle], [right - (right - r.left) / 4, middle]]) {
        const hit = document.elementFromPoint(x, y);
        if (!hit || !(hit === element || element.contains(hit) || (hit.tagName === 'LABEL' && hit.contains(element)))) {
          faults.push(`${name(element)} covered by ${hit ? name(hit) : 'nothing'}`);
          break;
        }
      }
    }
    return faults;
  };
  const controls = (root) => `${root} :is(button, input, select, textarea, h1, h2)`;

  await until(() => document.querySelector('section.auth #new'));
  await frames();
  // WebKitGTK follows the desktop's text scale by zooming the page: the window of 1000x700
  // pixels is then 500x350 CSS pixels.
  const run = innerWidth >= 1000 ? 'default text' : 'large text';
  note('text-size', `${innerWidth}x${innerHeight} ${text_size()}`);
  report(`${run}: every control of the unlock screen can be scrolled to`, unreachable(controls('.auth')).length === 0,
    unreachable(controls('.auth')).join('; '));

  document.querySelector('#new').click();
  const field = await until(() => document.querySelector('#newVaultPassword'));
  field.value = 'correct horse battery staple';
  note('creating', '');
  document.querySelector('#newVaultConfirm').click();
  await until(() => document.querySelector('.shell #search'));
  // The created-vault message stands until the test answers it; the script waits behind it.
  await frames();

  const add_entry = async (title, username, url) => {
    document.querySelector('#add2').click();
    const form = await until(() => document.querySelector('dialog[open] form'));
    form.elements.namedItem('title').value = title;
    form.elements.namedItem('username').value = username;
    form.elements.namedItem('password').value = 'pw-window-test';
    form.elements.namedItem('url').value = url;
    const before = document.querySelectorAll('.row').length;
    form.requestSubmit(form.querySelector('button[value="save"]'));
    await until(() => document.querySelectorAll('.row').length > before);
  };
  await add_entry('A', 'u', '');
  await add_entry('Internetinė bankininkystė su ilgu pavadinimu', 'jonas.petraitis.su.ilgu.vardu@example.com', 'https://online.bank.example/a/long/path/login');
  await frames();

  const edges = (line) => {
    const box = line.getBoundingClientRect();
    return [...line.children].map((cell) => `${Math.round(cell.getBoundingClientRect().left - box.left)}-${Math.round(cell.getBoundingClientRect().right - box.left)}`).join(' ');
  };
  const head = edges(document.querySelector('.head'));
  const rows = [...document.querySelectorAll('.row')].map(edges);
  report(`${run}: the head's and every row's six columns line up`, rows.length === 2 && rows.every((row) => row === head),
    `head ${head} / rows ${rows.join(' / ')}`);
  const faults = unreachable(controls('.shell'));
  report(`${run}: every control of the main view can be scrolled to and shows uncovered`, faults.length === 0, faults.join('; '));
  const nav = document.querySelector('aside nav');
  report(`${run}: the category list keeps room for its buttons`, nav.clientHeight >= 2 * nav.querySelector('button').offsetHeight,
    `${nav.clientHeight} px`);
  const bottom = [...document.querySelectorAll('.aside-bottom button')];
  report(`${run}: the sidebar's three bottom buttons stand in one row, nothing overflowing`,
    new Set(bottom.map((b) => Math.round(b.getBoundingClientRect().top))).size === 1 &&
      bottom.every((b) => b.scrollWidth <= b.clientWidth + 1 && b.scrollHeight <= b.clientHeight + 1),
    bottom.map((b) => `${b.id} ${Math.round(b.getBoundingClientRect().top)} ${b.scrollWidth}/${b.clientWidth}`).join(', '));

  // Focus rings, read from the screen at the default text size only: the rectangle of the focused
  // control, in window pixels.
  if (run !== 'default text') {
    note('done', '');
    return;
  }
  const rect_of = (element) => {
    const r = element.getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom].map((v) => Math.round(v * devicePixelRatio)).join(' ');
  };
  document.querySelector('.main').scrollTop = 0;
  document.querySelector('#app').scrollTo(0, 0);
  const search = document.querySelector('#search');
  search.focus();
  await frames();
  const waiting = shift_pressed();
  note('focus-search', rect_of(search));
  await waiting;
  search.blur();
  await frames();
  const waitingBlur = shift_pressed();
  note('blurred-search', rect_of(search));
  await waitingBlur;

  document.querySelector('#add2').click();
  (await until(() => document.querySelector('dialog[open] #modalGenBtn'))).click();
  const box = await until(() => document.querySelector('dialog.generator-modal[open] #chkUpper'));
  await frames();
  const waitingBox = shift_pressed();
  note('focus-checkbox-ready', '');
  await waitingBox;
  // The test moved the focus with Tab keys up to the box: the focus now comes from the keyboard.
  await frames();
  const waitingShot = shift_pressed();
  note('focus-checkbox', `${document.activeElement === box} ${rect_of(box)}`);
  await waitingShot;
  note('done', '');
})().catch((e) => report('the window reach script ran to its end', false, e));
