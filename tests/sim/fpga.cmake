nand_add_test(fpga_sim_tests ${CMAKE_CURRENT_LIST_DIR}/FpgaBoardTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GangJobTest.cpp)
