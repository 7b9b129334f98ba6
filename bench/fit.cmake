zav_bench(bench_fit SOURCES bench_fit.cpp LIBS zav_training_formats)
# Where to find the FIT SDK script and the test-only node modules.
target_compile_definitions(bench_fit PRIVATE ZAV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
