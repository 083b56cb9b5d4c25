// What the page holds between events: the open vault view and the choices around it, kept in
// one object so every module reads and changes the same values.

export const AUTO_LOCK_MS = 300000;
export const LANGUAGE_CODES = ['lt', 'en', 'ru', 'de', 'es', 'fr'];
const SORT_ORDERS = ['newest', 'oldest', 'az', 'za'];
export const BULLETS = '••••••••••••';
export const NO_VALUE = '—';
export const EMPTY_RESULT = '---';
export const RELEASE_DATE = '2026-08-04';

export const page = {
  vaultView: null,
  selectedCategory: 'all',
  viewGeneration: 0,
  buildInfo: null,
  uiLanguage: read_stored_language(),
  sortOrder: read_stored_sort(),
  autoLockTimer: null,
  // Date.now() of the last mouse or key activity while a vault is open; 0 while locked.
  lastActivityAt: 0,
  categoryMenu: null,
  // Where the focus goes after the next drawing of the main view (see render_main_view).
  focusAfterDraw: null,
  // Bumped at every redraw of the list, so row slices of an older drawing stop.
  renderToken: 0,
  rowObserver: null,
  // Set when the shell reloaded the page after the web process ended; cleared by an unlock.
  webProcessEnded: false,
  // Languages whose main-view fonts were looked up while the unlock screen stood.
  fontsPreparedFor: new Set(),
};

function read_storage(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function write_storage(key, value) {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Storage may be unavailable; the choice then lasts for this page only.
  }
}

function read_stored_language() {
  const stored = read_storage('kelvora_lang');
  return LANGUAGE_CODES.includes(stored) ? stored : 'lt';
}

function read_stored_sort() {
  const stored = read_storage('kelvora_sort');
  return stored === null ? 'newest' : stored;
}
