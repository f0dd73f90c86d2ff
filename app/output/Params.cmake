# The encoder parameters and output sizes of the output page: the record per output mode, the
# bit rates, the size estimates, the space check and the size texts.
target_sources(QuellaryOutput PRIVATE OutputParams.h OutputParams.cpp)
target_link_libraries(QuellaryOutput PUBLIC QuellaryCore KQToolkit VclCore FactorionLoader)

output_test(OutputParamsTest SOURCES tests/OutputParamsTest.cpp)
if(TARGET OutputParamsTest)
  target_compile_definitions(OutputParamsTest PRIVATE
    DATA_FOLDER="${PROJECT_SOURCE_DIR}/data")
endif()
