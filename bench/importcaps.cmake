zav_bench(bench_importcaps SOURCES bench_importcaps.cpp benchride.h benchworkout.h
  LIBS zav_training_formats zav_training)
