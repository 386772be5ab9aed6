nand_add_test(stdnand_qx_tests ${CMAKE_CURRENT_LIST_DIR}/StreamingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OtpTest.cpp
              ${CMAKE_CURRENT_LIST_DIR}/StreamPathTest.cpp)
