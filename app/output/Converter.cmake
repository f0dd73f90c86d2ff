# The converter wrapper: the object factory's converter and its three stages, driven from the
# main thread, with the converter's reports turned into events and a colour preview.
target_sources(QuellaryOutput PRIVATE MediaConverter.h MediaConverter.cpp)
target_link_libraries(QuellaryOutput PUBLIC Vcl VclCore Pixara Factorion QuellaryComHeaders)

# The wrapper over a fake converter and fake stages (calls, reports, previews, failures, freeing
# with reports queued), and short runs of the object factory's own converter on the converter
# tests' generated inputs.
output_test(MediaConverterTest
  SOURCES tests/FakeConverter.h tests/FakeConverter.cpp tests/MediaConverterTest.cpp
    tests/RealConverterTest.cpp "${PROJECT_SOURCE_DIR}/platform/factorion/tests/ConverterHarness.cpp"
  LINKS FactorionTestStream VclTestSupport PkgConfig::FFMPEG)
if(TARGET MediaConverterTest)
  target_include_directories(MediaConverterTest PRIVATE "${PROJECT_SOURCE_DIR}/toolkit/vcl/tests")
endif()
