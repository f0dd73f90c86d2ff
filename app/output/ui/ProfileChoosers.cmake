# The profile choosers (the drop-down pane, the pane embedded in a page and the edit that drops
# it) and the disc gauge of the DVD tab.
target_sources(QuellaryOutputUi PRIVATE
  GaugeBar.h GaugeBar.cpp ProfilePane.h ProfilePane.cpp ProfilePaneEx.h ProfilePaneEx.cpp
  JQProfileEdit.h JQProfileEdit.cpp)
target_link_libraries(QuellaryOutputUi PUBLIC QuellaryOutput KQControls)

app_library_test(ProfileChoosersTest QuellaryOutputUi output
  SOURCES tests/GaugeBarTest.cpp tests/ProfilePaneTest.cpp
  LINKS KQSkinTestSupport VclTestSupport Qt6::Test)
if(TARGET ProfileChoosersTest)
  target_include_directories(ProfileChoosersTest PRIVATE "${PROJECT_SOURCE_DIR}/toolkit/vcl/tests")
  add_dependencies(ProfileChoosersTest DefaultSkin)
  target_compile_definitions(ProfileChoosersTest PRIVATE
    SKIN_FOLDER="${QUELLARY_PROGRAM_DIR}/Skin/Default" SOURCE_FOLDER="${PROJECT_SOURCE_DIR}")
endif()
