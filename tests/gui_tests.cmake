find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

add_library(gui_test_main STATIC GuiTestMain.cpp)
target_link_libraries(gui_test_main PUBLIC GTest::gtest Qt6::Widgets Qt6::Test)

add_executable(gui_tests
  controls/AxisScaleTest.cpp
  controls/LineChartTest.cpp
  controls/NumericSpinEditTest.cpp
  ui/HazardViewTest.cpp
  ui/RunLogTest.cpp
  app/MainWindowTest.cpp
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
