(async () => {
  const info = await settle(invoke('get_build_info'));
  report('a synchronous call resolves with its record', info.ok && info.value !== null && info.value.productName === 'Kelvora', show(info));
  const lock = await settle(invoke('lock_vault', {}));
  report('a command without a result resolves with null', lock.ok && lock.value === null, show(lock));
  const noArgs = await settle(invoke('lock_vault'));
  report('a call without arguments sends an empty object', noArgs.ok && noArgs.value === null, show(noArgs));

  for (const name of ['plugin:dialog|message', 'Lock_Vault', 'lock_vault ', 'no_such_command']) {
    const refused = await settle(invoke(name, {}));
    report(`"${name}" is refused with a bare string naming it`,
      !refused.ok && typeof refused.error === 'string' && refused.error.includes(name.trim()), show(refused));
  }

  // Out of order: a slow asynchronous call and a fast synchronous one started together.
  const results = await Promise.all([settle(invoke('get_build_info')), settle(invoke('lock_vault'))]);
  report('concurrent calls are each answered once with their own reply',
    results[0].ok && results[0].value.productName === 'Kelvora' && results[1].ok && results[1].value === null, show(results));

  // The bridge object cannot be replaced by page code.
  const original = window.__KELVORA__.invoke;
  try {
    window.__KELVORA__ = { invoke: () => Promise.resolve('fake') };
  } catch (e) { /* refused */ }
  try {
    window.__KELVORA__.invoke = () => Promise.resolve('fake');
  } catch (e) { /* refused */ }
  report('window.__KELVORA__ cannot be replaced', window.__KELVORA__.invoke === original, '');

  const secure = window.isSecureContext === true && location.origin === 'kelvora://localhost';
  report('the page is a secure context on kelvora://localhost', secure, `${location.href} ${window.isSecureContext}`);

  const sheets = [...document.styleSheets];
  report('the style sheet is served as CSS and its rules apply',
    sheets.length > 0 && sheets.every((sheet) => sheet.cssRules.length > 0),
    sheets.map((sheet) => `${sheet.href}: ${sheet.cssRules.length}`).join(', '));
  const script = document.querySelector('script[type="module"]');
  report('the page script is loaded from its table path', script !== null && script.src === 'kelvora://localhost/assets/index-D-kGcD30.js',
    script && script.src);

  // The production policy: inline scripts are blocked, inline style and data: images are allowed.
  window.__inlineRan = false;
  const inline = document.createElement('script');
  inline.textContent = 'window.__inlineRan = true;';
  document.body.appendChild(inline);
  await sleep(100);
  report('an inline script is blocked by the policy', window.__inlineRan === false, '');
  const styled = document.createElement('div');
  styled.setAttribute('style', 'width: 37px');
  document.body.appendChild(styled);
  report('an inline style attribute applies', getComputedStyle(styled).width === '37px', getComputedStyle(styled).width);
  const img = new Image();
  const loaded = await new Promise((resolve) => {
    img.onload = () => resolve(true);
    img.onerror = () => resolve(false);
    img.src = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';
  });
  report('a data: image loads', loaded, '');
  // Permission requests are denied.
  const located = await new Promise((resolve) => {
    if (!navigator.geolocation) { resolve('unavailable'); return; }
    navigator.geolocation.getCurrentPosition(() => resolve('granted'), (e) => resolve(`denied ${e.code}`));
  });
  report('a location request is refused', located !== 'granted', located);
  if (typeof Notification !== 'undefined') {
    const permission = await Notification.requestPermission();
    report('a notification permission request is denied', permission === 'denied', permission);
  }
  note('done', '');
})().catch((e) => report('the script ran to its end', false, e));
