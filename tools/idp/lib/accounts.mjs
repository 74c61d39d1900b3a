// The accounts this provider knows: from the command line or a users file, kept in memory.
import { createHash, timingSafeEqual } from 'node:crypto';

function digest(text) {
  return createHash('sha256').update(text, 'utf8').digest();
}

export class Accounts {
  #byName = new Map();

  constructor(users) {
    for (const user of users) {
      this.#byName.set(user.username, { ...user, passwordDigest: digest(user.password) });
    }
  }

  // Returns the account id on a matching username and password, otherwise undefined.
  // Digests keep the comparison constant-time whatever the lengths.
  authenticate(username, password) {
    const user = this.#byName.get(String(username ?? ''));
    const given = digest(String(password ?? ''));
    const ok = user !== undefined && timingSafeEqual(given, user.passwordDigest);
    return ok ? user.username : undefined;
  }

  // oidc-provider's findAccount: the subject is the username.
  find(accountId) {
    const user = this.#byName.get(accountId);
    if (!user) return undefined;
    return {
      accountId: user.username,
      async claims() {
        return {
          sub: user.username,
          preferred_username: user.username,
          name: user.name,
          email: user.email,
          email_verified: true,
        };
      },
    };
  }
}
