#include "logging_categories.h"

Q_LOGGING_CATEGORY(lcQuorServices, "quor.services")
Q_LOGGING_CATEGORY(lcQuorCore, "quor.core")
Q_LOGGING_CATEGORY(lcQuorZoneGroupState, "quor.zonegroupstate")
Q_LOGGING_CATEGORY(lcQuorDiscovery, "quor.discovery")
