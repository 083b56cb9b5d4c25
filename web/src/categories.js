// The categories of the open vault: finding one, and the name it is shown by.

import { page } from './state.js';
import { t, trim_white_space } from './text.js';

// The names a new vault's categories start with, and their English forms, show in the page language.
const CATEGORY_ALIASES = {
  asmeniniai: 'cat_personal',
  personal: 'cat_personal',
  darbas: 'cat_work',
  work: 'cat_work',
  bankai: 'cat_banks',
  banks: 'cat_banks',
  finansai: 'cat_finance',
  finance: 'cat_finance',
};

export function category_display_name(category) {
  if (!category) return '';
  const name = String(category.name ?? '');
  const normal = trim_white_space(name.toLowerCase());
  return Object.prototype.hasOwnProperty.call(CATEGORY_ALIASES, normal)
    ? t(CATEGORY_ALIASES[normal])
    : name;
}

export function find_category(id) {
  return page.vaultView ? page.vaultView.categories.find((category) => category.id === id) : undefined;
}
