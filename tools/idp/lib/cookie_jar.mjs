// A small cookie jar for the login bot: host-only cookies with path scoping and expiry,
// which is all the provider's interaction and session cookies need.

export class CookieJar {
  #cookies = new Map(); // "host|path|name" -> { host, path, name, value }

  // Stores the Set-Cookie headers of a response to `url`.
  store(url, response) {
    const headers = typeof response.headers.getSetCookie === 'function'
      ? response.headers.getSetCookie()
      : splitSetCookie(response.headers.get('set-cookie'));
    for (const header of headers) this.#storeOne(url, header);
  }

  // The Cookie header for a request to `url`, or undefined when no cookie applies.
  header(url) {
    const pairs = [];
    for (const c of this.#cookies.values()) {
      if (c.host === url.host && pathMatches(url.pathname, c.path)) pairs.push(`${c.name}=${c.value}`);
    }
    return pairs.length ? pairs.join('; ') : undefined;
  }

  #storeOne(url, header) {
    const [pair, ...attributes] = header.split(';');
    const eq = pair.indexOf('=');
    if (eq <= 0) return;
    const name = pair.slice(0, eq).trim();
    const value = pair.slice(eq + 1).trim();
    let path = defaultPath(url.pathname);
    let expired = false;
    for (const attribute of attributes) {
      const [key, ...rest] = attribute.split('=');
      const attrValue = rest.join('=').trim();
      switch (key.trim().toLowerCase()) {
        case 'path': if (attrValue.startsWith('/')) path = attrValue; break;
        case 'max-age': expired ||= Number(attrValue) <= 0; break;
        case 'expires': expired ||= Date.parse(attrValue) <= Date.now(); break;
        default: break;
      }
    }
    const key = `${url.host}|${path}|${name}`;
    if (expired) this.#cookies.delete(key);
    else this.#cookies.set(key, { host: url.host, path, name, value });
  }
}

function pathMatches(requestPath, cookiePath) {
  if (requestPath === cookiePath) return true;
  if (!requestPath.startsWith(cookiePath)) return false;
  return cookiePath.endsWith('/') || requestPath[cookiePath.length] === '/';
}

function defaultPath(pathname) {
  const slash = pathname.lastIndexOf('/');
  return slash <= 0 ? '/' : pathname.slice(0, slash);
}

// Fallback for runtimes without Headers#getSetCookie: split on commas that start a new cookie.
function splitSetCookie(joined) {
  if (!joined) return [];
  return joined.split(/,(?=\s*[^;,=\s]+=)/).map((s) => s.trim());
}
