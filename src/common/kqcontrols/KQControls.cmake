# KQControls: the skinned UI toolkit's forms and controls over the skin layer: the self-drawn form
# frame, skinned forms and frames, and the skinned controls. Headers are included as
# "kqcontrols/<Name>.h".
add_library(KQControls STATIC)
target_include_directories(KQControls PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(KQControls PUBLIC KQSkin KQToolkit KQImaging KQFoundation Vcl PRIVATE Journa)
set_target_properties(KQControls PROPERTIES AUTOMOC ON)

# The self-drawn form frame: frame metrics, caption buttons, the base form, the hint window and
# the window helpers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_sources(KQControls PRIVATE
  KQBaseForm.h KQBaseForm.cpp KQFormDocking.cpp KQHintWindow.h KQHintWindow.cpp KQWindowSystem.h
  KQWindowSystem.cpp)
target_link_libraries(KQControls PRIVATE PkgConfig::XCB)
find_package(Qt6 REQUIRED COMPONENTS Test)
quellary_test(BaseFormTest LABEL kqcontrols
  SOURCES tests/BaseFormTest.cpp
  LINKS KQSkinTestSupport KQControls VclTestSupport Qt6::Test
  INCLUDES "${PROJECT_SOURCE_DIR}/platform/vcl/tests"
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
