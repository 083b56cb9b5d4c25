// Interface texts in the chosen language, and the escaping and trimming every screen uses.

import { page } from './state.js';
import { TRANSLATIONS } from './translations.js';

// The table of language `code` among `tables` (keyed by language code), or the Lithuanian one
// when there is none for that code.
export function language_table(tables, code) {
  return Object.prototype.hasOwnProperty.call(tables, code) ? tables[code] : tables.lt;
}

export function translate(key) {
  const table = language_table(TRANSLATIONS, page.uiLanguage);
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : key;
}
export const t = translate;

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', "'": '&#39;', '"': '&quot;' };

export function escape_html(value) {
  return String(value ?? '').replace(/[&<>'"]/g, (c) => HTML_ESCAPES[c]);
}

// Trimming with the Unicode White_Space set, as the back end trims.
const WHITE_SPACE = '\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';
const TRIM_PATTERN = new RegExp(`^[${WHITE_SPACE}]+|[${WHITE_SPACE}]+$`, 'g');

export function trim_white_space(text) {
  return String(text ?? '').replace(TRIM_PATTERN, '');
}

export function product_display_name() {
  if (page.buildInfo && typeof page.buildInfo.productName === 'string' && page.buildInfo.productName !== '') {
    return page.buildInfo.productName;
  }
  return t('appName');
}
