# The settings, about and welcome dialogs, and the rounded shape of the program's windows.
target_sources(QuellaryShell PRIVATE
  FormRegion.h FormRegion.cpp SettingsForm.h SettingsForm.cpp AboutForm.h AboutForm.cpp
  StartForm.h StartForm.cpp)

shell_test(ProgramDialogsTest
  SOURCES tests/ProgramDialogsFixture.h tests/SettingsDialogTest.cpp tests/AboutDialogTest.cpp
          tests/StartDialogTest.cpp)
