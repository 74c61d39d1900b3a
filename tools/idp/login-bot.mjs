#!/usr/bin/env node
// Stands in for the browser in tests: opens an authorization URL of the local identity provider,
// signs in through its login form (or cancels with --deny) and delivers the final redirect to the
// app's loopback listener. Prints the listener's status on the first line and its body after it.
import { parseArgs } from 'node:util';

import { CookieJar } from './lib/cookie_jar.mjs';

const USAGE = 'usage: node login-bot.mjs <authorizationUrl> [--user demo --password demo] [--deny] [--timeout 20]';
const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]']);
const MAX_STEPS = 20;

class BotError extends Error {}

function parseCommandLine(argv) {
  const { values, positionals } = parseArgs({
    args: argv,
    allowPositionals: true,
    options: {
      user: { type: 'string', default: 'demo' },
      password: { type: 'string', default: 'demo' },
      deny: { type: 'boolean', default: false },
      timeout: { type: 'string', default: '20' },
      verbose: { type: 'boolean', default: false },
    },
  });
  if (positionals.length !== 1) throw new BotError(`expected one authorization URL\n${USAGE}`);
  const timeoutSeconds = Number(values.timeout);
  if (!(timeoutSeconds > 0)) throw new BotError(`--timeout must be a positive number of seconds\n${USAGE}`);
  return { ...values, authorizationUrl: positionals[0], timeoutMs: timeoutSeconds * 1000 };
}

// Traffic stays on this machine: every hop must name a loopback host.
function loopbackUrl(text, base) {
  let url;
  try {
    url = new URL(text, base);
  } catch {
    throw new BotError(`not a valid URL: ${text}`);
  }
  if (url.protocol !== 'http:' || !LOOPBACK_HOSTS.has(url.hostname)) {
    throw new BotError(`refusing to contact a non-loopback address: ${url.href}`);
  }
  return url;
}

// Readable text of an HTML page, for error messages.
function pageText(html) {
  const errorLine = /class="error"[^>]*>([^<]*)</.exec(html);
  const text = errorLine ? errorLine[1] : html.replace(/<style[\s\S]*?<\/style>/g, '').replace(/<[^>]+>/g, ' ');
  return text.replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>')
    .replace(/&amp;/g, '&').replace(/\s+/g, ' ').trim().slice(0, 300);
}

function loginFormAction(html) {
  return /<form[^>]*action="(\/interaction\/[\w-]+\/login)"/.exec(html)?.[1];
}

async function send(url, { jar, method = 'GET', form, deadline }) {
  const headers = { accept: 'text/html' };
  const cookie = jar.header(url);
  if (cookie) headers.cookie = cookie;
  if (form) headers['content-type'] = 'application/x-www-form-urlencoded';
  const response = await fetch(url, {
    method, headers, body: form?.toString(), redirect: 'manual', signal: AbortSignal.timeout(deadline - Date.now()),
  });
  jar.store(url, response);
  return { status: response.status, location: response.headers.get('location'), body: await response.text() };
}

async function deliverCallback(url, deadline) {
  // The app listens on 127.0.0.1 while the redirect URI names localhost; connect where it listens.
  const target = new URL(url);
  if (target.hostname === 'localhost') target.hostname = '127.0.0.1';
  const response = await fetch(target, { redirect: 'manual', signal: AbortSignal.timeout(deadline - Date.now()) });
  return { status: response.status, body: await response.text() };
}

async function run(options) {
  const deadline = Date.now() + options.timeoutMs;
  const log = options.verbose ? (line) => console.error(`login-bot: ${line}`) : () => {};
  const jar = new CookieJar();
  let url = loopbackUrl(options.authorizationUrl);
  const providerOrigin = url.origin;
  let request = { method: 'GET' };
  let submitted = false;

  for (let step = 0; step < MAX_STEPS; step += 1) {
    log(`${request.method} ${url.href}`);
    const reply = await send(url, { jar, deadline, ...request });
    if (reply.status >= 300 && reply.status < 400 && reply.location) {
      const next = loopbackUrl(reply.location, url);
      if (next.origin !== providerOrigin) {
        log(`callback ${next.href}`);
        return deliverCallback(next, deadline);
      }
      url = next;
      request = { method: 'GET' };
      continue;
    }
    const action = loginFormAction(reply.body);
    if (!action) throw new BotError(`sign-in failed: HTTP ${reply.status} at ${url.pathname}: ${pageText(reply.body)}`);
    if (submitted) throw new BotError(`login failed: ${pageText(reply.body)}`);
    submitted = true;
    if (options.deny) {
      url = new URL(action.replace(/\/login$/, '/abort'), url);
      request = { method: 'POST', form: new URLSearchParams() };
    } else {
      url = new URL(action, url);
      request = { method: 'POST', form: new URLSearchParams({ username: options.user, password: options.password }) };
    }
  }
  throw new BotError(`sign-in failed: more than ${MAX_STEPS} steps without reaching the redirect URI`);
}

try {
  const result = await run(parseCommandLine(process.argv.slice(2)));
  process.stdout.write(`${result.status}\n${result.body}\n`);
} catch (err) {
  const message = err instanceof BotError || err.code === 'ERR_PARSE_ARGS_UNKNOWN_OPTION' ? err.message
    : `${err.name === 'TimeoutError' ? 'timed out' : 'request failed'}: ${err.cause?.message ?? err.message}`;
  console.error(`login-bot: ${message}`);
  process.exitCode = 1;
}
