zav_bench(bench_tables SOURCES bench_tables.cpp benchlibrary.h
  LIBS zav_storage zav_testsupport Qt6::Sql)
