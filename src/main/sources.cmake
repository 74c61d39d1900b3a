target_sources(App PRIVATE
  main/bootstrap.cpp main/bootstrap.h
  main/command_line.cpp main/command_line.h
  main/entry.cpp main/entry.h
  main/plugin_registration.cpp main/plugin_registration.h
  main/record_command.cpp main/record_command.h
  main/record_command_run.cpp
  main/startup_hooks.cpp main/startup_hooks.h
)
