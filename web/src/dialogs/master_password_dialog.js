// Asking for the master password again before a change that needs it.

import { invoke_command, show_error } from '../calls.js';
import { create_dialog, query_one } from '../dom.js';
import { apply_vault_view } from '../session.js';
import { page } from '../state.js';
import { escape_html, t } from '../text.js';
import { word_validation_in_page_language } from '../validation_text.js';

function ask_master_password(title, confirmLabel, danger) {
  const label = confirmLabel ?? t('confirmAction');
  return new Promise((resolve) => {
    const dialog = create_dialog(
      'modal',
      '',
      `<form id="reauthForm" method="dialog">
  <header><h2>${escape_html(title)}</h2><button type="button" id="reauthClose" aria-label="${t('closeBtn')}">×</button></header>
  <label>${t('masterPass')}<input id="reauthPassword" type="password" autocomplete="current-password" required></label>
  ${page.vaultView && page.vaultView.requiresKeyfile ? `<small>${t('keyfileNativePrompt')}</small>` : ''}
  <p id="reauthError" class="reauth-error" role="alert"></p>
  <div class="actions">
    <button type="button" id="reauthCancel" class="secondary">${t('cancelBtn')}</button>
    <button type="submit" id="reauthConfirm" class="${danger ? 'danger' : 'primary'}">${escape_html(label)}</button>
  </div>
</form>`,
    );
    const field = query_one('#reauthPassword', dialog);
    word_validation_in_page_language(query_one('#reauthForm', dialog));
    let finished = false;
    const finish = (answer) => {
      if (finished) return;
      finished = true;
      field.value = '';
      if (dialog.open) dialog.close();
      dialog.remove();
      resolve(answer);
    };
    query_one('#reauthClose', dialog).addEventListener('click', () => finish(null));
    query_one('#reauthCancel', dialog).addEventListener('click', () => finish(null));
    dialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      finish(null);
    });
    dialog.addEventListener('close', () => finish(null));
    query_one('#reauthForm', dialog).addEventListener('submit', (event) => {
      event.preventDefault();
      if (finished) return;
      query_one('#reauthConfirm', dialog).disabled = true;
      finish({ masterPassword: field.value });
    });
    document.body.append(dialog);
    dialog.showModal();
    field.focus();
  });
}

export async function with_master_password(title, confirmLabel, call, danger) {
  const answer = await ask_master_password(title, confirmLabel, danger ?? false);
  if (answer === null) return null;
  if (page.vaultView === null) {
    answer.masterPassword = '';
    return null;
  }
  try {
    return await call(answer);
  } finally {
    answer.masterPassword = '';
  }
}

// A deletion that needs the master password: asks for it (danger style), sends `command` with
// `args` and the password, and applies the returned view. True when the view was applied; false
// when cancelled, refused (the refusal shown) or dropped by a lock that came in between.
export async function delete_with_master_password(command, args) {
  const generation = page.viewGeneration;
  let view;
  try {
    view = await with_master_password(
      t('reauthTitle'),
      t('confirmDelete'),
      (answer) => invoke_command(command, { ...args, masterPassword: answer.masterPassword }),
      true,
    );
  } catch (error) {
    await show_error(error);
    return false;
  }
  return view !== null && apply_vault_view(view, generation);
}
