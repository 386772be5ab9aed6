nand_add_bench(ecc_bench ${CMAKE_CURRENT_SOURCE_DIR}/EccBench.cpp)
