// oidc-provider configuration: one public native client, PKCE S256, loopback redirects, refresh tokens.
import { generateKeyPairSync, randomBytes } from 'node:crypto';
import Provider from 'oidc-provider';

import { interactionRoutes } from './interactions.mjs';
import { errorPage } from './pages.mjs';

const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]']);

// oidc-provider 8.x already applies the loopback rule of RFC 8252 section 7.3 to native clients:
// a registered "http://localhost" matches "http://localhost:<any port>" (Client#redirectUriAllowed).
// The path must still match there; this widens it to any path on the same loopback host, in the
// style of oidc-provider's recipes that patch the model prototypes.
function allowAnyLoopbackPath(provider) {
  const builtIn = provider.Client.prototype.redirectUriAllowed;
  provider.Client.prototype.redirectUriAllowed = function redirectUriAllowed(value) {
    if (builtIn.call(this, value)) return true;
    if (this.applicationType !== 'native') return false;
    let url;
    try {
      url = new URL(value);
    } catch {
      return false;
    }
    if (url.protocol !== 'http:' || url.username || url.password || value.includes('#')) return false;
    return this.redirectUris.some((registered) => {
      const allowed = new URL(registered);
      return allowed.protocol === 'http:' && LOOPBACK_HOSTS.has(allowed.hostname)
        && allowed.hostname === url.hostname;
    });
  };
}

export function createProvider({ issuer, clientId, accessTokenTtl, rotateRefreshTokens, accounts, introspection }) {
  // Keys live as long as the process: a restart invalidates every session and token, as documented.
  const signingKey = generateKeyPairSync('rsa', { modulusLength: 2048 }).privateKey.export({ format: 'jwk' });

  const provider = new Provider(issuer, {
    clients: [{
      client_id: clientId,
      application_type: 'native',
      token_endpoint_auth_method: 'none',
      grant_types: ['authorization_code', 'refresh_token'],
      response_types: ['code'],
      redirect_uris: ['http://localhost', 'http://127.0.0.1'],
    },
    // The service's own client: it only asks whether an access token is active and whose it is.
    ...(introspection ? [{
      client_id: introspection.clientId,
      client_secret: introspection.secret,
      token_endpoint_auth_method: 'client_secret_basic',
      grant_types: [],
      response_types: [],
      redirect_uris: [],
    }] : [])],
    responseTypes: ['code'],
    routes: {
      authorization: '/oauth/v2/authorize',
      token: '/oauth/v2/token',
    },
    scopes: ['openid', 'profile', 'email', 'offline_access'],
    claims: {
      openid: ['sub'],
      profile: ['name', 'preferred_username'],
      email: ['email', 'email_verified'],
    },
    // The ID token carries the profile claims as well, so the app can name a user whose
    // account the service already knows (its registration then answers 409 with no name).
    conformIdTokenClaims: false,
    pkce: { methods: ['S256'], required: () => true },
    features: {
      devInteractions: { enabled: false },
      revocation: { enabled: true },
      introspection: { enabled: Boolean(introspection) },
      userinfo: { enabled: true },
    },
    ttl: {
      AccessToken: accessTokenTtl,
      AuthorizationCode: 60,
      IdToken: accessTokenTtl,
      Interaction: 600,
      Grant: 14 * 24 * 3600,
      RefreshToken: 14 * 24 * 3600,
      Session: 14 * 24 * 3600,
    },
    rotateRefreshToken: rotateRefreshTokens,
    // oidc-provider drops offline_access from an authorization request whose prompt lacks
    // "consent", and the app sends no prompt. Its documented policy hooks give our native client
    // a refresh token anyway, bound to the grant rather than to the browser session.
    issueRefreshToken: async (ctx, client, code) => client.grantTypeAllowed('refresh_token')
      && (code.scopes.has('offline_access') || client.clientId === clientId),
    expiresWithSession: async (ctx, code) => !code.scopes.has('offline_access')
      && ctx.oidc.client.clientId !== clientId,
    findAccount: (ctx, id) => accounts.find(id),
    interactions: { url: (ctx, interaction) => `/interaction/${interaction.uid}` },
    jwks: { keys: [{ ...signingKey, use: 'sig', alg: 'RS256', kid: randomBytes(8).toString('hex') }] },
    cookies: {
      keys: [randomBytes(32).toString('base64url')],
      // Plain-HTTP origin: browsers drop SameSite=None cookies that are not Secure.
      long: { signed: true, httpOnly: true, sameSite: 'lax' },
      short: { signed: true, httpOnly: true, sameSite: 'lax' },
    },
    // Our own page: the built-in one loads web fonts from a remote host.
    renderError: async (ctx, out) => {
      ctx.type = 'html';
      ctx.body = errorPage('Sign-in failed', `${out.error}: ${out.error_description ?? ''}`);
    },
    // The native app makes no cross-origin browser calls.
    clientBasedCORS: () => false,
  });

  allowAnyLoopbackPath(provider);
  provider.use(interactionRoutes(provider, accounts, clientId));
  return provider;
}
