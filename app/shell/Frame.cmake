# The main window: the page host and its page interface, the dimming overlay and the frame with
# its menus, actions and messages.
target_sources(QuellaryShell PRIVATE
  MainPage.h MainPage.cpp MakePage.h MakePage.cpp MaskForm.h MaskForm.cpp MainForm.h MainForm.cpp
  ThemeMainPage.h ThemeMainPage.cpp OutputPage.h OutputPage.cpp)
shell_test(MainFormTest
  SOURCES tests/MainFormTest.cpp tests/MainWindowAppTest.cpp)

# The theme page in the main window over a scratch home, the shipped themes and a copy of the
# shipped resource folder; its online side against the fake theme site.
include("${PROJECT_SOURCE_DIR}/tests/support/NetTestSupport.cmake")
shell_test(ThemePageTest SOURCES tests/ThemePageTest.cpp ../core/tests/ProjectFixture.cpp
  LINKS QuellaryThemeSiteSupport)
if(TARGET ThemePageTest)
  add_dependencies(ThemePageTest ProgramData ShippedThemes Tumbla Gyrette Sealink)
  target_include_directories(ThemePageTest PRIVATE "${PROJECT_SOURCE_DIR}/app/core/tests")
  target_compile_definitions(ThemePageTest PRIVATE
    QUELLARY_PROGRAM_FOLDER="${QUELLARY_PROGRAM_DIR}" SEALINK_LIBRARY="$<TARGET_FILE:Sealink>")
endif()
