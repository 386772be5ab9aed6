# zlib's crc32 is the yardstick for CRC-32; only the benchmark links it.
find_package(ZLIB REQUIRED)
nand_add_bench(ecc_bench ${CMAKE_CURRENT_SOURCE_DIR}/EccBench.cpp)
target_link_libraries(ecc_bench PRIVATE ZLIB::ZLIB)
