// Plain HTML pages of the local identity provider. Every outside value is escaped.

export function escapeHtml(value) {
  return String(value).replace(/[&<>"']/g, (c) => ({
    '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;',
  })[c]);
}

function page(title, body) {
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(title)}</title>
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
body{font-family:sans-serif;background:#eef0f3;color:#222;display:flex;justify-content:center;padding-top:10vh}
main{background:#fff;border-radius:12px;padding:24px 32px;min-width:300px;box-shadow:0 4px 16px #0002}
label{display:block;margin-top:12px}input{width:100%;padding:6px;box-sizing:border-box}
.buttons{margin-top:16px;display:flex;gap:8px}.error{color:#b00020}.note{color:#666;font-size:.9em}
</style></head>
<body><main>
<h1>${escapeHtml(title)}</h1>
${body}
<p class="note">Halcyra local identity provider (development and tests only).</p>
</main></body></html>`;
}

// The sign-in form. The login-bot relies on the form action, the field names and the "error" class.
export function loginPage({ uid, clientId, username = '', error }) {
  const errorLine = error ? `<p class="error" role="alert">${escapeHtml(error)}</p>` : '';
  const base = `/interaction/${encodeURIComponent(uid)}`;
  return page('Sign in', `<p>Sign in to continue to <b>${escapeHtml(clientId)}</b>.</p>
${errorLine}
<form method="post" action="${base}/login" autocomplete="off">
<label>Username <input name="username" value="${escapeHtml(username)}" autofocus required></label>
<label>Password <input name="password" type="password" required></label>
<div class="buttons"><button type="submit">Sign in</button>
<button type="submit" formaction="${base}/abort" formnovalidate>Cancel</button></div>
</form>`);
}

export function errorPage(title, message) {
  return page(title, `<p class="error" role="alert">${escapeHtml(message)}</p>`);
}

export function passwordPage() {
  return page('Change password', `<p>Passwords of the local identity provider are settings:
start it with <code>--password</code> or edit the <code>--users-file</code>.</p>`);
}

export function accountPage(section) {
  if (section === 'security') {
    return page('Security settings', `<p>The local identity provider has no second factors or devices.
Restarting it signs every session out and invalidates every token.</p>`);
  }
  return page('Your account', `<p>Accounts of the local identity provider come from its command line
or its users file.</p><p><a href="/ui/console/users/me/password">Change password</a> ·
<a href="/ui/console/users/me?id=security">Security settings</a></p>`);
}
