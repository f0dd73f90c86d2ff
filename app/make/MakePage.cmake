# The make page over the storyboard: its frame with the player, the music pop-up and the adding
# worker, and the rules it follows that need no window.
target_sources(QuellaryMake PRIVATE make/MakeFrame.h MakeFrame.cpp make/MakeRules.h MakeRules.cpp
  make/EditTextForm.h EditTextForm.cpp)
target_link_libraries(QuellaryMake PUBLIC QuellaryPlayer)

# A test of the page offscreen over a project of the shipped Simple theme (a copy of the
# shipped resource folder), the default skin, the shipped texts and the player tests' fake engine.
function(make_page_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  app_library_test(${name} QuellaryMake make
    SOURCES tests/MakePageFixture.h ../core/tests/ProjectFixture.cpp ${ARG_SOURCES}
    LINKS KQSkinTestSupport VclTestSupport FactorionTestStream QuellaryTestSupport Qt6::Test
      ${ARG_LINKS})
  if(NOT TARGET ${name})
    return()
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PRIVATE
    "${PROJECT_SOURCE_DIR}/toolkit/vcl/tests"
    "${PROJECT_SOURCE_DIR}/app/core/tests"
    "${PROJECT_SOURCE_DIR}/app/player/tests"
    "${PROJECT_SOURCE_DIR}/app/shell/tests")
  add_dependencies(${name} DefaultSkin ProgramData ShippedThemes Tumbla Gyrette)
  target_compile_definitions(${name} PRIVATE
    SKIN_FOLDER="${QUELLARY_PROGRAM_DIR}/Skin/Default"
    LANGUAGE_FOLDER="${PROJECT_SOURCE_DIR}/data/Languages"
    QUELLARY_PROGRAM_FOLDER="${QUELLARY_PROGRAM_DIR}")
endfunction()

# The rules, and the page: adding media, its thumbnail worker, playback, muting and the editor
# hooks.
make_page_test(MakePageTest
  SOURCES tests/MakeRulesTest.cpp tests/ClipThumbsTest.cpp tests/MakePageTest.cpp
  LINKS AvkitTestMedia)

# The caption text editor over the page, its photos' captions given three titles.
make_page_test(EditTextTest SOURCES tests/EditTextTest.cpp)
