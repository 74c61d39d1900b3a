#!/usr/bin/env node
// Local OpenID Connect provider for Halcyra Radio development and tests. Plain HTTP on 127.0.0.1 only.
import { createServer } from 'node:http';

import { Accounts } from './lib/accounts.mjs';
import { parseOptions, USAGE, UsageError } from './lib/options.mjs';

let options;
try {
  options = parseOptions(process.argv.slice(2));
} catch (err) {
  if (!(err instanceof UsageError)) throw err;
  console.error(`idp: ${err.message}\n${USAGE}`);
  process.exit(2);
}
if (options.help) {
  console.log(USAGE);
  process.exit(0);
}

// Listen first so that "--port 0" can give the issuer its real port.
let handler = (req, res) => {
  res.statusCode = 503;
  res.end('starting');
};
const server = createServer((req, res) => handler(req, res));
server.on('error', (err) => {
  console.error(`idp: cannot listen on 127.0.0.1:${options.port}: ${err.code ?? err.message}`);
  process.exit(1);
});
await new Promise((resolve) => server.listen(options.port, '127.0.0.1', resolve));
const { port } = server.address();

// Loaded only now: a usage error should not wait for oidc-provider to load.
const { createProvider } = await import('./lib/provider.mjs');
const provider = createProvider({
  ...options,
  issuer: options.issuer ?? `http://127.0.0.1:${port}`,
  accounts: new Accounts(options.users),
});
provider.on('server_error', (ctx, err) => console.error(`idp: server error on ${ctx.path}: ${err.stack}`));
handler = provider.callback();

console.log(`idp listening on http://127.0.0.1:${port}`);

function shutdown(signal) {
  server.close(() => process.exit(0));
  server.closeAllConnections();
  // Should a connection hang on, do not wait for it forever.
  setTimeout(() => process.exit(0), 2000).unref();
  process.off(signal, shutdown);
}
process.on('SIGTERM', shutdown);
process.on('SIGINT', shutdown);
