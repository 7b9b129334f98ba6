zav_bench(bench_settings SOURCES bench_settings.cpp LIBS zav_storage zav_testsupport Qt6::Sql)
