#pragma once

#include "core/registry.h"
#include "services/feedback_api.h"

namespace halcyra {

// Rebuilt whenever the account's user or access token changes; anonymous without a token.
extern const Provider<FeedbackApi> feedbackApiProvider;

} // namespace halcyra
