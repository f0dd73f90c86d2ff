# The preview player frame over the wrapper: its control bar, its looks from the skin and its
# texts from the language files.
target_sources(QuellaryPlayer PRIVATE PlayerFrame.h PlayerFrame.cpp)
target_link_libraries(QuellaryPlayer PUBLIC QuellaryCore KQControls)

# The frame's tests over the fake engine, with the default skin as the program preloads it and
# the shipped languages: offscreen, and full screen on a real X server (xvfb-run; one X server at
# a time, no session bus).
set(player_frame_test_sources tests/FakeEngine.h tests/PlayerFrameFixture.h)
function(player_frame_test_setup name)
  add_dependencies(${name} DefaultSkin)
  target_compile_definitions(${name} PRIVATE
    SKIN_FOLDER="${QUELLARY_PROGRAM_DIR}/Skin/Default"
    LANGUAGE_FOLDER="${PROJECT_SOURCE_DIR}/data/Languages")
endfunction()

player_test(PlayerFrameTest
  SOURCES ${player_frame_test_sources} tests/PlayerFrameTest.cpp
  LINKS KQSkinTestSupport FactorionTestStream)
if(TARGET PlayerFrameTest)
  player_frame_test_setup(PlayerFrameTest)
endif()

if(QUELLARY_TESTS AND XVFB_RUN)
  add_executable(PlayerFrameXvfbTest ${player_frame_test_sources} tests/PlayerFrameXvfbTest.cpp)
  target_include_directories(PlayerFrameXvfbTest PRIVATE "${PROJECT_SOURCE_DIR}/toolkit/vcl/tests")
  target_link_libraries(PlayerFrameXvfbTest PRIVATE QuellaryPlayer KQSkinTestSupport
    FactorionTestStream VclTestSupport QuellaryTestSupport Qt6::Test GTest::gtest
    GTest::gtest_main)
  set_target_properties(PlayerFrameXvfbTest PROPERTIES AUTOMOC ON
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  player_frame_test_setup(PlayerFrameXvfbTest)
  add_test(NAME PlayerFrameXvfbTest
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x800x24 -noreset" $<TARGET_FILE:PlayerFrameXvfbTest>)
  set_tests_properties(PlayerFrameXvfbTest PROPERTIES
    LABELS "player;xvfb" ENVIRONMENT "QT_QPA_PLATFORM=xcb;DBUS_SESSION_BUS_ADDRESS=disabled:"
    RESOURCE_LOCK xvfb TIMEOUT 120)
endif()
