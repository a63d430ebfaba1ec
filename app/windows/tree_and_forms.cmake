# The folder and bookmark tree of the main window, the bookmark and folder
# forms and the capture window of copied addresses.
target_sources(vellico_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/relation_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree_snapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bookmark_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/typed_folder_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bookmark_exchange_window.cpp
)
target_link_libraries(vellico_app PUBLIC vellico_data_access vellico_ui vellico_platform_desktop
                      vellico_resources vellico_exchange vellico_repository)
