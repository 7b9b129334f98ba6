zav_bench(bench_link SOURCES bench_link.cpp LIBS zav_link zav_testsupport)
