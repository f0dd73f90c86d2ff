# KQXml: the main program's XML document model (character classes, text stream, nodes, the
# document with its parser and writer, the path selector). A static library over VclCore and
# KQFoundation; the code-page conversions are those of the libraries' XML layer.
find_package(Qt6 REQUIRED COMPONENTS Core)

add_library(KQXml STATIC
  KQXmlChars.cpp KQXmlDocument.cpp KQXmlException.cpp KQXmlGpTextStream.cpp KQXmlLists.cpp
  KQXmlNode.cpp KQXmlParsedTree.cpp KQXmlPath.cpp KQXmlReader.cpp KQXmlText.cpp KQXmlTextStream.cpp KQXmlWriter.cpp)
target_include_directories(KQXml PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(KQXml PUBLIC KQFoundation VclCore Qt6::Core QuellaryCom PRIVATE QuellaryXml Win)

quellary_test(KQXmlTest LABEL kqcontrols
  SOURCES
    tests/KQXmlCharsTest.cpp tests/KQXmlDocumentTest.cpp tests/KQXmlNodeTest.cpp tests/KQXmlPathTest.cpp
    tests/KQXmlTextStreamTest.cpp
  LINKS KQXml)

quellary_fuzzer(KQXmlLoadFuzzer SOURCES fuzz/KQXmlLoadFuzzer.cpp LINKS KQXml)
quellary_fuzzer(KQXmlSelectFuzzer SOURCES fuzz/KQXmlSelectFuzzer.cpp LINKS KQXml)
