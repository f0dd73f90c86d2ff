# The disc burner over the disc library (Discora's functions through one table) and the DVD
# builder that drives it for the progress window.
target_sources(QuellaryOutput PRIVATE Burner.h Burner.cpp)
target_link_libraries(QuellaryOutput PUBLIC Discora Vcl VclCore QuellaryCore)

# The burner over a fake disc library: the disc check, the questions, the engine fallback, the
# burn thread's messages and freeing the burner while it burns; and over the disc library itself,
# burning onto its pseudo drive.
output_test(BurnerTest
  SOURCES tests/BurnTestSupport.h tests/FakeDiscora.h tests/FakeDiscora.cpp tests/BurnerTest.cpp
  LINKS VclTestSupport)

# The DVD builder: the object factory's DVD helper makes the folder, the burner writes and burns
# it; the builder's events reach the progress window on the main thread.
target_sources(QuellaryOutput PRIVATE DVDBuilder.h DVDBuilder.cpp)
target_link_libraries(QuellaryOutput PUBLIC FactorionLoader QuellaryComHeaders PRIVATE QuellaryCom)

# The builder over a fake DVD helper and the fake disc library: its calls, its failures, the
# burner's events as the builder's, posted from the burn thread, and freeing it while it burns;
# and end to end with dvdauthor and the disc library's pseudo drive.
output_test(DVDBuilderTest
  SOURCES tests/BurnTestSupport.h tests/FakeDiscora.h tests/FakeDiscora.cpp tests/FakeDVDHelper.h
    tests/DVDBuilderTest.cpp
  LINKS VclTestSupport)
