target_sources(App PRIVATE
  app/desktop_integration.cpp app/desktop_integration.h
  app/last_station.cpp app/last_station.h
  app/media_session_bridge.cpp app/media_session_bridge.h
  app/media_session_rules.cpp app/media_session_rules.h
  app/navigation_requests.cpp app/navigation_requests.h
  app/notice_controller.cpp app/notice_controller.h
  app/routes.cpp app/routes.h
  app/title_notification_rules.cpp app/title_notification_rules.h
  app/station_icon_hold.cpp app/station_icon_hold.h
  app/title_notifier.cpp app/title_notifier.h
  app/tray_bridge.cpp app/tray_bridge.h
)
list(APPEND HALCYRA_QML_FILES
  app/Main.qml
  app/NoticeArea.qml
)
target_sources(App PRIVATE
  app/session_prompts.cpp app/session_prompts.h
)
