# KQControls: the skinned UI toolkit's forms and controls over the skin layer: the self-drawn form
# frame, skinned forms and frames, and the skinned controls. Headers are included as
# "kqcontrols/<Name>.h".
add_library(KQControls STATIC)
target_include_directories(KQControls PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(KQControls PUBLIC KQSkin KQToolkit KQImaging KQFoundation Vcl PRIVATE Journa)
set_target_properties(KQControls PROPERTIES AUTOMOC ON)

# Skin buttons, panels (with popup panels) and the group box.
target_sources(KQControls PRIVATE
  KQSkinButton.h KQSkinButton.cpp KQAssociateSkinButton.h KQAssociateSkinButton.cpp
  KQPanel.h KQPanel.cpp KQGroupBox.h KQGroupBox.cpp)
find_package(Qt6 REQUIRED COMPONENTS Test)
quellary_test(SkinButtonsTest LABEL kqcontrols
  SOURCES tests/SkinButtonsTest.cpp
  LINKS KQSkinTestSupport KQControls VclTestSupport Qt6::Test
  INCLUDES "${PROJECT_SOURCE_DIR}/platform/vcl/tests"
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
if(TARGET SkinButtonsTest)
  add_dependencies(SkinButtonsTest DefaultSkin SkinOracles)
  target_compile_definitions(SkinButtonsTest PRIVATE
    SKIN_ORACLES="${CMAKE_BINARY_DIR}/skin-oracles"
    SHIPPED_SKIN="${QUELLARY_PROGRAM_DIR}/Skin/Default")
endif()
