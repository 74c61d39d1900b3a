// The authorization-code flow as the app runs it: PKCE S256, loopback redirect, token exchange,
// userinfo, session reuse, rotated refresh tokens and revocation.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { CookieJar } from '../lib/cookie_jar.mjs';
import { runLoginBot } from '../lib/login_bot.mjs';
import {
  authorizationUrl, CLIENT_ID, exchangeCode, jwtPayload, pkcePair, postForm, refresh, signIn,
  startCallbackListener, startIdp, userinfo,
} from '../fixtures/test_fixtures.mjs';

describe('code flow with rotating refresh tokens', () => {
  let idp;
  let listener;

  before(async () => {
    idp = await startIdp(['--access-token-ttl', '5']);
    listener = await startCallbackListener();
  });
  after(async () => {
    await listener?.close();
    assert.equal(await idp?.stop(), 0, 'provider exits cleanly on SIGTERM');
  });

  it('announces its endpoints in discovery', async () => {
    const doc = await (await fetch(`${idp.url}/.well-known/openid-configuration`)).json();
    assert.equal(doc.issuer, idp.url);
    assert.equal(doc.authorization_endpoint, `${idp.url}/oauth/v2/authorize`);
    assert.equal(doc.token_endpoint, `${idp.url}/oauth/v2/token`);
    assert.equal(doc.userinfo_endpoint, `${idp.url}/me`);
    assert.ok(doc.revocation_endpoint.startsWith(idp.url));
    assert.deepEqual(doc.code_challenge_methods_supported, ['S256']);
    for (const scope of ['openid', 'profile', 'email', 'offline_access']) assert.ok(doc.scopes_supported.includes(scope));
    const jwks = await (await fetch(doc.jwks_uri)).json();
    assert.equal(jwks.keys.length, 1);
    assert.equal(jwks.keys[0].d, undefined, 'only the public key is published');
  });

  it('signs in and issues id, access and refresh tokens', async () => {
    const { delivered, callback, tokens } = await signIn(idp.url, listener);
    assert.equal(delivered.status, 200);
    assert.match(delivered.body, /Authentication successful/);
    assert.equal(callback.pathname, '/');
    assert.equal(tokens.status, 200, tokens.text);
    assert.equal(tokens.json.token_type, 'Bearer');
    assert.equal(tokens.json.expires_in, 5);
    assert.equal(typeof tokens.json.access_token, 'string');
    assert.equal(typeof tokens.json.refresh_token, 'string');
    const idToken = jwtPayload(tokens.json.id_token);
    assert.equal(idToken.iss, idp.url);
    assert.equal(idToken.aud, CLIENT_ID);
    assert.equal(idToken.sub, 'demo');
    assert.equal(idToken.preferred_username, 'demo');

    const info = await userinfo(idp.url, tokens.json.access_token);
    assert.equal(info.status, 200);
    assert.deepEqual(
      [info.json.sub, info.json.preferred_username, info.json.name, info.json.email],
      ['demo', 'demo', 'Demo Listener', 'demo@example.test'],
    );
  });

  it('signs in again from the same browser session without the login form', async () => {
    const jar = new CookieJar();
    const { challenge } = pkcePair();
    const url = () => authorizationUrl(idp.url, { redirectUri: listener.redirectUri, challenge });
    assert.equal((await runLoginBot({ authorizationUrl: url(), jar })).status, 200);
    // A wrong password would fail if the form were shown again.
    const again = await runLoginBot({ authorizationUrl: url(), jar, password: 'wrong' });
    assert.equal(again.status, 200);
    assert.ok(listener.requests.at(-1).searchParams.get('code'));
  });

  it('accepts a code once, and only with its verifier and redirect URI', async () => {
    const first = await signIn(idp.url, listener);
    const bad = [
      { verifier: 'x'.repeat(43) },
      { redirectUri: `http://localhost:${listener.port + 1}` },
    ];
    for (const change of bad) {
      const fresh = await signIn(idp.url, listener, { exchange: false });
      const reply = await exchangeCode(idp.url, { ...fresh, ...change });
      assert.equal(reply.status, 400, JSON.stringify(change));
      assert.equal(reply.json.error, 'invalid_grant');
      const right = await exchangeCode(idp.url, fresh);
      assert.equal(right.status, 200, 'the code stays good for its rightful owner');
    }
    const reused = await exchangeCode(idp.url, first);
    assert.equal(reused.status, 400);
    assert.equal(reused.json.error, 'invalid_grant');
  });

  it('rotates refresh tokens, and reuse of a used one revokes the grant', async () => {
    const { tokens } = await signIn(idp.url, listener);
    const renewed = await refresh(idp.url, tokens.json.refresh_token);
    assert.equal(renewed.status, 200, renewed.text);
    assert.notEqual(renewed.json.refresh_token, tokens.json.refresh_token);
    assert.notEqual(renewed.json.access_token, tokens.json.access_token);
    assert.equal((await userinfo(idp.url, renewed.json.access_token)).status, 200);

    const replay = await refresh(idp.url, tokens.json.refresh_token);
    assert.equal(replay.status, 400);
    assert.equal(replay.json.error, 'invalid_grant');
    const afterReplay = await refresh(idp.url, renewed.json.refresh_token);
    assert.equal(afterReplay.status, 400, 'the whole grant is gone after a replay');
    assert.equal((await userinfo(idp.url, renewed.json.access_token)).status, 401);
  });

  it('revokes a refresh token at the revocation endpoint', async () => {
    const { tokens } = await signIn(idp.url, listener);
    const doc = await (await fetch(`${idp.url}/.well-known/openid-configuration`)).json();
    const revoked = await postForm(doc.revocation_endpoint, {
      client_id: CLIENT_ID, token: tokens.json.refresh_token, token_type_hint: 'refresh_token',
    });
    assert.equal(revoked.status, 200, revoked.text);
    assert.equal((await refresh(idp.url, tokens.json.refresh_token)).status, 400);
  });

  it('rejects userinfo without a valid access token', async () => {
    assert.equal((await userinfo(idp.url, 'not-a-token')).status, 401);
  });
});

describe('code flow without refresh token rotation', () => {
  let idp;
  let listener;

  before(async () => {
    idp = await startIdp(['--rotate-refresh-tokens', 'false']);
    listener = await startCallbackListener();
  });
  after(async () => {
    await listener?.close();
    await idp?.stop();
  });

  it('keeps one refresh token usable again and again', async () => {
    const { tokens } = await signIn(idp.url, listener);
    assert.equal(tokens.json.expires_in, 3600, 'default access-token lifetime');
    for (let round = 0; round < 2; round += 1) {
      const renewed = await refresh(idp.url, tokens.json.refresh_token);
      assert.equal(renewed.status, 200, renewed.text);
      assert.ok([undefined, tokens.json.refresh_token].includes(renewed.json.refresh_token));
      assert.equal((await userinfo(idp.url, renewed.json.access_token)).status, 200);
    }
  });
});
