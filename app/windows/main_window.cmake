# The main window, the tray, the clipboard monitor, launching, the e-mail
# setup and about windows, and the desktop program `vellico-desktop`, which
# the `vellico` entry starts when no command is given.
target_sources(vellico_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/about_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture_claim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_hooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/email_setup_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launching.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_procedure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_description.cpp
  ${CMAKE_CURRENT_LIST_DIR}/running_copy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_ending.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_routines.cpp
)
target_link_libraries(vellico_app PUBLIC
  vellico_data_access vellico_data vellico_ui vellico_platform_desktop vellico_store
  vellico_textdrv vellico_title_fetch Qt6::Network)
if(TARGET vellico_resources)
  target_link_libraries(vellico_app PUBLIC vellico_resources)
endif()

# Beside the entry, in the build tree (both in app/) and installed, where
# the entry looks for it.
add_executable(vellico_desktop ${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cpp)
set_target_properties(vellico_desktop PROPERTIES OUTPUT_NAME vellico-desktop)
target_link_libraries(vellico_desktop PRIVATE vellico_app)
# The packed pictures reach a program only when it links them itself.
if(TARGET vellico_resources)
  target_link_libraries(vellico_desktop PRIVATE vellico_resources)
endif()
# `vellico` alone starts the windows, so building it builds them too.
add_dependencies(vellico vellico_desktop)
install(TARGETS vellico_desktop RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vellico)
