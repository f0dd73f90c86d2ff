# The media editor: the dialog that trims, rotates, flips, crops and applies effects to the
# storyboard's photos and videos.
target_sources(QuellaryMake PRIVATE make/EditMedia.h EditMedia.cpp make/BusyCursor.h)

# The editor over the page's storyboard, with generated photos and a tiny generated video.
make_page_test(EditMediaTest SOURCES tests/EditMediaTest.cpp LINKS AvkitTestMedia)
