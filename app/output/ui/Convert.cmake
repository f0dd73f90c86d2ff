# The conversion progress window: one output's conversion, then its upload or its DVD folder,
# image and burn, the finish action and the opening of the result.
target_sources(QuellaryOutputUi PRIVATE frmConvert.h frmConvert.cpp)
target_link_libraries(QuellaryOutputUi PUBLIC QuellaryOutput QuellaryUpload KQControls)

# The window over the converter, DVD helper and disc library fakes of the output back end, an
# uploader of its own (and the real one against the fake video site) and recorded output actions.
output_ui_test(ConvertWindowTest
  SOURCES tests/ConvertWindowTest.cpp ../tests/FakeConverter.h ../tests/FakeConverter.cpp
    ../tests/FakeDiscora.h ../tests/FakeDiscora.cpp ../tests/FakeDVDHelper.h tests/FakeUploader.h
  LINKS FactorionTestStream QuellaryNetTestSupport)
if(TARGET ConvertWindowTest)
  target_include_directories(ConvertWindowTest PRIVATE
    "${PROJECT_SOURCE_DIR}/app/output/tests" "${PROJECT_SOURCE_DIR}/app/shell/tests")
  # The real upload client talks to the fake video site over TLS with the build's TLS library.
  target_compile_definitions(ConvertWindowTest PRIVATE SEALINK_LIBRARY="$<TARGET_FILE:Sealink>")
  add_dependencies(ConvertWindowTest Sealink)
endif()
