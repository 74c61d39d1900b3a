#include "auth/bearer_token.h"

namespace halcyra::server {

namespace {

bool isB64TokenCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '+' || c == '/';
}

} // namespace

bool isBearerToken(const QByteArray &token, qsizetype maxBytes)
{
    if (token.isEmpty() || token.size() > maxBytes)
        return false;
    qsizetype end = token.size();
    while (end > 0 && token.at(end - 1) == '=')
        --end;
    if (end == 0)
        return false;
    for (qsizetype i = 0; i < end; ++i) {
        if (!isB64TokenCharacter(token.at(i)))
            return false;
    }
    return true;
}

} // namespace halcyra::server
