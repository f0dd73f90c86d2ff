# The update window and the entry point of a check: the window's three pages, the page text of
# the web page control, the message boxes and the marquee progress bar.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
target_sources(QuellaryUpdate PRIVATE
  UpdateMainForm.h UpdateMainForm.cpp MarqueeProgressBar.h MarqueeProgressBar.cpp
  WBHelper.h WBHelper.cpp UpdateMessages.h UpdateMessages.cpp LiveUpdate.h LiveUpdate.cpp)
target_link_libraries(QuellaryUpdate PUBLIC KQControls JQOle Qt6::Widgets)
set_target_properties(QuellaryUpdate PROPERTIES AUTOMOC ON)

# The window against the fake video site over loopback TLS, with the default skin and the
# shipped texts: the pages a check ends on, skipping, downloading and opening the setup.
update_test(UpdateWindowTest
  SOURCES tests/UpdateWindowTest.cpp
  LINKS KQSkinTestSupport QuellaryNetTestSupport VclTestSupport QuellaryProgramResources Qt6::Test)
if(TARGET UpdateWindowTest)
  target_include_directories(UpdateWindowTest PRIVATE "${PROJECT_SOURCE_DIR}/toolkit/vcl/tests")
  add_dependencies(UpdateWindowTest DefaultSkin Sealink)
  target_compile_definitions(UpdateWindowTest PRIVATE
    SEALINK_LIBRARY="$<TARGET_FILE:Sealink>"
    SKIN_FOLDER="${QUELLARY_PROGRAM_DIR}/Skin/Default"
    LANGUAGE_FOLDER="${PROJECT_SOURCE_DIR}/data/Languages")
endif()
