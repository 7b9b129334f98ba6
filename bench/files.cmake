zav_bench(bench_files SOURCES bench_files.cpp benchworkout.h LIBS zav_training_formats zav_training)
