#include "account_token.h"

namespace halcyra {

std::optional<QString> currentAccessToken(Ref &)
{
    // The account state does not exist yet, so nobody is signed in: no token. Once it does,
    // this reads its access token (without watching it: a list keeps the token it began with).
    return std::nullopt;
}

} // namespace halcyra
