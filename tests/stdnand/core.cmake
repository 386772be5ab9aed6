nand_add_test(stdnand_core_tests
  ${CMAKE_CURRENT_LIST_DIR}/CoreUnitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CorePowerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanTest.cpp)
