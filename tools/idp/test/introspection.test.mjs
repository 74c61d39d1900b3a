// Token introspection (RFC 7662) for the service, which signs in as a client of its own to ask
// whether an access token is active and which client it was issued to.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  CLIENT_ID, runIdpExpectingFailure, signIn, startCallbackListener, startIdp,
} from '../fixtures/test_fixtures.mjs';

const SERVICE_ID = 'halcyra-service';
const SECRET = 'a-service-secret-of-some-length';

function introspect(endpoint, token, secret = SECRET) {
  return fetch(endpoint, {
    method: 'POST',
    headers: {
      'content-type': 'application/x-www-form-urlencoded',
      authorization: `Basic ${Buffer.from(`${SERVICE_ID}:${secret}`).toString('base64')}`,
    },
    body: new URLSearchParams({ token, token_type_hint: 'access_token' }).toString(),
  });
}

describe('token introspection for the service', () => {
  let dir;
  let idp;
  let listener;
  let endpoint;

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'idp-introspection-'));
    writeFileSync(join(dir, 'secret'), `${SECRET}\n`, { mode: 0o600 });
    idp = await startIdp(['--introspection-client-id', SERVICE_ID, '--introspection-secret-file', join(dir, 'secret')]);
    listener = await startCallbackListener();
    endpoint = (await (await fetch(`${idp.url}/.well-known/openid-configuration`)).json()).introspection_endpoint;
  });
  after(async () => {
    await listener?.close();
    await idp?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it('tells the app\'s access token is active, for whom, for which client, until when', async () => {
    assert.ok(endpoint?.startsWith(idp.url));
    const { tokens } = await signIn(idp.url, listener);
    const answer = await introspect(endpoint, tokens.json.access_token);
    assert.equal(answer.status, 200);
    const body = await answer.json();
    assert.equal(body.active, true);
    assert.equal(body.client_id, CLIENT_ID);
    assert.equal(body.sub, 'demo');
    assert.ok(Number.isInteger(body.exp) && body.exp * 1000 > Date.now());
  });

  it('says an unknown token is not active', async () => {
    const answer = await introspect(endpoint, 'not-a-token');
    assert.equal(answer.status, 200);
    assert.deepEqual(await answer.json(), { active: false });
  });

  it('refuses a caller with the wrong secret', async () => {
    const answer = await introspect(endpoint, 'not-a-token', 'wrong-secret-wrong-secret');
    assert.equal(answer.status, 401);
  });
});

describe('introspection options', () => {
  it('needs the client and its secret file together', async () => {
    const { code, stderr } = await runIdpExpectingFailure(['--introspection-client-id', SERVICE_ID]);
    assert.equal(code, 2);
    assert.match(stderr, /go together/);
  });

  it('refuses a missing secret file', async () => {
    const { code, stderr } = await runIdpExpectingFailure([
      '--introspection-client-id', SERVICE_ID, '--introspection-secret-file', '/nonexistent/secret']);
    assert.equal(code, 2);
    assert.match(stderr, /cannot read --introspection-secret-file/);
  });
});
