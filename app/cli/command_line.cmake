# The command line of the `vellico` entry: import, export, add, list and
# search, without a display. Qt Core only: nothing here may reach a widget.
add_library(vellico_command_line STATIC
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_add.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_data_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_folder_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_repository.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_text.cpp
)
target_link_libraries(vellico_command_line PUBLIC vellico_exchange vellico_bookmark_find
                      vellico_address_match vellico_repository vellico_data_access vellico_data vellico_field_text
                      vellico_store vellico_title_fetch Qt6::Core)
