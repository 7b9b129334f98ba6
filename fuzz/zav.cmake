# zav_storage only for the athlete record the test controller in zav_training refers to.
zav_fuzzer(fuzz_zavdecoder SOURCES fuzz_zavdecoder.cpp LIBS zav_training_formats zav_training zav_storage)
