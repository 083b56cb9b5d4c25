// Run with the desktop's interface font set to WenQuanYi Micro Hei (gtk-font-name) and a user
// font configuration naming "Kelvora Test Family" for Symbola. A text drawn in a font list looks
// like the same text drawn in the family that list resolves to, and unlike the others.
(async () => {
  for (let i = 0; i < 600 && !document.querySelector('section.auth #master'); i += 1) await sleep(50);
  const canvas = document.createElement('canvas');
  canvas.width = 400;
  canvas.height = 64;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  const draw = (fonts) => {
    context.clearRect(0, 0, 400, 64);
    context.font = `40px ${fonts}`;
    context.fillStyle = '#000';
    context.textBaseline = 'middle';
    context.fillText('Kelvora Ąžuolas 123', 4, 32);
    return context.getImageData(0, 0, 400, 64).data.join(',');
  };
  const desktop = draw('"WenQuanYi Micro Hei"');
  const others = ['"DejaVu Sans"', 'serif', 'sans-serif'].map(draw);
  const check = (name, fonts, expected, unlike) => {
    const drawn = draw(fonts);
    report(name, drawn === expected && unlike.every((other) => other !== drawn), fonts);
  };
  check('system-ui is the desktop\'s interface font', 'system-ui', desktop, others);
  check('the page\'s text font list stops at the desktop\'s interface font',
    getComputedStyle(document.body).fontFamily, desktop, others);
  check('the user\'s own font configuration still applies', '"Kelvora Test Family"', draw('Symbola'),
    [desktop, ...others]);
  note('done', '');
})().catch((e) => report('the interface font script ran to its end', false, e));
