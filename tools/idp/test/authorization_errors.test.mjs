// What the authorization endpoint and the sign-in page refuse, and which loopback redirects they take.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  authorizationUrl, pkcePair, runBot, startCallbackListener, startIdp,
} from '../fixtures/test_fixtures.mjs';
import { runLoginBot } from '../lib/login_bot.mjs';

describe('authorization errors and redirect URIs', () => {
  let idp;
  let listener;
  const { challenge } = pkcePair();

  before(async () => {
    idp = await startIdp();
    listener = await startCallbackListener();
  });
  after(async () => {
    await listener?.close();
    await idp?.stop();
  });

  const authorize = (params) => fetch(authorizationUrl(idp.url, params), { redirect: 'manual' });

  it('login bot prints the status and body of the app\'s listener', async () => {
    const bot = await runBot(authorizationUrl(idp.url, { redirectUri: listener.redirectUri, challenge }));
    assert.equal(bot.code, 0, bot.stderr);
    assert.match(bot.stdout, /^200\n<html>.*Authentication successful/s);
    assert.ok(listener.requests.at(-1).searchParams.get('code'));
  });

  it('shows an error for a wrong password and never reaches the app', async () => {
    const before = listener.requests.length;
    const bot = await runBot(authorizationUrl(idp.url, { redirectUri: listener.redirectUri, challenge }),
      ['--user', 'demo', '--password', 'wrong']);
    assert.equal(bot.code, 1);
    assert.match(bot.stderr, /login failed: Invalid username or password\./);
    assert.equal(listener.requests.length, before);
  });

  it('redirects with access_denied when the user cancels', async () => {
    const bot = await runBot(authorizationUrl(idp.url, { redirectUri: listener.redirectUri, challenge, state: 'st-1' }),
      ['--deny']);
    assert.equal(bot.code, 0, bot.stderr);
    assert.match(bot.stdout, /^200\n.*Authentication failed: access_denied/s);
    const callback = listener.requests.at(-1);
    assert.equal(callback.searchParams.get('error'), 'access_denied');
    assert.equal(callback.searchParams.get('state'), 'st-1');
    assert.equal(callback.searchParams.has('code'), false);
  });

  it('takes any port and any path on the loopback host', async () => {
    const accepted = [
      ['no path', `http://localhost:${listener.port}`, '/'],
      ['deep path and query', `http://localhost:${listener.port}/callback/deep?x=1`, '/callback/deep'],
      ['IPv4 literal', `http://127.0.0.1:${listener.port}/cb`, '/cb'],
    ];
    for (const [name, redirectUri, path] of accepted) {
      const delivered = await runLoginBot({ authorizationUrl: authorizationUrl(idp.url, { redirectUri, challenge }) });
      assert.equal(delivered.status, 200, name);
      const callback = listener.requests.at(-1);
      assert.equal(callback.pathname, path, name);
      assert.ok(callback.searchParams.get('code'), name);
    }
  });

  it('refuses redirect URIs off the loopback host', async () => {
    const refused = [
      'http://example.com:1234',
      'http://localhost.example.com:1234',
      'https://localhost:1234',
      'http://10.0.0.1:1234',
      'http://127.0.0.2:1234',
      'http://user@localhost:1234',
      'http://localhost:1234/#fragment',
      'not a url',
    ];
    for (const redirectUri of refused) {
      const response = await authorize({ redirectUri, challenge });
      assert.equal(response.status, 400, redirectUri);
      assert.equal(response.headers.get('location'), null, redirectUri);
      assert.match(await response.text(), /invalid_(redirect_uri|request)/, redirectUri);
    }
  });

  it('requires PKCE with S256', async () => {
    const cases = [
      ['plain method', { code_challenge_method: 'plain' }],
      ['no method', { code_challenge_method: undefined }],
      ['no challenge', { code_challenge: undefined, code_challenge_method: undefined }],
    ];
    for (const [name, overrides] of cases) {
      const response = await authorize({ redirectUri: listener.redirectUri, challenge, state: 's', ...overrides });
      assert.equal(response.status, 303, name);
      const location = new URL(response.headers.get('location'));
      assert.equal(location.origin, `http://localhost:${listener.port}`, name);
      assert.equal(location.searchParams.get('error'), 'invalid_request', name);
      assert.equal(location.searchParams.get('state'), 's', name);
    }
  });

  it('refuses an unknown client without redirecting', async () => {
    const response = await authorize({ redirectUri: listener.redirectUri, challenge, client_id: 'someone-else' });
    assert.equal(response.status, 400);
    assert.equal(response.headers.get('location'), null);
  });

  it('answers an unknown interaction with an error page', async () => {
    const response = await fetch(`${idp.url}/interaction/no-such-interaction`);
    assert.ok(response.status >= 400 && response.status < 500, String(response.status));
    assert.match(await response.text(), /Sign-in failed/);
  });

  it('serves the account pages that the app opens', async () => {
    const pages = [
      ['/ui/console/users/me/password', /Change password/],
      ['/ui/console/users/me?id=security', /Security settings/],
      ['/ui/console/users/me', /Your account/],
    ];
    for (const [path, text] of pages) {
      const response = await fetch(`${idp.url}${path}`);
      assert.equal(response.status, 200, path);
      assert.match(response.headers.get('content-type'), /^text\/html/, path);
      assert.match(await response.text(), text, path);
    }
  });

  it('login bot refuses to contact anything but loopback', async () => {
    const bot = await runBot('http://example.com/oauth/v2/authorize?client_id=x');
    assert.equal(bot.code, 1);
    assert.match(bot.stderr, /refusing to contact a non-loopback address/);
  });
});
