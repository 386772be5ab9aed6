nand_add_bench(nandbus_bench ${CMAKE_CURRENT_LIST_DIR}/NandBusBench.cpp)
