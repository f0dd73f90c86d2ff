# The conversion progress window: one output's conversion, then its upload or its DVD folder,
# image and burn, the finish action and the opening of the result.
target_sources(QuellaryOutputUi PRIVATE frmConvert.h frmConvert.cpp)
target_link_libraries(QuellaryOutputUi PUBLIC QuellaryOutput QuellaryUpload QuellaryCore KQControls)

# The window offscreen over the converter, DVD helper and disc library fakes of the output back
# end and an uploader of its own, with the default skin and the shipped texts.
app_library_test(ConvertWindowTest QuellaryOutputUi output
  SOURCES tests/ConvertWindowTest.cpp ../tests/FakeConverter.h ../tests/FakeConverter.cpp
    ../tests/FakeDiscora.h ../tests/FakeDiscora.cpp ../tests/FakeDVDHelper.h
  LINKS FactorionTestStream KQSkinTestSupport VclTestSupport Qt6::Test)
if(TARGET ConvertWindowTest)
  set_target_properties(ConvertWindowTest PROPERTIES AUTOMOC ON)
  target_include_directories(ConvertWindowTest PRIVATE
    "${PROJECT_SOURCE_DIR}/platform/vcl/tests"
    "${PROJECT_SOURCE_DIR}/app/output/tests"
    "${PROJECT_SOURCE_DIR}/app/shell/tests")
  add_dependencies(ConvertWindowTest DefaultSkin)
  target_compile_definitions(ConvertWindowTest PRIVATE
    SKIN_FOLDER="${QUELLARY_PROGRAM_DIR}/Skin/Default"
    LANGUAGE_FOLDER="${PROJECT_SOURCE_DIR}/data/Languages")
endif()
