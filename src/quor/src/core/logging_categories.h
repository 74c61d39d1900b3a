#pragma once

#include <QLoggingCategory>

// The library's named loggers. Levels: finer is qCDebug, fine is qCInfo, warning is qCWarning.
Q_DECLARE_LOGGING_CATEGORY(lcQuorServices)
Q_DECLARE_LOGGING_CATEGORY(lcQuorCore)
Q_DECLARE_LOGGING_CATEGORY(lcQuorZoneGroupState)
Q_DECLARE_LOGGING_CATEGORY(lcQuorDiscovery)
