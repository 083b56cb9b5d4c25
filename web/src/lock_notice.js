// Why the unlock screen stands after the shell reloaded the page: the web process ended, and the
// shell locked the vault before the page came back. The shell says so in the address fragment.

import { page } from './state.js';
import { language_table } from './text.js';

export const WEB_PROCESS_ENDED_FRAGMENT = '#web-process-ended';

const NOTICES = {
  lt: 'Seifas užrakintas, nes lango turinio procesas netikėtai baigėsi. Atrakinkite jį iš naujo.',
  en: 'The vault was locked because the window’s content process ended unexpectedly. Unlock it again.',
  ru: 'Сейф заблокирован, потому что процесс содержимого окна неожиданно завершился. Разблокируйте его снова.',
  de: 'Der Tresor wurde gesperrt, weil der Inhaltsprozess des Fensters unerwartet beendet wurde. Entsperren Sie ihn erneut.',
  es: 'La bóveda se bloqueó porque el proceso de contenido de la ventana terminó inesperadamente. Desbloquéela de nuevo.',
  fr: 'Le coffre a été verrouillé car le processus de contenu de la fenêtre s’est arrêté de façon inattendue. Déverrouillez-le à nouveau.',
};

// Reads and drops the fragment, so the notice is shown for this start only.
export function take_lock_notice() {
  if (window.location.hash !== WEB_PROCESS_ENDED_FRAGMENT) return false;
  window.history.replaceState(null, '', window.location.pathname);
  return true;
}

export function lock_notice_text() {
  return language_table(NOTICES, page.uiLanguage);
}
