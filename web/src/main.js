// Kelvora page: draws the unlock screen, the main view and every dialog, and talks to the back
// end only through window.__KELVORA__.invoke. The build bundles these modules into the one
// served script. The modules form layers, each importing only from those below it: the helpers
// (state, dom, text and the text tables), the bridge (calls), the session, the dialogs, the
// screens, and this start, which connects the session to the screens above it.

import { check_idle_after_script_dialogs, invoke_command, show_error } from './calls.js';
import { show_entry_editor } from './dialogs/entry_editor.js';
import { keep_tab_in_page, query_one } from './dom.js';
import { show_auth_screen } from './screens/auth_screen.js';
import { mark_document_language } from './screens/language_select.js';
import { render_main_view } from './screens/main_view.js';
import { lock_if_idle, on_locked, on_user_activity, on_view_changed, take_kept_category } from './session.js';
import { page } from './state.js';
import { take_lock_notice } from './lock_notice.js';

// What tests and tools may reach in the served module.
export { invoke_command, show_error } from './calls.js';
export { category_display_name } from './categories.js';
export { query_one } from './dom.js';
export { manual_html } from './manual.js';
export { select_shown_entries } from './screens/entry_list.js';
export { AUTO_LOCK_MS } from './state.js';
export { escape_html, translate, trim_white_space } from './text.js';
export { TRANSLATIONS } from './translations.js';

function on_shortcut_key(event) {
  if (page.vaultView === null) return;
  const key = event.key;
  if (event.ctrlKey && (key === 'n' || key === 'N')) {
    event.preventDefault();
    show_entry_editor(null);
  } else if (event.ctrlKey && (key === 'f' || key === 'F')) {
    event.preventDefault();
    const search = query_one('#search');
    if (search) search.focus();
  } else if (key === 'Escape' && document.activeElement && document.activeElement.id === 'search') {
    document.activeElement.blur();
  }
}

async function start_front_end() {
  on_view_changed(render_main_view);
  on_locked(show_auth_screen);
  check_idle_after_script_dialogs(lock_if_idle);
  page.webProcessEnded = take_lock_notice();
  take_kept_category();
  mark_document_language();
  for (const type of ['mousemove', 'mousedown', 'keydown']) {
    window.addEventListener(type, on_user_activity, { capture: true, passive: true });
  }
  window.addEventListener('keydown', on_shortcut_key);
  window.addEventListener('keydown', keep_tab_in_page);
  try {
    page.buildInfo = await invoke_command('get_build_info');
    if (page.buildInfo && typeof page.buildInfo.productName === 'string' && page.buildInfo.productName !== '') {
      document.title = page.buildInfo.productName;
    }
  } catch (error) {
    page.buildInfo = null;
    await show_error(error);
  }
  show_auth_screen();
}

start_front_end();
