# The make page over the storyboard: its frame with the player, the music pop-up and the adding
# worker, and the rules it follows that need no window.
target_sources(QuellaryMake PRIVATE make/MakeFrame.h MakeFrame.cpp make/MakeRules.h MakeRules.cpp
  make/EditTextForm.h EditTextForm.cpp)
target_link_libraries(QuellaryMake PUBLIC QuellaryPlayer)

# The rules, and the page offscreen over a project of the shipped Simple theme (a copy of the
# shipped resource folder), the default skin, the shipped texts and the player tests' fake
# engine.
app_library_test(MakePageTest QuellaryMake make
  SOURCES
    tests/MakeRulesTest.cpp
    tests/MakePageFixture.h
    tests/MakePageTest.cpp
    ../core/tests/ProjectFixture.cpp
  LINKS KQSkinTestSupport VclTestSupport FactorionTestStream AvkitTestMedia QuellaryTestSupport
    Qt6::Test)
if(TARGET MakePageTest)
  set_target_properties(MakePageTest PROPERTIES AUTOMOC ON)
  target_include_directories(MakePageTest PRIVATE
    "${PROJECT_SOURCE_DIR}/platform/vcl/tests"
    "${PROJECT_SOURCE_DIR}/app/core/tests"
    "${PROJECT_SOURCE_DIR}/app/player/tests"
    "${PROJECT_SOURCE_DIR}/app/shell/tests")
  add_dependencies(MakePageTest DefaultSkin ProgramData ShippedThemes Tumbla Gyrette)
  target_compile_definitions(MakePageTest PRIVATE
    SKIN_FOLDER="${QUELLARY_PROGRAM_DIR}/Skin/Default"
    LANGUAGE_FOLDER="${PROJECT_SOURCE_DIR}/data/Languages"
    QUELLARY_PROGRAM_FOLDER="${QUELLARY_PROGRAM_DIR}")
endif()

# The caption text editor over the make page's project, its captions given three titles.
app_library_test(EditTextTest QuellaryMake make
  SOURCES
    tests/MakePageFixture.h
    tests/EditTextTest.cpp
    ../core/tests/ProjectFixture.cpp
  LINKS KQSkinTestSupport VclTestSupport FactorionTestStream QuellaryTestSupport Qt6::Test)
if(TARGET EditTextTest)
  set_target_properties(EditTextTest PROPERTIES AUTOMOC ON)
  target_include_directories(EditTextTest PRIVATE
    "${PROJECT_SOURCE_DIR}/platform/vcl/tests"
    "${PROJECT_SOURCE_DIR}/app/core/tests"
    "${PROJECT_SOURCE_DIR}/app/player/tests"
    "${PROJECT_SOURCE_DIR}/app/shell/tests")
  add_dependencies(EditTextTest DefaultSkin ProgramData ShippedThemes Tumbla Gyrette)
  target_compile_definitions(EditTextTest PRIVATE
    SKIN_FOLDER="${QUELLARY_PROGRAM_DIR}/Skin/Default"
    LANGUAGE_FOLDER="${PROJECT_SOURCE_DIR}/data/Languages"
    QUELLARY_PROGRAM_FOLDER="${QUELLARY_PROGRAM_DIR}")
endif()
