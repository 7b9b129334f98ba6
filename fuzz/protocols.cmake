zav_fuzzer(fuzz_protocols SOURCES fuzz_protocols.cpp LIBS zav_link)
