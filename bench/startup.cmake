zav_bench(bench_startup SOURCES bench_startup.cpp benchlibrary.h
  LIBS zav_app zav_testsupport Qt6::Test Qt6::Sql)
