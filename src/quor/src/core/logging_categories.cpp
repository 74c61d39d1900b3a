/*
 * Defines the library's five logging categories, each showing info messages and above by default.
 */
#include "logging_categories.h"

Q_LOGGING_CATEGORY(lcQuorServices, "quor.services", QtInfoMsg)
Q_LOGGING_CATEGORY(lcQuorCore, "quor.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcQuorZoneGroupState, "quor.zonegroupstate", QtInfoMsg)
Q_LOGGING_CATEGORY(lcQuorDiscovery, "quor.discovery", QtInfoMsg)
Q_LOGGING_CATEGORY(lcQuorRenderers, "quor.renderers", QtInfoMsg)
