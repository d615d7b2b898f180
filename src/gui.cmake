find_package(Qt6 REQUIRED COMPONENTS Widgets)
set(CMAKE_AUTOMOC ON)

add_library(quarvel_controls STATIC
  controls/AxisScale.cpp
  controls/LineChart.cpp
  controls/NumericSpinEdit.cpp
  controls/SpinArrowButton.cpp
)
target_link_libraries(quarvel_controls PUBLIC quarvel_core Qt6::Widgets)
target_compile_definitions(quarvel_controls PUBLIC QT_NO_CONTEXTLESS_CONNECT)

add_library(quarvel_ui STATIC
  ui/HazardView.cpp
  ui/LogFile.cpp
  ui/PowerPanel.cpp
  ui/RunLog.cpp
  ui/AboutWindow.cpp
  ui/SettingsMenu.cpp
  ui/VersionRecord.cpp
)
target_link_libraries(quarvel_ui PUBLIC quarvel_controls)

add_library(quarvel_app STATIC
  app/ErrorReport.cpp
  app/MainWindow.cpp
  app/NotesText.cpp
  app/Pictures.cpp
  app/SingleInstance.cpp
  app/TerminationSignals.cpp
)
target_link_libraries(quarvel_app PUBLIC quarvel_ui)

# The version record goes into the executable itself.
set(QUARVEL_VERSION_BLOCK "040904E4")
set(QUARVEL_RECORD_FILE_VERSION "${QUARVEL_FILE_VERSION}")
configure_file(app/VersionRecord.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/QuarvelVersionRecord.cpp @ONLY)
add_executable(quarvel app/main.cpp ${CMAKE_CURRENT_BINARY_DIR}/QuarvelVersionRecord.cpp)
target_link_libraries(quarvel PRIVATE quarvel_app)
install(TARGETS quarvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
