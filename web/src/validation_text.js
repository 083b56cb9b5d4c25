// The web view's own form checks stay in charge (which field is wrong, the mark, the hint); only
// their wording follows the page language, since the engine words them in the system's language.

import { page } from './state.js';
import { language_table } from './text.js';

const TEXTS = {
  lt: { valueMissing: 'Užpildykite šį lauką.', typeMismatch: 'Įveskite visą adresą, pvz. https://example.com.' },
  en: { valueMissing: 'Please fill out this field.', typeMismatch: 'Please enter a full address, e.g. https://example.com.' },
  ru: { valueMissing: 'Заполните это поле.', typeMismatch: 'Введите полный адрес, например https://example.com.' },
  de: { valueMissing: 'Bitte füllen Sie dieses Feld aus.', typeMismatch: 'Bitte geben Sie eine vollständige Adresse ein, z. B. https://example.com.' },
  es: { valueMissing: 'Completa este campo.', typeMismatch: 'Introduce una dirección completa, p. ej. https://example.com.' },
  fr: { valueMissing: 'Veuillez renseigner ce champ.', typeMismatch: 'Veuillez saisir une adresse complète, p. ex. https://example.com.' },
};

function texts() {
  return language_table(TEXTS, page.uiLanguage);
}

// Rewords the checks of `form`'s fields each time its submit button is pressed (Enter in a field
// presses it too), just before the web view runs them. A custom text is set only while the field's
// own check fails, and cleared first, so a value put in by script is judged afresh.
export function word_validation_in_page_language(form) {
  const submit = form.querySelector('[type="submit"]');
  if (!submit) return;
  submit.addEventListener('click', () => {
    for (const field of form.querySelectorAll('input, textarea, select')) {
      field.setCustomValidity('');
      if (field.validity.valueMissing) field.setCustomValidity(texts().valueMissing);
      else if (field.validity.typeMismatch) field.setCustomValidity(texts().typeMismatch);
    }
  });
}
