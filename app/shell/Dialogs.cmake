# The settings, about and welcome dialogs.
target_sources(QuellaryShell PRIVATE
  SettingsForm.h SettingsForm.cpp AboutForm.h AboutForm.cpp
  StartForm.h StartForm.cpp)

shell_test(ProgramDialogsTest
  SOURCES tests/ProgramDialogsFixture.h tests/SettingsDialogTest.cpp tests/AboutDialogTest.cpp
          tests/StartDialogTest.cpp)
