#include "account_token.h"

#include "marlowen/providers/providers.h"

namespace halcyra {

std::optional<QString> currentAccessToken(Ref &ref)
{
    // Read, not watched: a list keeps the token it began with.
    return ref.read(storeProvider)->state().accessToken;
}

} // namespace halcyra
