# The program entry and the splash window.
target_sources(QuellaryShell PRIVATE
  SplashForm.h SplashForm.cpp ProgramEntry.h ProgramEntry.cpp BurnerPrompt.h BurnerPrompt.cpp)
# The start-up makes the disc burner before the encoder plug-ins are set up and binds its
# questions to the program's message box.
target_link_libraries(QuellaryShell PUBLIC QuellaryOutput)

# The burner's questions: texts, flags, answers and the box's owner, through a box of the test's.
shell_test(BurnerPromptTest SOURCES tests/BurnerPromptTest.cpp)

# The program itself, build/Quellary/Quellary, with the version note its splash and about box
# show and its compiled-in resources (cursors, icons, pictures).
quellary_tool(Quellary
  SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/../main.cpp" $<TARGET_OBJECTS:QuellaryVersionNote>
  LINKS QuellaryShell QuellaryProgramResources)

# The entry's tests and the test of the shipped language and form files run against the built
# program folder (its languages, skin, customization and shipped resources), as the program does.
foreach(test SplashTest EntryTest LanguageFilesTest)
  shell_test(${test} SOURCES tests/EntryFixture.h tests/${test}.cpp)
  if(TARGET ${test})
    add_dependencies(${test} Quellary ProgramData ProgramCustomization)
    target_compile_definitions(${test} PRIVATE PROGRAM_FOLDER="${QUELLARY_PROGRAM_DIR}")
  endif()
endforeach()
# The program started a second time while its first copy is stopped, headless.
quellary_test(SecondStartTest LABEL shell SOURCES tests/SecondStartTest.cpp
  INCLUDES "${PROJECT_SOURCE_DIR}/app/core/tests")
if(TARGET SecondStartTest)
  add_dependencies(SecondStartTest Quellary quellary-core ProgramData ProgramCustomization)
  target_compile_definitions(SecondStartTest PRIVATE
    QUELLARY_PROGRAM="$<TARGET_FILE:Quellary>" QUELLARY_CORE="$<TARGET_FILE:quellary-core>")
endif()
# The language files also name the forms of the theme page's windows, the output page and the
# output windows.
if(TARGET LanguageFilesTest)
  target_link_libraries(LanguageFilesTest PRIVATE QuellaryTheme QuellaryOutputUi)
endif()

# The program on a real X server, started twice as a user starts it: the second start hands its
# project to the first window and ends without a window. Registered only where xvfb-run and the
# xcb library are installed; one X server at a time, no session bus, and a server that does not
# reset between the test's own short connections (the program's first connection could meet a
# reset and fail).
find_program(XVFB_RUN xvfb-run)
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(XCB IMPORTED_TARGET xcb)
endif()
if(QUELLARY_TESTS AND XVFB_RUN AND TARGET PkgConfig::XCB)
  add_executable(ProgramXvfbTest tests/ProgramXvfbTest.cpp)
  target_link_libraries(ProgramXvfbTest PRIVATE Qt6::Gui PkgConfig::XCB GTest::gtest
                                                GTest::gtest_main)
  set_target_properties(ProgramXvfbTest PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_dependencies(ProgramXvfbTest Quellary quellary-core ProgramData ProgramTexts
    ProgramCustomization DefaultSkin ShippedThemes Tumbla Gyrette)
  target_compile_definitions(ProgramXvfbTest PRIVATE
    QUELLARY_PROGRAM="$<TARGET_FILE:Quellary>" QUELLARY_CORE="$<TARGET_FILE:quellary-core>")
  add_test(NAME ProgramXvfbTest
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x800x24 -noreset" $<TARGET_FILE:ProgramXvfbTest>)
  set_tests_properties(ProgramXvfbTest PROPERTIES
    LABELS xvfb ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=disabled:" RESOURCE_LOCK xvfb TIMEOUT 300)
endif()
