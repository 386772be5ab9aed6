nand_add_test(stdnand_sm_tests ${CMAKE_CURRENT_LIST_DIR}/StateMachineTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FlippedBitTest.cpp)
