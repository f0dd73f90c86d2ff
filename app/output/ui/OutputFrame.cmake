# The output page itself (the frame the main window shows as its third page) and the rules of
# its text boxes, accounts and usage events.
target_sources(QuellaryOutputUi PRIVATE fraOutput.h fraOutput.cpp OutputPageRules.h
  OutputPageRules.cpp)
target_link_libraries(QuellaryOutputUi PUBLIC QuellaryOutput QuellaryUpload KQControls)

# The page over the shipped profiles, a scratch application, recorded services and an uploader of
# the test's own.
output_ui_test(OutputFrameTest SOURCES tests/OutputFrameTest.cpp tests/FakeUploader.h
  ../tests/FakeDiscora.h ../tests/FakeDiscora.cpp)
if(TARGET OutputFrameTest)
  target_include_directories(OutputFrameTest PRIVATE
    "${PROJECT_SOURCE_DIR}/app/output/tests" "${PROJECT_SOURCE_DIR}/app/shell/tests")
  add_dependencies(OutputFrameTest ProgramData)
  target_compile_definitions(OutputFrameTest PRIVATE
    OUTPUT_DATA_FOLDER="${PROJECT_SOURCE_DIR}/data/output")
endif()

# The create button over a project of a shipped theme (a copy of the shipped resource folder).
app_library_test(OutputCreateTest QuellaryOutputUi output
  SOURCES tests/OutputCreateTest.cpp ../../core/tests/ProjectFixture.cpp
    ../tests/FakeDiscora.h ../tests/FakeDiscora.cpp
  LINKS KQSkinTestSupport VclTestSupport QuellaryTestSupport Qt6::Test)
if(TARGET OutputCreateTest)
  target_include_directories(OutputCreateTest PRIVATE "${PROJECT_SOURCE_DIR}/toolkit/vcl/tests"
    "${PROJECT_SOURCE_DIR}/app/core/tests" "${PROJECT_SOURCE_DIR}/app/shell/tests"
    "${PROJECT_SOURCE_DIR}/app/output/tests")
  add_dependencies(OutputCreateTest DefaultSkin ProgramData ProgramTexts ShippedThemes Tumbla
    Gyrette)
  target_compile_definitions(OutputCreateTest PRIVATE
    SKIN_FOLDER="${QUELLARY_PROGRAM_DIR}/Skin/Default"
    LANGUAGE_FOLDER="${PROJECT_SOURCE_DIR}/data/Languages"
    QUELLARY_PROGRAM_FOLDER="${QUELLARY_PROGRAM_DIR}"
    OUTPUT_DATA_FOLDER="${PROJECT_SOURCE_DIR}/data/output")
endif()
