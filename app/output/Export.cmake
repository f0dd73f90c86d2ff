# The export job: one output of a project from the converter to the finished file, upload or
# disc, run alike by the output page's progress window and the render tool.
target_sources(QuellaryOutput PRIVATE ExportJob.h ExportJob.cpp)
target_link_libraries(QuellaryOutput PUBLIC QuellaryUpload Win)

# The job over the converter, DVD helper and disc library fakes: the order of its steps and end, a
# listener stopping it, a failed conversion, and the burner's questions.
output_test(ExportJobTest
  SOURCES tests/ExportJobTest.cpp tests/FakeConverter.h tests/FakeConverter.cpp
    tests/FakeDiscora.h tests/FakeDiscora.cpp tests/FakeDVDHelper.h
  LINKS FactorionTestStream VclTestSupport)
if(TARGET ExportJobTest)
  target_include_directories(ExportJobTest PRIVATE "${PROJECT_SOURCE_DIR}/platform/vcl/tests")
endif()
