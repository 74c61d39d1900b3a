target_sources(App PRIVATE
  core/errors.cpp core/errors.h
  core/scheduler.cpp core/scheduler.h core/scheduler_internal.h
  core/virtual_scheduler.cpp core/virtual_scheduler.h
)
