# The disc burner over the disc library (Discora's functions through one table) and the DVD
# builder that drives it for the progress window.
target_sources(QuellaryOutput PRIVATE Burner.h Burner.cpp)
target_link_libraries(QuellaryOutput PUBLIC Discora Vcl VclCore QuellaryCore)

# The burner over a fake disc library: the disc check, the questions, the engine fallback, the
# burn thread's messages and freeing the burner while it burns.
output_test(BurnerTest
  SOURCES tests/FakeDiscora.h tests/FakeDiscora.cpp tests/BurnerTest.cpp
  LINKS VclTestSupport)
