// A scripted back end for page-only behaviour (stale replies, wiping, escaping, filters): an
// in-memory vault that answers the vault commands with the records the real back end sends.
// The real back end is driven through kelvora-harness in the flow tests.
import { randomUUID } from 'node:crypto';

export const BUILD_INFO = {
  productName: 'Kelvora',
  version: '1.0.0',
  distributionMode: 'Portable',
  architecture: 'x64',
};

export function category(name, id = randomUUID()) {
  return { id, name };
}

export function entry(fields) {
  return {
    id: randomUUID(),
    title: '',
    username: '',
    password: '',
    url: '',
    notes: '',
    totpSecret: '',
    categoryId: null,
    updatedAt: '2026-01-01T00:00:00Z',
    ...fields,
  };
}

function summary(e) {
  return {
    id: e.id,
    title: e.title,
    username: e.username,
    url: e.url,
    categoryId: e.categoryId,
    updatedAt: e.updatedAt,
    hasPassword: e.password.length > 0,
    hasTotp: e.totpSecret.trim().length > 0,
  };
}

export class ScriptedVault {
  constructor({ categories, entries = [], masterPassword = 'correct horse battery', requiresKeyfile = false } = {}) {
    this.categories = categories ?? [category('Asmeniniai'), category('Darbas'), category('Bankai')];
    this.entries = entries;
    this.masterPassword = masterPassword;
    this.requiresKeyfile = requiresKeyfile;
    this.open = false;
    this.clock = Date.parse('2026-06-01T12:00:00Z');
  }

  view() {
    return {
      categories: this.categories.map((c) => ({ ...c })),
      entries: this.entries.map(summary),
      requiresKeyfile: this.requiresKeyfile,
    };
  }

  #require_open() {
    if (!this.open) throw 'Seifas neatrakintas';
  }

  #find(id) {
    const found = this.entries.find((e) => e.id === id);
    if (!found) throw 'Įrašas nerastas';
    return found;
  }

  #check_password(password) {
    if (password !== this.masterPassword) throw 'Neteisingas pagrindinis slaptažodis';
  }

  // The relay fixture: command name -> handler(args).
  handlers(overrides = {}) {
    const handlers = {
      get_build_info: () => BUILD_INFO,
      unlock_vault: ({ password }) => {
        this.#check_password(password);
        this.open = true;
        return this.view();
      },
      create_vault: () => {
        this.open = true;
        return this.view();
      },
      lock_vault: () => {
        this.open = false;
        return null;
      },
      add_category: ({ name }) => {
        this.#require_open();
        this.categories.push(category(name.trim()));
        return this.view();
      },
      rename_category: ({ id, name }) => {
        this.#require_open();
        const found = this.categories.find((c) => c.id === id);
        if (!found) throw 'Kategorija nerasta';
        found.name = name;
        return this.view();
      },
      delete_category: ({ id, masterPassword }) => {
        this.#require_open();
        this.#check_password(masterPassword);
        this.categories = this.categories.filter((c) => c.id !== id);
        return this.view();
      },
      add_or_update_entry: ({ input }) => {
        this.#require_open();
        this.clock += 60000;
        const updatedAt = new Date(this.clock).toISOString();
        if (input.id) {
          Object.assign(this.#find(input.id), { ...input, updatedAt });
        } else {
          this.entries.push(entry({ ...input, id: randomUUID(), updatedAt }));
        }
        return this.view();
      },
      delete_entry: ({ id, masterPassword }) => {
        this.#require_open();
        this.#check_password(masterPassword);
        this.#find(id);
        this.entries = this.entries.filter((e) => e.id !== id);
        return this.view();
      },
      get_entry_detail: ({ id }) => {
        this.#require_open();
        const e = this.#find(id);
        return {
          id: e.id,
          title: e.title,
          username: e.username,
          password: e.password,
          url: e.url,
          notes: e.notes,
          categoryId: e.categoryId,
          totpSecret: e.totpSecret,
          updatedAt: e.updatedAt,
        };
      },
      reveal_entry_password: ({ id }) => {
        this.#require_open();
        return this.#find(id).password;
      },
      copy_entry_password: ({ id }) => {
        this.#require_open();
        this.#find(id);
        return null;
      },
      copy_secret: () => null,
      open_entry_url: () => null,
      import_file_requested: () => {
        this.#require_open();
        return this.view();
      },
      export_json_requested: ({ password }) => {
        this.#require_open();
        this.#check_password(password);
        return null;
      },
      export_csv_requested: ({ password }) => {
        this.#require_open();
        this.#check_password(password);
        return null;
      },
    };
    return { ...handlers, ...overrides };
  }
}
