# The category feed: downloaded through the download service, the categories a user may choose
# kept, their terms and labels answered.
target_sources(QuellaryUpload PRIVATE YouTubeCategories.h YouTubeCategories.cpp)
target_link_libraries(QuellaryUpload PUBLIC JQNet Vcl VclCore QuellaryXml)

# Feed parsing tables and downloads from a loopback server.
upload_test(YouTubeCategoriesTest
  SOURCES tests/YouTubeCategoriesTest.cpp
  LINKS QuellaryNetTestSupport VclTestSupport)
