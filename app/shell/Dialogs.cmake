# The settings, about and welcome dialogs.
target_sources(QuellaryShell PRIVATE
  SettingsForm.h SettingsForm.cpp AboutForm.h AboutForm.cpp
  StartForm.h StartForm.cpp)

shell_test(ProgramDialogsTest
  SOURCES tests/ProgramDialogsFixture.h tests/SettingsDialogTest.cpp tests/AboutDialogTest.cpp
          tests/StartDialogTest.cpp)
# The welcome window's player runs on the player tests' fake engine.
if(TARGET ProgramDialogsTest)
  target_include_directories(ProgramDialogsTest PRIVATE "${PROJECT_SOURCE_DIR}/app/player/tests")
  target_link_libraries(ProgramDialogsTest PRIVATE FactorionTestStream)
endif()
