# The help text viewer and its file reading through the text-line driver.
target_sources(vellico_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/help_viewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_viewer_reading.cpp
)
target_link_libraries(vellico_app PUBLIC vellico_data_access vellico_textdrv vellico_ui)
