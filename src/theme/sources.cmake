target_sources(App PRIVATE
  theme/connected_tab_indicator.cpp theme/connected_tab_indicator.h
  theme/neu_account_icons.cpp theme/neu_account_icons.h
  theme/neu_colors.cpp theme/neu_colors.h
  theme/neu_icon.cpp theme/neu_icon.h
  theme/neu_pen.h
  theme/neu_player_symbols.cpp theme/neu_player_symbols.h
  theme/neu_style.cpp theme/neu_style.h
  theme/spinner_arc.cpp theme/spinner_arc.h
  theme/theme.cpp theme/theme.h
  theme/theme_mode.cpp theme/theme_mode.h
)
list(APPEND HALCYRA_QML_FILES
  theme/NeuBorder.qml
  theme/NeuCard.qml
)
# The Qt Quick Controls style "Halcyra.Neu" (built on Basic), found under qrc:/Halcyra/Neu.
set(HALCYRA_NEU_STYLE_FILES
  qmldir BusyIndicator.qml Button.qml Dialog.qml DialogButtonBox.qml Drawer.qml FocusRing.qml ItemDelegate.qml
  Label.qml Menu.qml MenuItem.qml Page.qml Pane.qml Slider.qml SpinBox.qml Switch.qml TabBar.qml
  TabButton.qml TextField.qml ToolBar.qml ToolButton.qml ToolTip.qml)
list(TRANSFORM HALCYRA_NEU_STYLE_FILES PREPEND ${CMAKE_CURRENT_LIST_DIR}/Neu/)
qt_add_resources(App neu_style PREFIX /Halcyra/Neu BASE ${CMAKE_CURRENT_LIST_DIR}/Neu FILES ${HALCYRA_NEU_STYLE_FILES})
