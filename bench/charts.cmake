zav_bench(bench_charts SOURCES bench_charts.cpp LIBS zav_charts)
