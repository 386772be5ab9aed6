nand_add_bench(job_bench ${CMAKE_CURRENT_LIST_DIR}/JobBench.cpp)
target_link_libraries(job_bench PRIVATE nandjoblib)
