// Where the browser tests find the page, the harness and the browser.
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

export const REPO_ROOT = path.resolve(here, '..', '..', '..');
export const BUILD_DIR = path.resolve(
  process.env.KELVORA_BUILD ?? path.join(REPO_ROOT, 'tests', 'web', '..', '..', 'build', 'debug'),
);
// The page as the build bundled and served it: web/index.html, the style sheet and the script
// bundled from web/src.
export const WEB_DIR = path.join(BUILD_DIR, 'web-dist');
export const HARNESS_PATH = path.join(BUILD_DIR, 'kelvora-harness');
export const CHROMIUM_PATH = process.env.KELVORA_CHROMIUM ?? '/usr/bin/chromium';

export function harness_available() {
  return existsSync(HARNESS_PATH);
}
