target_sources(App PRIVATE
  theme/theme.cpp theme/theme.h
  theme/theme_mode.cpp theme/theme_mode.h
)
