// The language choice shown on the unlock screen and in the sidebar.

import { query_one } from '../dom.js';
import { notify_locked, notify_view_changed } from '../session.js';
import { LANGUAGE_CODES, page, write_storage } from '../state.js';
import { t } from '../text.js';

export function language_select_html() {
  const options = [
    ['lt', '🇱🇹 Lietuvių'],
    ['en', '🇬🇧 English'],
    ['ru', '🇷🇺 Русский'],
    ['de', '🇩🇪 Deutsch'],
    ['es', '🇪🇸 Español'],
    ['fr', '🇫🇷 Français'],
  ]
    .map(
      ([code, label]) =>
        `<option value="${code}"${code === page.uiLanguage ? ' selected' : ''}>${label}</option>`,
    )
    .join('');
  return (
    `<select id="langSelect" class="lang-selector" aria-label="${t('languageLabel')}" style="margin-bottom:10px; padding:4px 8px; ` +
    'border-radius:6px; background:var(--bg-card); color:inherit; border:1px solid var(--border)">' +
    `${options}</select>`
  );
}

// The document says which language it is shown in: the shell words its own dialogs by it.
export function mark_document_language() {
  document.documentElement.lang = page.uiLanguage;
}

function set_language(code) {
  page.uiLanguage = LANGUAGE_CODES.includes(code) ? code : 'lt';
  write_storage('kelvora_lang', page.uiLanguage);
  mark_document_language();
  if (page.vaultView !== null) {
    notify_view_changed();
    return;
  }
  // Still locked: the unlock screen is drawn again, in the new language, and the focus stays on
  // the language choice that was used.
  const chosenHere = document.activeElement !== null && document.activeElement.id === 'langSelect';
  notify_locked();
  if (chosenHere) query_one('#langSelect')?.focus();
}

export function bind_language_select() {
  const select = query_one('#langSelect');
  if (select) select.addEventListener('change', () => set_language(select.value));
}
