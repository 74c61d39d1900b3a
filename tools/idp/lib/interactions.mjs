// Koa middleware for the sign-in interaction and the account pages, placed in front of oidc-provider.
import { accountPage, errorPage, loginPage, passwordPage } from './pages.mjs';

const MAX_FORM_BYTES = 16 * 1024;

async function readForm(ctx) {
  if (!String(ctx.get('content-type')).startsWith('application/x-www-form-urlencoded')) {
    ctx.throw(415, 'expected a form post');
  }
  let size = 0;
  const chunks = [];
  for await (const chunk of ctx.req) {
    size += chunk.length;
    if (size > MAX_FORM_BYTES) ctx.throw(413, 'form too large');
    chunks.push(chunk);
  }
  return new URLSearchParams(Buffer.concat(chunks).toString('utf8'));
}

function html(ctx, status, body) {
  ctx.status = status;
  ctx.type = 'text/html; charset=utf-8';
  ctx.set('Cache-Control', 'no-store');
  ctx.body = body;
}

// Consent is implied for our own native client: grant every scope it asked for, offline_access
// included, so that the code carries it and a refresh token is issued without a consent screen.
async function grantRequestedScopes(provider, details, accountId, reuseGrant) {
  const { params } = details;
  let grant = reuseGrant && details.grantId ? await provider.Grant.find(details.grantId) : undefined;
  grant ??= new provider.Grant({ accountId, clientId: params.client_id });
  if (params.scope) grant.addOIDCScope(params.scope);
  return grant.save();
}

async function finish(ctx, provider, result) {
  const returnTo = await provider.interactionResult(ctx.req, ctx.res, result, {
    mergeWithLastSubmission: false,
  });
  ctx.status = 303;
  ctx.redirect(returnTo);
}

async function showInteraction(ctx, provider, clientId) {
  const details = await provider.interactionDetails(ctx.req, ctx.res);
  if (details.prompt.name === 'login') {
    html(ctx, 200, loginPage({ uid: details.uid, clientId: details.params.client_id }));
    return;
  }
  if (details.prompt.name === 'consent' && details.params.client_id === clientId) {
    const grantId = await grantRequestedScopes(provider, details, details.session.accountId, true);
    await finish(ctx, provider, { consent: { grantId } });
    return;
  }
  html(ctx, 400, errorPage('Sign-in failed', `Unsupported interaction "${details.prompt.name}".`));
}

async function submitLogin(ctx, provider, accounts, clientId) {
  const details = await provider.interactionDetails(ctx.req, ctx.res);
  const form = await readForm(ctx);
  const username = form.get('username') ?? '';
  const accountId = accounts.authenticate(username, form.get('password'));
  if (!accountId) {
    html(ctx, 401, loginPage({
      uid: details.uid, clientId: details.params.client_id, username, error: 'Invalid username or password.',
    }));
    return;
  }
  const result = { login: { accountId } };
  if (details.params.client_id === clientId) {
    result.consent = { grantId: await grantRequestedScopes(provider, details, accountId, false) };
  }
  await finish(ctx, provider, result);
}

async function abort(ctx, provider) {
  await provider.interactionDetails(ctx.req, ctx.res);
  await finish(ctx, provider, {
    error: 'access_denied',
    error_description: 'End-User aborted interaction',
  });
}

export function interactionRoutes(provider, accounts, clientId) {
  return async function routes(ctx, next) {
    const match = /^\/interaction\/([\w-]+)(?:\/(login|abort))?$/.exec(ctx.path);
    try {
      if (match && ctx.method === 'GET' && !match[2]) return await showInteraction(ctx, provider, clientId);
      if (match && ctx.method === 'POST' && match[2] === 'login') {
        return await submitLogin(ctx, provider, accounts, clientId);
      }
      if (match && ctx.method === 'POST' && match[2] === 'abort') return await abort(ctx, provider);
    } catch (err) {
      // An expired or unknown interaction (missing cookie) ends here, not in a stack trace.
      const status = err.statusCode ?? err.status ?? 500;
      html(ctx, status, errorPage('Sign-in failed', err.error_description ?? err.message));
      return undefined;
    }
    if (ctx.method === 'GET' && ctx.path === '/ui/console/users/me/password') return html(ctx, 200, passwordPage());
    if (ctx.method === 'GET' && ctx.path === '/ui/console/users/me') return html(ctx, 200, accountPage(ctx.query.id));
    return next();
  };
}
