# SPDX-License-Identifier: GPL-3.0-or-later
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

add_library(gui_test_main STATIC GuiTestMain.cpp)
target_link_libraries(gui_test_main PUBLIC GTest::gtest Qt6::Widgets Qt6::Test)

add_executable(gui_tests
  controls/AxisScaleTest.cpp
  controls/ContrastTest.cpp
  controls/LineChartTest.cpp
  controls/NumericSpinEditTest.cpp
  ui/HazardViewTest.cpp
  ui/ReportFiguresTest.cpp
  ui/RunLogTest.cpp
  app/ErrorReportTest.cpp
  app/MainWindowTest.cpp
  app/DesignStateWindowTest.cpp
  app/SettingsMenuTest.cpp
  app/SecondHypothesisWindowTest.cpp
  app/WindowTrialsTest.cpp
  ui/AboutWindowTest.cpp
)
target_include_directories(gui_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gui_tests PRIVATE quarvel_app gui_test_main)
gtest_discover_tests(gui_tests DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")

add_executable(single_instance_tests app/SingleInstanceTest.cpp)
target_link_libraries(single_instance_tests PRIVATE quarvel_app GTest::gtest_main)
target_compile_definitions(single_instance_tests PRIVATE QUARVEL_EXE="$<TARGET_FILE:quarvel>")
gtest_discover_tests(single_instance_tests DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
target_compile_definitions(gui_tests PRIVATE QUARVEL_BATCH_EXE="$<TARGET_FILE:quarvel-batch>")

# Programs with and without version records, for the about window.
add_executable(version_sample_none ui/VersionSampleNone.cpp)
foreach(sample blanks other_block)
  if(sample STREQUAL "blanks")
    set(SAMPLE_BLOCK "040904E4")
    set(SAMPLE_VERSION " 5.2.0.42 ")
  else()
    set(SAMPLE_BLOCK "040904B0")
    set(SAMPLE_VERSION "5.2.0.42")
  endif()
  configure_file(ui/VersionSample.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/version_sample_${sample}.cpp @ONLY)
  add_executable(version_sample_${sample} ${CMAKE_CURRENT_BINARY_DIR}/version_sample_${sample}.cpp)
endforeach()
target_compile_definitions(gui_tests PRIVATE
  QUARVEL_EXE="$<TARGET_FILE:quarvel>"
  QUARVEL_BATCH_EXE="$<TARGET_FILE:quarvel-batch>"
  SAMPLE_NONE="$<TARGET_FILE:version_sample_none>"
  SAMPLE_BLANKS="$<TARGET_FILE:version_sample_blanks>"
  SAMPLE_OTHER_BLOCK="$<TARGET_FILE:version_sample_other_block>")
add_dependencies(gui_tests quarvel quarvel-batch version_sample_none version_sample_blanks version_sample_other_block)

# Headless reports read back with poppler's tools, against quarvel-batch.
add_test(NAME report_parse_back
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/app/ReportParseBackTest.py $<TARGET_FILE:quarvel> $<TARGET_FILE:quarvel-batch>)
