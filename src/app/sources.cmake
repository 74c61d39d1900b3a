target_sources(App PRIVATE
  app/media_session_bridge.cpp app/media_session_bridge.h
  app/media_session_rules.cpp app/media_session_rules.h
  app/notice_controller.cpp app/notice_controller.h
  app/routes.cpp app/routes.h
)
list(APPEND HALCYRA_QML_FILES
  app/Main.qml
  app/NoticeArea.qml
)
target_sources(App PRIVATE
  app/session_prompts.cpp app/session_prompts.h
)
