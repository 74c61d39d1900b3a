// Command-line options of the local identity provider.
import { readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';

export const DEFAULTS = Object.freeze({
  port: 8788,
  clientId: 'halcyra-desktop',
  accessTokenTtl: 3600,
  rotateRefreshTokens: true,
  user: 'demo',
  password: 'demo',
});

export const USAGE = `usage: node server.mjs [--port 8788] [--issuer URL] [--client-id halcyra-desktop]
       [--access-token-ttl 3600] [--rotate-refresh-tokens true|false]
       [--user demo --password demo] [--users-file FILE]
       [--introspection-client-id ID --introspection-secret-file FILE]`;

export class UsageError extends Error {}

function wholeNumber(text, name, min, max) {
  if (!/^\d+$/.test(text) || Number(text) < min || Number(text) > max) {
    throw new UsageError(`--${name} must be a whole number from ${min} to ${max}, got "${text}"`);
  }
  return Number(text);
}

function flag(text, name) {
  if (text === 'true') return true;
  if (text === 'false') return false;
  throw new UsageError(`--${name} must be "true" or "false", got "${text}"`);
}

function issuerUrl(text) {
  let url;
  try {
    url = new URL(text);
  } catch {
    throw new UsageError(`--issuer is not a valid URL: "${text}"`);
  }
  if (!['http:', 'https:'].includes(url.protocol) || url.search || url.hash) {
    throw new UsageError(`--issuer must be an http(s) origin without query or fragment, got "${text}"`);
  }
  return url.href.replace(/\/$/, '');
}

function text(value, what) {
  if (typeof value !== 'string' || value.length === 0 || value.length > 200) {
    throw new UsageError(`${what} must be a non-empty text of at most 200 characters`);
  }
  return value;
}

// A users file is a JSON array of {username, password, name, email}.
export function parseUsers(json, source) {
  let list;
  try {
    list = JSON.parse(json);
  } catch (err) {
    throw new UsageError(`${source}: not valid JSON (${err.message})`);
  }
  if (!Array.isArray(list) || list.length === 0) {
    throw new UsageError(`${source}: expected a non-empty JSON array of accounts`);
  }
  const seen = new Set();
  return list.map((entry, i) => {
    const where = `${source}: account ${i}`;
    if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) {
      throw new UsageError(`${where} is not an object`);
    }
    const user = {
      username: text(entry.username, `${where} "username"`),
      password: text(entry.password, `${where} "password"`),
      name: text(entry.name ?? entry.username, `${where} "name"`),
      email: text(entry.email ?? `${entry.username}@example.test`, `${where} "email"`),
    };
    if (seen.has(user.username)) throw new UsageError(`${where}: duplicate username "${user.username}"`);
    seen.add(user.username);
    return user;
  });
}

export function parseOptions(argv) {
  let values;
  try {
    ({ values } = parseArgs({
      args: argv,
      strict: true,
      allowPositionals: false,
      options: {
        port: { type: 'string' },
        issuer: { type: 'string' },
        'client-id': { type: 'string' },
        'access-token-ttl': { type: 'string' },
        'rotate-refresh-tokens': { type: 'string' },
        user: { type: 'string' },
        password: { type: 'string' },
        'users-file': { type: 'string' },
        'introspection-client-id': { type: 'string' },
        'introspection-secret-file': { type: 'string' },
        help: { type: 'boolean' },
      },
    }));
  } catch (err) {
    throw new UsageError(err.message);
  }
  if (values.help) return { help: true };

  if (values['users-file'] && (values.user || values.password)) {
    throw new UsageError('--users-file cannot be combined with --user/--password');
  }
  let users;
  if (values['users-file']) {
    const file = values['users-file'];
    let json;
    try {
      json = readFileSync(file, 'utf8');
    } catch (err) {
      throw new UsageError(`cannot read --users-file "${file}": ${err.code ?? err.message}`);
    }
    users = parseUsers(json, file);
  } else {
    const username = text(values.user ?? DEFAULTS.user, '--user');
    users = [{
      username,
      password: text(values.password ?? DEFAULTS.password, '--password'),
      name: username === DEFAULTS.user ? 'Demo Listener' : username,
      email: `${username}@example.test`,
    }];
  }

  // A service that checks the app's tokens signs in as a client of its own; its secret comes from a
  // file, never from the command line, where other users of the machine could read it.
  let introspection;
  if (values['introspection-client-id'] !== undefined || values['introspection-secret-file'] !== undefined) {
    const file = values['introspection-secret-file'];
    if (values['introspection-client-id'] === undefined || file === undefined) {
      throw new UsageError('--introspection-client-id and --introspection-secret-file go together');
    }
    let secret;
    try {
      secret = readFileSync(file, 'utf8').trim();
    } catch (err) {
      throw new UsageError(`cannot read --introspection-secret-file "${file}": ${err.code ?? err.message}`);
    }
    if (secret.length < 16) throw new UsageError(`--introspection-secret-file "${file}": the secret must have at least 16 characters`);
    introspection = { clientId: text(values['introspection-client-id'], '--introspection-client-id'), secret };
  }

  return {
    introspection,
    port: values.port === undefined ? DEFAULTS.port : wholeNumber(values.port, 'port', 0, 65535),
    issuer: values.issuer === undefined ? undefined : issuerUrl(values.issuer),
    clientId: text(values['client-id'] ?? DEFAULTS.clientId, '--client-id'),
    accessTokenTtl: values['access-token-ttl'] === undefined
      ? DEFAULTS.accessTokenTtl
      : wholeNumber(values['access-token-ttl'], 'access-token-ttl', 1, 86400),
    rotateRefreshTokens: values['rotate-refresh-tokens'] === undefined
      ? DEFAULTS.rotateRefreshTokens
      : flag(values['rotate-refresh-tokens'], 'rotate-refresh-tokens'),
    users,
  };
}
