# KQToolkit: the skinned UI toolkit's ground floor over Vcl: drawing and layout helpers, form
# files and the language manager. Headers are included as "kqcontrols/<Name>.h".
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_library(KQToolkit STATIC)
target_include_directories(KQToolkit PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(KQToolkit PUBLIC Vcl KQImaging KQXml KQFoundation)
set_target_properties(KQToolkit PROPERTIES AUTOMOC ON)

# Drawing and layout helpers.
target_sources(KQToolkit PRIVATE KQCommon.h KQCommon.cpp)
quellary_test(KQCommonTest LABEL kqcontrols
  SOURCES tests/KQCommonTest.cpp tests/KQCommonDrawTest.cpp tests/KQCommonWindowTest.cpp
  LINKS KQToolkit VclTestFixtures
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# The video track bar's geometry: pure arithmetic, a library of its own that needs no window.
add_library(KQTrackBarGeometry STATIC TrackBarGeometry.h TrackBarGeometry.cpp)
target_include_directories(KQTrackBarGeometry PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(KQToolkit PUBLIC KQTrackBarGeometry)
quellary_test(TrackBarGeometryTest LABEL kqcontrols
  SOURCES tests/TrackBarGeometryTest.cpp
  LINKS KQTrackBarGeometry)

# Form files: the reader.
target_sources(KQToolkit PRIVATE XMLReader.cpp)
quellary_test(XMLReaderTest LABEL kqcontrols
  SOURCES tests/XMLReaderTest.cpp tests/XFormFixtures.cpp
  LINKS KQToolkit VclTestSupport
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
if(TARGET XMLReaderTest)
  set_target_properties(XMLReaderTest PROPERTIES AUTOMOC ON)
  quellary_embed_xforms(XMLReaderTest tests/fixtures/reader)
endif()
quellary_fuzzer(XMLReaderFuzzer SOURCES fuzz/XMLReaderFuzzer.cpp tests/XFormFixtures.cpp
  LINKS KQToolkit SEEDS tests/fixtures/reader)
if(TARGET XMLReaderFuzzer)
  set_target_properties(XMLReaderFuzzer PROPERTIES AUTOMOC ON)
endif()

# The language manager and the form-file converter.
target_sources(KQToolkit PRIVATE
  LanguageItem.cpp LanguageList.cpp LanguageMgr.cpp XFormToXML.cpp)
quellary_test(LanguageTest LABEL kqcontrols
  SOURCES tests/LanguageTestForms.h tests/LanguageTest.cpp tests/LanguageSwitchesTest.cpp
    tests/XFormToXMLTest.cpp
  LINKS KQToolkit VclTestSupport
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
if(TARGET LanguageTest)
  set_target_properties(LanguageTest PROPERTIES AUTOMOC ON)
  quellary_embed_xforms(LanguageTest tests/fixtures/xforms)
endif()

# Scroll bar geometry: pure functions the skinned scroll bars paint and hit-test by.
add_library(KQScrollGeometry STATIC ScrollGeometry.h ScrollGeometry.cpp)
target_include_directories(KQScrollGeometry PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(KQToolkit PUBLIC KQScrollGeometry)
quellary_test(ScrollGeometryTest LABEL kqcontrols
  SOURCES tests/ScrollGeometryTest.cpp
  LINKS KQScrollGeometry)
