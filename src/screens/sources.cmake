list(APPEND HALCYRA_QML_FILES
  screens/AboutScreen.qml
  screens/HomeScreen.qml
  screens/PodcastsScreen.qml
  screens/RecordingsScreen.qml
  screens/ScreenScaffold.qml
  screens/SettingsScreen.qml
)
