# SPDX-License-Identifier: GPL-3.0-or-later
find_package(Qt6 REQUIRED COMPONENTS Widgets Svg)
set(CMAKE_AUTOMOC ON)

add_library(quarvel_controls STATIC
  controls/AxisScale.cpp
  controls/CheckedLineEdit.cpp
  controls/Contrast.cpp
  controls/LineChart.cpp
  controls/NumericSpinEdit.cpp
  controls/SpinArrowButton.cpp
)
target_link_libraries(quarvel_controls PUBLIC quarvel_core Qt6::Widgets Qt6::Svg)
target_compile_definitions(quarvel_controls PUBLIC QT_NO_CONTEXTLESS_CONNECT)

add_library(quarvel_ui STATIC
  ui/AccessibleNames.cpp
  ui/ActionTab.cpp
  ui/HazardView.cpp
  ui/Pictures.cpp
  ui/ReportOfDesign.cpp
  ui/RunController.cpp
  ui/DesignPreview.cpp
  ui/HypothesisGraph.cpp
  ui/SecondHypothesisPanel.cpp
  ui/ScenarioTabs.cpp
  ui/LogFile.cpp
  ui/DesignReport.cpp
  ui/EffectInputs.cpp
  ui/PaceInput.cpp
  ui/PlainRiskInputs.cpp
  ui/InterimPanel.cpp
  ui/InvalidInputs.cpp
  ui/ReportFigures.cpp
  ui/ReportFigureObjects.cpp
  ui/DesignTestInputs.cpp
  ui/PanelInputs.cpp
  ui/PowerPanel.cpp
  ui/RunLog.cpp
  ui/AboutWindow.cpp
  ui/SettingsMenu.cpp
  ui/VersionRecord.cpp
)
target_link_libraries(quarvel_ui PUBLIC quarvel_controls)

add_library(quarvel_app STATIC
  app/ErrorReport.cpp
  app/HeadlessReport.cpp
  app/TwoHypothesesReport.cpp
  app/HypothesesPreview.cpp
  app/MainWindowHypotheses.cpp
  app/MainWindow.cpp
  app/MainWindowReport.cpp
  app/MainWindowRuns.cpp
  app/NotesText.cpp
  app/SingleInstance.cpp
  app/TerminationSignals.cpp
)
target_link_libraries(quarvel_app PUBLIC quarvel_ui quarvel_batch_options Qt6::Svg)
target_compile_definitions(quarvel_app PRIVATE QUARVEL_FILE_VERSION="${QUARVEL_FILE_VERSION}")
# The icon is one SVG file: built into the program for its windows, and
# installed with PNG renderings of it for the desktop.
set(QUARVEL_ICON ${PROJECT_SOURCE_DIR}/data/org.example.Quarvel.svg)
qt_add_resources(quarvel_app "icons" PREFIX "/icons" BASE ${PROJECT_SOURCE_DIR}/data FILES ${QUARVEL_ICON})

# The version record goes into the executable itself.
set(QUARVEL_VERSION_BLOCK "040904E4")
set(QUARVEL_RECORD_FILE_VERSION "${QUARVEL_FILE_VERSION}")
configure_file(app/VersionRecord.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/QuarvelVersionRecord.cpp @ONLY)
add_executable(quarvel app/main.cpp ${CMAKE_CURRENT_BINARY_DIR}/QuarvelVersionRecord.cpp)
target_link_libraries(quarvel PRIVATE quarvel_app)
target_compile_definitions(quarvel PRIVATE QUARVEL_FILE_VERSION="${QUARVEL_FILE_VERSION}")
quarvel_install_program(quarvel gui)

# PNG renderings of the icon for the icon theme, made at build time.
add_executable(quarvel_icon_render app/IconRender.cpp)
target_link_libraries(quarvel_icon_render PRIVATE Qt6::Svg Qt6::Gui)
set(QUARVEL_ICON_SIZES 16 32 48 64 128 256)
set(icon_pngs)
foreach(size ${QUARVEL_ICON_SIZES})
  list(APPEND icon_pngs ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/org.example.Quarvel.png)
endforeach()
add_custom_command(OUTPUT ${icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:quarvel_icon_render> ${QUARVEL_ICON} ${CMAKE_CURRENT_BINARY_DIR}/icons ${QUARVEL_ICON_SIZES}
  DEPENDS quarvel_icon_render ${QUARVEL_ICON}
  COMMENT "Rendering the icon")
add_custom_target(quarvel_icons ALL DEPENDS ${icon_pngs})
foreach(size ${QUARVEL_ICON_SIZES})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/org.example.Quarvel.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT gui)
endforeach()
