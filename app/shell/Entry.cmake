# The program entry and the splash window. Qt's imported targets, which the shell's libraries
# and tests link through, are found for this folder here.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network Test)
target_sources(QuellaryShell PRIVATE
  SplashForm.h SplashForm.cpp ProgramEntry.h ProgramEntry.cpp)

# The program itself, build/Quellary/Quellary, with the version note its splash and about box
# show.
quellary_tool(Quellary
  SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/../main.cpp" $<TARGET_OBJECTS:QuellaryVersionNote>
  LINKS QuellaryShell)

# The entry's tests (and the test of the shipped language and form files) run against the built program folder (its languages, skin, customization and
# shipped resources), as the program itself does.
foreach(test SplashTest EntryTest LanguageFilesTest)
  shell_test(${test} SOURCES tests/EntryFixture.h tests/${test}.cpp)
  if(TARGET ${test})
    add_dependencies(${test} Quellary ProgramData ProgramCustomization)
    target_compile_definitions(${test} PRIVATE PROGRAM_FOLDER="${QUELLARY_PROGRAM_DIR}")
  endif()
endforeach()
