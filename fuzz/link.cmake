zav_fuzzer(fuzz_framedecoder SOURCES fuzz_framedecoder.cpp LIBS zav_link)
