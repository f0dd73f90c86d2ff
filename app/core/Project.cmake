# Sources and tests of this area are added below.
target_sources(QuellaryCore PRIVATE
  Interfaced.h
  KQClip.cpp KQClip.h
  KQProj.cpp KQProj.h
  KQResource.cpp KQResource.h
  MoxEvent.cpp MoxEvent.h
  MoxResourceLib.cpp MoxResourceLib.h
  ProjectMgr.cpp ProjectMgr.h
  WideText.h)
