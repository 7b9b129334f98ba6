zav_bench(bench_filetransfer SOURCES bench_filetransfer.cpp LIBS zav_link zav_testsupport Qt6::Test)
