# The main window, the tray, the clipboard monitor, launching, the e-mail
# setup and about windows, and the `vellico` executable.
target_sources(vellico_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/about_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_hooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/email_setup_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launching.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_procedure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_description.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_routines.cpp
)
target_link_libraries(vellico_app PUBLIC
  vellico_data_access vellico_data vellico_ui vellico_platform_desktop vellico_store
  vellico_textdrv)
if(TARGET vellico_resources)
  target_link_libraries(vellico_app PUBLIC vellico_resources)
endif()

add_executable(vellico ${CMAKE_CURRENT_SOURCE_DIR}/program_entry.cpp)
target_compile_definitions(vellico PRIVATE VELLICO_VERSION="${PROJECT_VERSION}")
target_link_libraries(vellico PRIVATE vellico_app)
# The packed pictures reach a program only when it links them itself.
if(TARGET vellico_resources)
  target_link_libraries(vellico PRIVATE vellico_resources)
endif()

# The launcher prepares the program folder (help text, tree icons, sound,
# copied when missing or older) and starts the program there, so that the
# data files live beside them. One copy for the build tree (tools/run.sh),
# one for the installed program.
include(GNUInstallDirs)
set(VELLICO_LAUNCH_PROGRAM $<TARGET_FILE:vellico>)
set(VELLICO_LAUNCH_SEED ${PROJECT_SOURCE_DIR}/resources)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/vellico_launcher.sh.in
               ${CMAKE_CURRENT_BINARY_DIR}/vellico-launch.in @ONLY)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/vellico-launch
     INPUT ${CMAKE_CURRENT_BINARY_DIR}/vellico-launch.in
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)

file(RELATIVE_PATH VELLICO_LAUNCH_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/vellico/vellico)
file(RELATIVE_PATH VELLICO_LAUNCH_SEED ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/vellico)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/vellico_launcher.sh.in
               ${CMAKE_CURRENT_BINARY_DIR}/installed/vellico @ONLY)
install(TARGETS vellico RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vellico)
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/installed/vellico DESTINATION ${CMAKE_INSTALL_BINDIR})
