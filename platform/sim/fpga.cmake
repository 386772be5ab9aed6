target_sources(nandsim PRIVATE ${CMAKE_CURRENT_LIST_DIR}/FpgaEngine.cpp)
