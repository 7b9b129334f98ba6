zav_bench(bench_workouts SOURCES bench_workouts.cpp benchworkout.h
  LIBS zav_screens_library zav_testsupport Qt6::Test Qt6::Sql)
