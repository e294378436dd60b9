# Installs the built tree into a scratch prefix, then configures, builds and runs a
# consumer program that finds the package with find_package(VelorinCore CONFIG),
# configured as the README tells a host: the package's prefix and the dependencies'
# prefixes in CMAKE_PREFIX_PATH and, for a cross build, the toolchain file that the
# package installs. The prefix gains one header folder, include/velorin, and the
# consumer finds the package without the library's private dependencies (RapidJSON).
# Arguments: -DBUILD_DIR=<the project's build folder> -DSOURCE_DIR=<consumer sources>
#            -DWORK_DIR=<scratch folder>; for a cross build also -DTOOLCHAIN_FILE=<file>,
#            -DDEPENDENCY_PREFIXES=<the project's CMAKE_PREFIX_PATH>, -DEMULATOR=<runner> and
#            -DEXECUTABLE_SUFFIX=<the target's suffix, ".exe">
file(REMOVE_RECURSE ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/ConsumerRun.cmake)

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
file(GLOB header_folders RELATIVE ${WORK_DIR}/prefix/include ${WORK_DIR}/prefix/include/*)
if(NOT header_folders STREQUAL "velorin")
  message(FATAL_ERROR "The prefix's include folder holds '${header_folders}', not velorin alone")
endif()
if(TOOLCHAIN_FILE)
  get_filename_component(toolchain_name ${TOOLCHAIN_FILE} NAME)
  set(TOOLCHAIN_FILE ${WORK_DIR}/prefix/lib/cmake/VelorinCore/${toolchain_name})
  if(NOT EXISTS ${TOOLCHAIN_FILE})
    message(FATAL_ERROR "The package does not install the toolchain file it was built with, ${toolchain_name}")
  endif()
endif()
configure_consumer(${SOURCE_DIR} ${WORK_DIR}/build -DCMAKE_DISABLE_FIND_PACKAGE_RapidJSON=ON
  PREFIXES ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${EMULATOR} ${WORK_DIR}/build/consumer${EXECUTABLE_SUFFIX})
message(STATUS "The installed package was found, linked and run")
