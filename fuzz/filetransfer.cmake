zav_fuzzer(fuzz_filetransfer SOURCES fuzz_filetransfer.cpp LIBS zav_link)
