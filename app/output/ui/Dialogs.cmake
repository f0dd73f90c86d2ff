# The output actions (power off, finish chime, showing and opening results) behind one
# replaceable set, and the finish, share and TV-standard dialogs.
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_sources(QuellaryOutputUi PRIVATE
  OutputActions.h OutputActions.cpp DesktopOutputActions.h DesktopOutputActions.cpp
  RecordedOutputActions.h RecordedOutputActions.cpp PcmWave.h PcmWave.cpp
  frmTurnOffComputer.h frmTurnOffComputer.cpp frmShare.h frmShare.cpp
  frmVideoStandard.h frmVideoStandard.cpp)
# The chime plays through the player's sound output (the object factory's library).
target_link_libraries(QuellaryOutputUi PUBLIC Qt6::Widgets Qt6::DBus KQControls KQFoundation QuellaryCore
  PRIVATE Factorion)

# A test of the output windows (offscreen).
function(output_ui_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  app_library_test(${name} QuellaryOutputUi output SOURCES ${ARG_SOURCES}
    LINKS KQSkinTestSupport VclTestSupport Qt6::Test ${ARG_LINKS})
  if(NOT TARGET ${name})
    return()
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/toolkit/vcl/tests")
  add_dependencies(${name} DefaultSkin ProgramTexts)
  target_compile_definitions(${name} PRIVATE
    PROGRAM_FOLDER="${QUELLARY_PROGRAM_DIR}"
    SKIN_FOLDER="${QUELLARY_PROGRAM_DIR}/Skin/Default"
    LANGUAGE_FOLDER="${PROJECT_SOURCE_DIR}/data/Languages")
endfunction()

# The desktop's actions against services of the test's on a private message bus, the shell
# opener recording what would be opened, the chime the build makes, and installing other actions.
output_ui_test(OutputActionsTest SOURCES tests/OutputActionsTest.cpp)
if(TARGET OutputActionsTest)
  add_dependencies(OutputActionsTest FinishChime)
endif()

# The three dialogs over a scratch application with the shipped texts and skin, their actions
# recorded: the count-down on a stepped timer, shutting down and its refusal, the share pages'
# addresses and buttons, the country rows and the remembered row.
output_ui_test(OutputDialogsTest SOURCES tests/OutputDialogsTest.cpp)
if(TARGET OutputDialogsTest)
  target_include_directories(OutputDialogsTest PRIVATE "${PROJECT_SOURCE_DIR}/app/shell/tests")
endif()
