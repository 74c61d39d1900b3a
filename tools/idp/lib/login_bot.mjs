// The login bot's browser work: plain HTTP with manual redirects and a cookie jar, loopback only.
import { CookieJar } from './cookie_jar.mjs';

const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]']);
const MAX_STEPS = 20;

export class BotError extends Error {}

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

// Signs in through the provider's pages like a browser would and returns the listener's answer.
// Pass the same `jar` to several calls to act as one browser that keeps its session cookie.
export async function runLoginBot({
  authorizationUrl, user = 'demo', password = 'demo', deny = false, timeoutMs = 20000, verbose = false,
  jar = new CookieJar(),
}) {
  const options = { authorizationUrl, user, password, deny, timeoutMs, verbose };
  const deadline = Date.now() + options.timeoutMs;
  const log = options.verbose ? (line) => console.error(`login-bot: ${line}`) : () => {};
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

// One line for a failure of runLoginBot.
export function describeFailure(err) {
  if (err instanceof BotError) return err.message;
  const what = err.name === 'TimeoutError' ? 'timed out' : 'request failed';
  return `${what}: ${err.cause?.message ?? err.message}`;
}
