# The output page itself (the frame the main window shows as its third page) and the rules of
# its text boxes, accounts and usage events.
target_sources(QuellaryOutputUi PRIVATE fraOutput.h fraOutput.cpp OutputPageRules.h
  OutputPageRules.cpp)
target_link_libraries(QuellaryOutputUi PUBLIC QuellaryOutput QuellaryUpload KQControls)

# The page over the shipped profiles, a scratch application, recorded services and an uploader of
# the test's own.
output_ui_test(OutputFrameTest SOURCES tests/OutputFrameTest.cpp
  ../tests/FakeDiscora.h ../tests/FakeDiscora.cpp)
if(TARGET OutputFrameTest)
  target_include_directories(OutputFrameTest PRIVATE
    "${PROJECT_SOURCE_DIR}/app/output/tests" "${PROJECT_SOURCE_DIR}/app/shell/tests")
  add_dependencies(OutputFrameTest ProgramData)
  target_compile_definitions(OutputFrameTest PRIVATE
    OUTPUT_DATA_FOLDER="${PROJECT_SOURCE_DIR}/data/output")
endif()
