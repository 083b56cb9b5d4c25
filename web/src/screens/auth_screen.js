// The unlock and create screen, and the wipe of everything the page showed before it.

import { after_next_paint, invoke_command, show_error, show_message } from '../calls.js';
import { show_about_dialog } from '../dialogs/info_dialogs.js';
import { create_dialog, name_fields_by_label_text, query_one } from '../dom.js';
import { remove_category_menu } from './category_menu.js';
import { bind_language_select, language_select_html } from './language_select.js';
import { prepare_main_view_fonts, render_main_view, stop_row_observer } from './main_view.js';
import { clear_auto_lock_timer, restart_auto_lock_timer } from '../session.js';
import { page } from '../state.js';
import { escape_html, product_display_name, t } from '../text.js';
import { lock_notice_text } from '../lock_notice.js';

function wipe_secrets_from_page() {
  for (const element of document.querySelectorAll('.secret-value')) element.textContent = '';
  for (const dialog of Array.from(document.querySelectorAll('dialog'))) {
    dialog.returnValue = '';
    for (const field of dialog.querySelectorAll('input, textarea')) field.value = '';
    for (const result of dialog.querySelectorAll('#genRes, #extGenResult')) result.textContent = '';
    if (dialog.open) dialog.close();
    dialog.remove();
  }
  remove_category_menu();
  const status = query_one('#viewStatus');
  if (status) status.textContent = '';
  page.focusAfterDraw = null;
}

export function show_auth_screen() {
  clear_auto_lock_timer();
  wipe_secrets_from_page();
  page.viewGeneration += 1;
  page.vaultView = null;
  page.lastActivityAt = 0;
  page.renderToken += 1;
  stop_row_observer();
  const app = query_one('#app');
  app.innerHTML = `<section class="auth">
  <div class="brand"><div>◈</div><h1>${escape_html(product_display_name())}</h1><p>${t('subTitle')}</p></div>
  <div class="card">
    ${language_select_html()}
    ${page.webProcessEnded ? `<p id="lockNotice" class="lock-notice" role="status">${escape_html(lock_notice_text())}</p>` : ''}
    <h2>${t('openVaultTitle')}</h2>
    <label>${t('masterPass')}<input id="master" type="password" autocomplete="current-password"></label>
    <small>${t('keyfileNativePrompt')}</small>
    <button id="unlock" type="button">${t('unlock')}</button>
    <hr>
    <button id="new" type="button" class="secondary">${t('createVault')}</button>
  </div>
  <div style="font-size:0.75rem; color:var(--fg-muted); margin-top:15px; opacity:0.8; display:flex; gap:10px">
    <button id="authAboutBtn" type="button" style="padding:2px 8px; font-size:0.75rem; background:transparent; border:1px solid var(--border)">ℹ ${t('aboutBtn')}</button>
  </div>
</section>`;
  name_fields_by_label_text(app);
  bind_language_select();
  query_one('#unlock').addEventListener('click', unlock_from_auth_screen);
  query_one('#new').addEventListener('click', create_vault_from_prompt);
  query_one('#authAboutBtn').addEventListener('click', show_about_dialog);
  // Ready for typing; Enter still does nothing here, the button unlocks.
  query_one('#master').focus();
  // Once the screen is painted and one more frame has passed, in a task of its own, so nothing
  // that waits for that paint waits for the fonts too.
  after_next_paint()
    .then(after_next_paint)
    .then(() => setTimeout(prepare_main_view_fonts, 0));
}

function open_vault_view(view) {
  page.webProcessEnded = false;
  page.vaultView = view;
  restart_auto_lock_timer();
  page.focusAfterDraw = '#search';
  render_main_view();
}

async function unlock_from_auth_screen() {
  const field = query_one('#master');
  const password = field ? field.value : '';
  const reply = invoke_command('unlock_vault', { password });
  // Unless done already: the shell asks for the vault file meanwhile.
  prepare_main_view_fonts();
  let view;
  try {
    view = await reply;
  } catch (error) {
    await show_error(error);
    return;
  }
  open_vault_view(view);
}

// The new master password, asked in a page dialog with a masked field; null when cancelled.
function ask_new_master_password() {
  return new Promise((resolve) => {
    const dialog = create_dialog(
      'modal',
      '',
      `<form method="dialog" id="newVaultForm">
  <label>${t('passPrompt')}<input id="newVaultPassword" type="password" autocomplete="new-password"></label>
  <div class="actions">
    <button type="button" id="newVaultCancel" class="secondary">${t('cancelBtn')}</button>
    <button type="submit" id="newVaultConfirm" class="primary" value="confirm">${t('confirmAction')}</button>
  </div>
</form>`,
      t('createVault'),
    );
    const field = query_one('#newVaultPassword', dialog);
    query_one('#newVaultCancel', dialog).addEventListener('click', () => dialog.close());
    dialog.addEventListener('close', () => {
      const answer = dialog.returnValue === 'confirm' ? field.value : null;
      field.value = '';
      dialog.remove();
      resolve(answer);
    });
    document.body.append(dialog);
    dialog.showModal();
    field.focus();
  });
}

async function create_vault_from_prompt() {
  const password = await ask_new_master_password();
  if (password === null) return;
  if (password.length < 14) {
    await show_message(t('passErr'));
    return;
  }
  const reply = invoke_command('create_vault', { password, requireKeyfile: false });
  prepare_main_view_fonts();
  let view;
  try {
    view = await reply;
  } catch (error) {
    await show_error(error);
    return;
  }
  open_vault_view(view);
  await show_message(t('createdSuccess'));
}
