// Serves web/ on 127.0.0.1 exactly as the shell serves its assets: the three paths only, each
// with its content type, X-Content-Type-Options: nosniff and the production policy with the
// page script's hash source added to script-src.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { WEB_DIR } from './paths.mjs';

export const SCRIPT_PATH = '/assets/index-D-kGcD30.js';
export const STYLE_PATH = '/assets/index-D792jZz0.css';

export const PRODUCTION_POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; " +
  "font-src 'self'; connect-src ipc: http://ipc.localhost; object-src 'none'; frame-src 'none'; " +
  "child-src 'none'; media-src 'none'; worker-src 'none'; base-uri 'none'; form-action 'none'";

export const ASSET_TYPES = {
  '/index.html': 'text/html',
  [SCRIPT_PATH]: 'text/javascript',
  [STYLE_PATH]: 'text/css',
};

export function script_hash_source(bytes) {
  return `'sha256-${createHash('sha256').update(bytes).digest('base64')}'`;
}

export function served_policy(hashSource) {
  return PRODUCTION_POLICY.replace("script-src 'self'", `script-src 'self' ${hashSource}`);
}

export function read_assets(webDir = WEB_DIR) {
  const assets = new Map();
  for (const [assetPath, type] of Object.entries(ASSET_TYPES)) {
    assets.set(assetPath, { type, bytes: readFileSync(path.join(webDir, assetPath)) });
  }
  return assets;
}

// Starts the server; resolves to { origin, policy, assets, close() }. `extra` maps further
// paths to { type, body } for tests that need a hostile page of their own.
export async function start_page_server({ webDir = WEB_DIR, extra = {} } = {}) {
  const assets = read_assets(webDir);
  const policy = served_policy(script_hash_source(assets.get(SCRIPT_PATH).bytes));
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const assetPath = url.pathname === '/' ? '/index.html' : url.pathname;
    const asset = assets.get(assetPath) ?? (extra[assetPath] && { type: extra[assetPath].type, bytes: Buffer.from(extra[assetPath].body) });
    if (!asset) {
      response.writeHead(404, { 'Content-Type': 'text/plain', 'Content-Security-Policy': policy });
      response.end('not found');
      return;
    }
    response.writeHead(200, {
      'Content-Type': asset.type,
      'Content-Security-Policy': policy,
      'X-Content-Type-Options': 'nosniff',
      'Cache-Control': 'no-store',
    });
    response.end(asset.bytes);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    policy,
    assets,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
