zav_bench(bench_testpage SOURCES bench_testpage.cpp ${PROJECT_SOURCE_DIR}/resources.qrc
  LIBS zav_screens_device zav_storage zav_training zav_link zav_testsupport)
