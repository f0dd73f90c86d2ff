# The conversion progress window: one output's conversion, then its upload or its DVD folder,
# image and burn, the finish action and the opening of the result.
target_sources(QuellaryOutputUi PRIVATE frmConvert.h frmConvert.cpp)
target_link_libraries(QuellaryOutputUi PUBLIC QuellaryOutput QuellaryUpload KQControls)

# The window over the converter, DVD helper and disc library fakes of the output back end, an
# uploader of its own and recorded output actions.
output_ui_test(ConvertWindowTest
  SOURCES tests/ConvertWindowTest.cpp ../tests/FakeConverter.h ../tests/FakeConverter.cpp
    ../tests/FakeDiscora.h ../tests/FakeDiscora.cpp ../tests/FakeDVDHelper.h tests/FakeUploader.h
  LINKS FactorionTestStream)
if(TARGET ConvertWindowTest)
  target_include_directories(ConvertWindowTest PRIVATE
    "${PROJECT_SOURCE_DIR}/app/output/tests" "${PROJECT_SOURCE_DIR}/app/shell/tests")
endif()
