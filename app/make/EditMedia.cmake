# The media editor: the dialog that trims, rotates, flips, crops and applies effects to the
# storyboard's photos and videos.
target_sources(QuellaryMake PRIVATE make/EditMedia.h EditMedia.cpp make/ClipSourceSize.h
  ClipSourceSize.cpp)

# The editor offscreen over a project of the shipped Simple theme with generated photos and a
# tiny generated video, the default skin and the shipped texts.
app_library_test(EditMediaTest QuellaryMake make
  SOURCES
    tests/EditMediaTest.cpp
    ../core/tests/ProjectFixture.cpp
  LINKS KQSkinTestSupport VclTestSupport FactorionTestStream AvkitTestMedia QuellaryTestSupport
    Qt6::Test)
if(TARGET EditMediaTest)
  set_target_properties(EditMediaTest PROPERTIES AUTOMOC ON)
  target_include_directories(EditMediaTest PRIVATE
    "${PROJECT_SOURCE_DIR}/platform/vcl/tests"
    "${PROJECT_SOURCE_DIR}/app/core/tests"
    "${PROJECT_SOURCE_DIR}/app/player/tests"
    "${PROJECT_SOURCE_DIR}/app/shell/tests")
  add_dependencies(EditMediaTest DefaultSkin ProgramData ProgramTexts ShippedThemes Tumbla Gyrette)
  target_compile_definitions(EditMediaTest PRIVATE
    SKIN_FOLDER="${QUELLARY_PROGRAM_DIR}/Skin/Default"
    LANGUAGE_FOLDER="${PROJECT_SOURCE_DIR}/data/Languages"
    QUELLARY_PROGRAM_FOLDER="${QUELLARY_PROGRAM_DIR}")
endif()
