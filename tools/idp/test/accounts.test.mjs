// Accounts from the command line and from a users file, and start-up errors.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { parseOptions, UsageError } from '../lib/options.mjs';
import {
  runIdpExpectingFailure, signIn, startCallbackListener, startIdp, userinfo,
} from '../fixtures/test_fixtures.mjs';

const folder = mkdtempSync(join(tmpdir(), 'idp-accounts-'));
after(() => rmSync(folder, { recursive: true, force: true }));

function writeJson(name, value) {
  const file = join(folder, name);
  writeFileSync(file, typeof value === 'string' ? value : JSON.stringify(value));
  return file;
}

describe('accounts from a users file', () => {
  let idp;
  let listener;
  const users = [
    { username: 'alice', password: 'a-pass', name: 'Alice A', email: 'alice@example.test' },
    { username: 'bob', password: 'b-pass', name: 'Bob B', email: 'bob@example.test' },
  ];

  before(async () => {
    idp = await startIdp(['--users-file', writeJson('users.json', users)]);
    listener = await startCallbackListener();
  });
  after(async () => {
    await listener?.close();
    await idp?.stop();
  });

  it('signs each user in with their own claims', async () => {
    for (const user of users) {
      const { tokens } = await signIn(idp.url, listener, { user: user.username, password: user.password });
      const info = await userinfo(idp.url, tokens.json.access_token);
      assert.deepEqual(
        [info.json.sub, info.json.preferred_username, info.json.name, info.json.email],
        [user.username, user.username, user.name, user.email],
      );
    }
  });

  it('refuses one user with the other one\'s password, and the default demo account', async () => {
    for (const [user, password] of [['alice', 'b-pass'], ['demo', 'demo']]) {
      await assert.rejects(signIn(idp.url, listener, { user, password }), /Invalid username or password/);
    }
  });
});

describe('account from --user and --password', () => {
  it('replaces the demo account', async () => {
    const idp = await startIdp(['--user', 'carol', '--password', 'c-pass']);
    const listener = await startCallbackListener();
    try {
      const { tokens } = await signIn(idp.url, listener, { user: 'carol', password: 'c-pass' });
      assert.equal((await userinfo(idp.url, tokens.json.access_token)).json.sub, 'carol');
      await assert.rejects(signIn(idp.url, listener), /Invalid username or password/);
    } finally {
      await listener.close();
      await idp.stop();
    }
  });
});

describe('start-up errors', () => {
  it('rejects bad options with a clear message', () => {
    const cases = [
      [['--port', 'abc'], /--port must be a whole number/],
      [['--port', '70000'], /--port must be a whole number/],
      [['--access-token-ttl', '0'], /--access-token-ttl must be a whole number/],
      [['--rotate-refresh-tokens', 'maybe'], /--rotate-refresh-tokens must be "true" or "false"/],
      [['--issuer', 'ftp://x'], /--issuer must be an http\(s\) origin/],
      [['--bogus'], /Unknown option '--bogus'/],
      [['--users-file', join(folder, 'missing.json')], /cannot read --users-file .*ENOENT/],
      [['--users-file', writeJson('broken.json', '[{')], /not valid JSON/],
      [['--users-file', writeJson('empty.json', [])], /non-empty JSON array/],
      [['--users-file', writeJson('nopass.json', [{ username: 'x' }])], /account 0 "password" must be a non-empty text/],
      [['--users-file', writeJson('dup.json', [{ username: 'x', password: 'p' }, { username: 'x', password: 'q' }])],
        /duplicate username "x"/],
      [['--users-file', writeJson('ok.json', [{ username: 'x', password: 'p' }]), '--user', 'y'],
        /cannot be combined/],
    ];
    for (const [args, message] of cases) {
      const expected = (err) => err instanceof UsageError && message.test(err.message);
      assert.throws(() => parseOptions(args), expected, args.join(' '));
    }
  });

  it('reads defaults and flags', () => {
    const options = parseOptions([
      '--access-token-ttl', '5', '--rotate-refresh-tokens', 'false', '--issuer', 'http://127.0.0.1:9/',
    ]);
    assert.deepEqual(
      [options.port, options.clientId, options.accessTokenTtl, options.rotateRefreshTokens, options.issuer],
      [8788, 'halcyra-desktop', 5, false, 'http://127.0.0.1:9'],
    );
    assert.deepEqual(options.users.map((u) => [u.username, u.password]), [['demo', 'demo']]);
  });

  it('exits with status 2 and the usage', async () => {
    const run = await runIdpExpectingFailure(['--port', 'abc']);
    assert.equal(run.code, 2);
    assert.match(run.stderr, /--port must be a whole number[\s\S]*usage: node server\.mjs/);
  });
});
