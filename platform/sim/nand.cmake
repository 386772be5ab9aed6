target_sources(nandsim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NandDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NandDie.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NandPackage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageStore.cpp)
