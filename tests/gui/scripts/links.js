// Two links into a local server: a plain one and a target=_blank one. The test clicks them with
// the real mouse; after each click the page says where it is.
(() => {
  const make = (id, top, target) => {
    const link = document.createElement('a');
    link.id = id;
    link.href = 'http://127.0.0.1:__PORT__/' + id;
    if (target) link.target = target;
    link.textContent = id;
    link.setAttribute('style',
      `position:fixed; left:0; top:${top}px; width:300px; height:100px; display:block; z-index:99999; background:#ff0000; color:#fff; font-size:40px`);
    document.body.appendChild(link);
  };
  make('plain', 0, '');
  make('blank', 200, '_blank');
  document.addEventListener('click', () => {
    setTimeout(() => note('after-click', location.href), 1500);
  }, true);
  // Once a middle click's or a right click's handling is over (with what it asked of the shell: a
  // navigation, a context menu, which the shell answers before it reads a later note), the page
  // says so: the test's check that nothing happened waits for this, not for a pause.
  const noteWhenHandled = (type, name, wanted) =>
    document.addEventListener(type, (event) => {
      if (wanted(event)) setTimeout(() => note(name, location.href), 0);
    }, true);
  noteWhenHandled('mouseup', 'after-middle-click', (event) => event.button === 1);
  noteWhenHandled('contextmenu', 'after-context-menu', () => true);
  setTimeout(() => {
    // Script navigation goes through the same guard.
    try { location.href = 'http://127.0.0.1:__PORT__/scripted'; } catch (e) { /* refused */ }
    setTimeout(() => note('after-script-navigation', location.href), 1500);
    window.open('http://127.0.0.1:__PORT__/opened');
  }, 10);
  note('ready', '');
})();
