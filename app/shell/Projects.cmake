# The dialog helpers and the main window's project commands.
target_sources(QuellaryShell PRIVATE
  ShellDialogs.cpp ShellDialogs.h
  ProjectCommands.cpp ProjectCommands.h)

# The dialog helpers over the toolkit dialogs' test fixture.
shell_test(ShellDialogsTest SOURCES tests/ShellDialogsTest.cpp)
if(TARGET ShellDialogsTest)
  target_include_directories(ShellDialogsTest PRIVATE
    "${PROJECT_SOURCE_DIR}/toolkit/kqcontrols/tests")
endif()

# The project commands over a scratch home, the application object, a copy of the shipped
# resource folder and the shipped themes, with projects saved by the core itself.
shell_test(ShellProjectsTest
  SOURCES
    tests/ShellProjectsTest.cpp
    tests/ProjectsFixture.cpp
    tests/ProjectsFixture.h
    ../core/tests/ProjectFixture.cpp)
if(TARGET ShellProjectsTest)
  add_dependencies(ShellProjectsTest ProgramData ShippedThemes Tumbla Gyrette)
  target_include_directories(ShellProjectsTest PRIVATE "${PROJECT_SOURCE_DIR}/app/core/tests")
  target_compile_definitions(ShellProjectsTest PRIVATE
    QUELLARY_PROGRAM_FOLDER="${QUELLARY_PROGRAM_DIR}")
endif()
