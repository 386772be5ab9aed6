nand_add_test(nand_sim_tests ${CMAKE_CURRENT_LIST_DIR}/NandPackageTest.cpp)
