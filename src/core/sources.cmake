target_sources(HalcyraCore PRIVATE
  core/async_value.h
  core/await_signal.h
  core/entry_key.h
  core/errors.cpp core/errors.h
  core/json_read.cpp core/json_read.h
  core/logging.cpp core/logging.h
  core/notifier.h
  core/registry.cpp core/registry.h
  core/scheduler.cpp core/scheduler.h core/scheduler_internal.h
  core/single_flight.h
  core/start_detached.cpp core/start_detached.h
  core/virtual_scheduler.cpp core/virtual_scheduler.h
  core/with_timeout.h
)
