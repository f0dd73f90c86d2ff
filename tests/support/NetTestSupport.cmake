# QuellaryNetTestSupport: network servers on the loopback interface, the run-time test
# certificate authority, the proxies and the fake video site; QuellaryThemeSiteSupport: the fake
# theme site, which also makes zip packages and JPEG thumbnails. Shared by the network tests, the
# jqnet tool's self-test and the network benchmark, so each of those includes this file (the
# first one defines it).
if(NOT TARGET QuellaryNetTestSupport)
  find_package(OpenSSL 3 REQUIRED)
  find_package(Threads REQUIRED)
  set(_support "${CMAKE_CURRENT_LIST_DIR}")
  add_library(QuellaryNetTestSupport STATIC
    ${_support}/src/LoopbackServer.cpp ${_support}/src/TestCertificates.cpp
    ${_support}/src/TestProxies.cpp ${_support}/src/SiteHttp.cpp ${_support}/src/FakeVideoSite.cpp)
  target_include_directories(QuellaryNetTestSupport PUBLIC ${_support}/include)
  target_link_libraries(QuellaryNetTestSupport PUBLIC OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
endif()
if(NOT TARGET QuellaryThemeSiteSupport)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(THEME_SITE_LIBS REQUIRED IMPORTED_TARGET GLOBAL libzip libturbojpeg)
  add_library(QuellaryThemeSiteSupport STATIC ${CMAKE_CURRENT_LIST_DIR}/src/FakeThemeSite.cpp)
  target_link_libraries(QuellaryThemeSiteSupport
    PUBLIC QuellaryNetTestSupport PRIVATE PkgConfig::THEME_SITE_LIBS)
endif()
