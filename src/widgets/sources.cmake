target_sources(App PRIVATE
  widgets/paged_list_layout.cpp widgets/paged_list_layout.h
  widgets/paged_list_model.cpp widgets/paged_list_model.h
)
list(APPEND HALCYRA_QML_FILES
  widgets/PaginatedListView.qml
)
