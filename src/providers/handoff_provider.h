#pragma once

#include "async_value_notifier.h"
#include "core/registry.h"
#include "handoff_rules.h"

#include <optional>

namespace halcyra {

// What another of the listener's devices played last, offered on the home screen: loading,
// then a candidate or none (signed out, playing here, nothing recent from another device),
// or failed (shown as no banner).
using HandoffCandidateNotifier = AsyncValueNotifier<std::optional<HandoffCandidate>>;

// Computed when first watched and again when the access token changes; dropped when nobody
// watches it, so a home screen built anew asks again.
extern const Provider<HandoffCandidateNotifier> handoffCandidateProvider;

} // namespace halcyra
