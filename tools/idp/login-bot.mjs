#!/usr/bin/env node
// Stands in for the browser in tests: opens an authorization URL of the local identity provider,
// signs in through its login form (or cancels with --deny) and delivers the final redirect to the
// app's loopback listener. Prints the listener's status on the first line and its body after it.
import { parseArgs } from 'node:util';

import { BotError, describeFailure, runLoginBot } from './lib/login_bot.mjs';

const USAGE = 'usage: node login-bot.mjs <authorizationUrl> [--user demo --password demo] [--deny]'
  + ' [--timeout 20] [--verbose]';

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

try {
  const result = await runLoginBot(parseCommandLine(process.argv.slice(2)));
  process.stdout.write(`${result.status}\n${result.body}\n`);
} catch (err) {
  console.error(`login-bot: ${err.code?.startsWith('ERR_PARSE_ARGS') ? `${err.message}\n${USAGE}` : describeFailure(err)}`);
  process.exitCode = 1;
}
