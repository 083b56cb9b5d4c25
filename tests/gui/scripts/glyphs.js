// Every symbol the page shows, drawn in the page's own font list, must not come out as the
// missing-glyph box (the drawing of a code point no font has), nor draw nothing. The symbols: the
// grapheme clusters beyond General Punctuation that are not letters, digits or spaces, in the
// page's texts, its manuals, the language choice (the flags) and the symbols of its markup.
(async () => {
  for (let i = 0; i < 600 && !document.querySelector('section.auth #master'); i += 1) await sleep(50);
  const page = await import('/assets/index-D-kGcD30.js');
  const markup = '◈ ⧉ ＋ 🗑 ✎ ◌ ◉ ◆ ▦ ◇ ◐ ⇥ ℹ × ⚄ ⇧ ⇩ 📖 •';
  const source = [
    JSON.stringify(page.TRANSLATIONS),
    ...['lt', 'en', 'ru', 'de', 'es', 'fr'].map(page.manual_html),
    document.querySelector('#langSelect').textContent,
    markup,
  ].join(' ');
  const glyphs = new Set();
  for (const { segment } of new Intl.Segmenter().segment(source)) {
    if ([...segment].some((c) => c.codePointAt(0) > 0x2000 && !/[\p{L}\p{N}\p{Zs}]/u.test(c))) glyphs.add(segment);
  }
  report('the page script shows symbols to check', glyphs.size >= 25 && [...glyphs].some((g) => g === '🇱🇹'), [...glyphs].join(' '));
  const canvas = document.createElement('canvas');
  canvas.width = 64;
  canvas.height = 64;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  for (const element of [document.body, document.querySelector('button')]) {
    const font = `40px ${getComputedStyle(element).fontFamily}`;
    const draw = (text) => {
      context.clearRect(0, 0, 64, 64);
      context.font = font;
      context.fillStyle = '#000';
      context.textBaseline = 'middle';
      context.fillText(text, 4, 32);
      return context.getImageData(0, 0, 64, 64).data.join(',');
    };
    const missing = draw('\u{10FFFD}');
    const blank = draw('');
    // A flag without the emoji font comes out as two letters in black: a flag is drawn in colour.
    const coloured = () => {
      const data = context.getImageData(0, 0, 64, 64).data;
      for (let i = 0; i < data.length; i += 4) if (data[i] !== data[i + 1] || data[i + 1] !== data[i + 2]) return true;
      return false;
    };
    const boxes = [...glyphs].filter((glyph) => {
      const drawn = draw(glyph);
      if (drawn === missing || drawn === blank) return true;
      return /\p{Regional_Indicator}/u.test(glyph) && !coloured();
    });
    report(`every symbol of the page has a glyph in ${element.tagName.toLowerCase()}'s font list`, boxes.length === 0,
      `${boxes.join(' ')} in ${font}`);
  }
  note('done', '');
})().catch((e) => report('the glyph script ran to its end', false, e));
