// Test fixtures: the provider as a real process, a loopback listener standing in for the app,
// the login bot, PKCE values and token requests.
import { execFile, spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { createServer } from 'node:http';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
export const CLIENT_ID = 'halcyra-desktop';

// Starts server.mjs on a free port and resolves once it prints its ready line.
export function startIdp(args = []) {
  const child = spawn(process.execPath, ['server.mjs', '--port', '0', ...args], {
    cwd: root, stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { child.kill(); reject(new Error(`idp did not start: ${stderr}`)); }, 15000);
    let stdout = '';
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const ready = /idp listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(stdout);
      if (!ready) return;
      clearTimeout(timer);
      resolve({
        url: ready[1],
        stop: () => new Promise((done) => {
          if (child.exitCode !== null) { done(child.exitCode); return; }
          child.once('exit', (code, signal) => done(code ?? signal));
          child.kill('SIGTERM');
        }),
      });
    });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`idp exited ${code}: ${stderr}`)); });
  });
}

// Runs server.mjs expecting it to fail at start; resolves with its exit code and stderr.
export function runIdpExpectingFailure(args) {
  return new Promise((resolve) => {
    execFile(process.execPath, ['server.mjs', ...args], { cwd: root, timeout: 15000 }, (err, stdout, stderr) => {
      resolve({ code: err ? err.code : 0, stdout, stderr });
    });
  });
}

// Answers like the app's sign-in listener: 404 without code/error, 200 with them.
export async function startCallbackListener() {
  const requests = [];
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    requests.push(url);
    const { searchParams: q } = url;
    if (!q.has('code') && !q.has('error')) {
      res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
      return;
    }
    const text = q.has('code') ? 'Authentication successful' : `Authentication failed: ${q.get('error')}`;
    res.writeHead(200, { 'content-type': 'text/html' }).end(`<html><body><h2>${text}</h2></body></html>`);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    port,
    redirectUri: `http://localhost:${port}`,
    requests,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

const base64url = (bytes) => Buffer.from(bytes).toString('base64url');

export function pkcePair() {
  const verifier = base64url(randomBytes(32));
  return { verifier, challenge: base64url(createHash('sha256').update(verifier).digest()) };
}

// The authorization URL as the app builds it; `overrides` set (or, when undefined, drop) parameters.
export function authorizationUrl(idpUrl, { redirectUri, challenge, state = base64url(randomBytes(16)), ...overrides }) {
  const params = {
    client_id: CLIENT_ID,
    response_type: 'code',
    redirect_uri: redirectUri,
    scope: 'openid profile email offline_access',
    state,
    code_challenge: challenge,
    code_challenge_method: 'S256',
    ...overrides,
  };
  const query = new URLSearchParams(Object.entries(params).filter(([, v]) => v !== undefined));
  return `${idpUrl}/oauth/v2/authorize?${query}`;
}

export function runBot(url, args = []) {
  return new Promise((resolve) => {
    execFile(process.execPath, ['login-bot.mjs', url, ...args], { cwd: root, timeout: 30000 },
      (err, stdout, stderr) => resolve({ code: err ? err.code : 0, stdout, stderr }));
  });
}

export async function postForm(url, fields) {
  const response = await fetch(url, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams(fields).toString(),
  });
  const text = await response.text();
  let json;
  try { json = JSON.parse(text); } catch { json = undefined; }
  return { status: response.status, json, text };
}

export function exchangeCode(idpUrl, { code, redirectUri, verifier }) {
  return postForm(`${idpUrl}/oauth/v2/token`, {
    grant_type: 'authorization_code', client_id: CLIENT_ID, code, redirect_uri: redirectUri, code_verifier: verifier,
  });
}

export function refresh(idpUrl, refreshToken) {
  return postForm(`${idpUrl}/oauth/v2/token`, {
    grant_type: 'refresh_token', client_id: CLIENT_ID, refresh_token: refreshToken,
  });
}

// The whole sign-in: bot through the login form, code from the listener, code exchange.
export async function signIn(idpUrl, listener, { user = 'demo', password = 'demo', redirectUri } = {}) {
  const { verifier, challenge } = pkcePair();
  const target = redirectUri ?? listener.redirectUri;
  const state = base64url(randomBytes(16));
  const bot = await runBot(authorizationUrl(idpUrl, { redirectUri: target, challenge, state }),
    ['--user', user, '--password', password]);
  if (bot.code !== 0) throw new Error(`login-bot failed: ${bot.stderr}`);
  const callback = listener.requests.at(-1);
  if (callback.searchParams.get('state') !== state) throw new Error('state was not returned unchanged');
  const code = callback.searchParams.get('code');
  const tokens = await exchangeCode(idpUrl, { code, redirectUri: target, verifier });
  return { bot, callback, code, verifier, redirectUri: target, tokens };
}

export async function userinfo(idpUrl, accessToken) {
  const discovery = await (await fetch(`${idpUrl}/.well-known/openid-configuration`)).json();
  const response = await fetch(discovery.userinfo_endpoint, { headers: { authorization: `Bearer ${accessToken}` } });
  return { status: response.status, json: response.ok ? await response.json() : undefined };
}

export function jwtPayload(jwt) {
  return JSON.parse(Buffer.from(jwt.split('.')[1], 'base64url').toString('utf8'));
}
