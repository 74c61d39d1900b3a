#pragma once

#include <QLoggingCategory>

// The library's named loggers. Levels: fine and finer are qCDebug (off by default), warning is qCWarning.
Q_DECLARE_LOGGING_CATEGORY(lcQuorServices)
Q_DECLARE_LOGGING_CATEGORY(lcQuorCore)
Q_DECLARE_LOGGING_CATEGORY(lcQuorZoneGroupState)
Q_DECLARE_LOGGING_CATEGORY(lcQuorDiscovery)
Q_DECLARE_LOGGING_CATEGORY(lcQuorRenderers)
