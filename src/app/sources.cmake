target_sources(App PRIVATE
  app/routes.cpp app/routes.h
)
list(APPEND HALCYRA_QML_FILES
  app/Main.qml
  app/NoticeArea.qml
)
