nand_add_test(stdnand_data_tests ${CMAKE_CURRENT_LIST_DIR}/DataPathTest.cpp)
