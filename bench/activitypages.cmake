zav_bench(bench_activitypages SOURCES bench_activitypages.cpp benchride.h
  LIBS zav_screens_library zav_testsupport)
