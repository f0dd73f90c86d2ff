# The profile catalogues: profiles and categories read from the catalogue files beside the
# program, with the current language's texts laid over them.
target_sources(QuellaryOutput PRIVATE ProfileCatalogue.h ProfileCatalogue.cpp)
target_link_libraries(QuellaryOutput
  PUBLIC KQToolkit KQXml KQFoundation VclGraphics VclCore QuellaryCore)

output_test(ProfileCatalogueTest
  SOURCES tests/ProfileCatalogueTest.cpp tests/ShippedCataloguesTest.cpp
    tests/ShippedTextsTest.cpp
  LINKS VclTestSupport)
# The shipped catalogues, language files, notes and the library's sources (for the language keys
# it looks up) are read where they are kept.
if(TARGET ProfileCatalogueTest)
  target_compile_definitions(ProfileCatalogueTest PRIVATE
    SOURCE_FOLDER="${PROJECT_SOURCE_DIR}")
endif()
