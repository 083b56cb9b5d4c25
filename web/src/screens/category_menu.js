// The menu of a category button: rename and delete.

import { ask_text, invoke_command, show_error } from '../calls.js';
import { category_display_name, find_category } from '../categories.js';
import { delete_with_master_password } from '../dialogs/master_password_dialog.js';
import { query_one } from '../dom.js';
import { apply_vault_view, notify_view_changed } from '../session.js';
import { page } from '../state.js';
import { t, trim_white_space } from '../text.js';

export function remove_category_menu() {
  if (page.categoryMenu === null) return;
  clearTimeout(page.categoryMenu.armTimer);
  document.removeEventListener('click', page.categoryMenu.onOutside, true);
  document.removeEventListener('contextmenu', page.categoryMenu.onOutside, true);
  document.removeEventListener('keydown', page.categoryMenu.onKey, true);
  page.categoryMenu.element.remove();
  page.categoryMenu = null;
}

// `opener` is the category button when the menu was opened from the keyboard: the first item then
// takes the focus, and Escape gives it back.
export function show_category_menu(x, y, id, opener) {
  remove_category_menu();
  const category = find_category(id);
  if (!category) return;
  const element = document.createElement('div');
  element.className = 'context-menu';
  element.setAttribute('style', `position:fixed; left:${Number(x)}px; top:${Number(y)}px; z-index:9999`);
  element.innerHTML =
    `<button type="button" id="ctxEditCat">✎ ${t('editCat')}</button>` +
    `<button type="button" id="ctxDelCat" class="danger">🗑 ${t('delCat')}</button>`;
  document.body.append(element);
  const menu = { element, armTimer: 0, onOutside: null, onKey: null, opener: opener ?? null };
  menu.onOutside = (event) => {
    if (!element.contains(event.target)) remove_category_menu();
  };
  menu.onKey = (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    remove_category_menu();
    if (menu.opener !== null && menu.opener.isConnected) menu.opener.focus();
  };
  document.addEventListener('keydown', menu.onKey, true);
  menu.armTimer = setTimeout(() => {
    document.addEventListener('click', menu.onOutside, true);
    document.addEventListener('contextmenu', menu.onOutside, true);
  }, 50);
  page.categoryMenu = menu;
  query_one('#ctxEditCat', element).addEventListener('click', () => {
    remove_category_menu();
    rename_category_from_prompt(category);
  });
  query_one('#ctxDelCat', element).addEventListener('click', () => {
    remove_category_menu();
    delete_category_with_password(category.id);
  });
  if (menu.opener !== null) query_one('#ctxEditCat', element).focus();
}

async function rename_category_from_prompt(category) {
  const shown = category_display_name(category);
  const answer = await ask_text(t('editCatPrompt'), shown);
  if (answer === null || page.vaultView === null) return;
  const name = trim_white_space(answer);
  if (name === '' || name === shown) return;
  const generation = page.viewGeneration;
  try {
    apply_vault_view(await invoke_command('rename_category', { id: category.id, name }), generation);
  } catch (error) {
    await show_error(error);
  }
}

async function delete_category_with_password(id) {
  if (!(await delete_with_master_password('delete_category', { id }))) return;
  if (page.selectedCategory === id) page.selectedCategory = 'all';
  notify_view_changed();
}
