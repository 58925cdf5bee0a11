# vq_library(NAME TARGET DEPS...): one static library from every source in the
# calling folder's subfolders (one subfolder per subsystem). Headers install
# under include/vq/<folder>/<subsystem>/, the same relative layout as the tree,
# so installed code includes "base/wire/xdr_prim.h" as the tree does.
# Does nothing while the folder has no sources yet.
function(vq_library target)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$")
  if(NOT srcs)
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/vq>)
  target_compile_definitions(${target} PRIVATE VQ_RELEASE_VERSION="${PROJECT_VERSION}")
  if(ARGN)
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
  install(TARGETS ${target} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vq/${folder}
          FILES_MATCHING PATTERN "*.h")
endfunction()
