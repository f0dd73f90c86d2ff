# The profile catalogues: profiles and categories read from the catalogue files beside the
# program, with the current language's texts laid over them.
target_sources(QuellaryOutput PRIVATE ProfileCatalogue.h ProfileCatalogue.cpp)
target_link_libraries(QuellaryOutput
  PUBLIC KQToolkit KQXml KQFoundation VclGraphics VclCore QuellaryCore)
