/*
 * Builds changed copies of the account state and decides whether the access token still counts.
 * copyWith first applies each field that is given, then the clear flags; because clears come after
 * sets, Changes with both accessToken and clearAccessToken leaves no access token.
 */
#include "marlowen_state.h"

#include "core/scheduler.h"

namespace halcyra {

MarlowenState MarlowenState::copyWith(const Changes &changes) const
{
    MarlowenState next = *this;
    if (changes.user)
        next.user = *changes.user;
    if (changes.settings)
        next.settings = *changes.settings;
    if (changes.hydrated)
        next.hydrated = *changes.hydrated;
    if (changes.accessToken)
        next.accessToken = changes.accessToken;
    if (changes.refreshToken)
        next.refreshToken = changes.refreshToken;
    if (changes.tokenExpiry)
        next.tokenExpiry = changes.tokenExpiry;
    if (changes.signedOut)
        next.signedOut = *changes.signedOut;
    if (changes.clearAccessToken)
        next.accessToken.reset();
    if (changes.clearRefreshToken)
        next.refreshToken.reset();
    if (changes.clearTokenExpiry)
        next.tokenExpiry.reset();
    return next;
}

bool MarlowenState::isOidcAuthenticated(const QDateTime &now) const
{
    // An expiry equal to now already counts as expired.
    return accessToken && (!tokenExpiry || *tokenExpiry > now);
}

bool MarlowenState::isOidcAuthenticated() const
{
    return isOidcAuthenticated(Scheduler::current().now());
}

} // namespace halcyra
