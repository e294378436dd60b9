# Settings shared by every target the project builds.

# Boost's failed assertions are logged by the library instead of ending the program.
add_compile_definitions(BOOST_ENABLE_ASSERT_HANDLER)

if(VELORIN_SANITIZERS)
  add_compile_options(-fsanitize=${VELORIN_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELORIN_SANITIZERS})
endif()

# Error locations name source files relative to the root of the source tree.
function(velorin_apply_project_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra
    -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
endfunction()

# velorin_add_layer(<target> <export name> NUMBER <n> TITLE <text> [STANDS_ON <layers...>])
# A layer of the library: a static library exported as velorin::<export name>, whose
# link dependencies are the layers its code may call, and nothing else of the library.
# NUMBER is its place in the order of building (0 for the platform layer, else the
# subsystem's number); the layering check names a layer by it and its TITLE.
function(velorin_add_layer target export_name)
  cmake_parse_arguments(LAYER "" "NUMBER;TITLE" "STANDS_ON" ${ARGN})
  add_library(${target} STATIC)
  add_library(velorin::${export_name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${export_name}
    VELORIN_LAYER_NUMBER ${LAYER_NUMBER}
    VELORIN_LAYER_TITLE "${LAYER_TITLE}")
  target_link_libraries(${target} PUBLIC ${LAYER_STANDS_ON})
  velorin_apply_project_options(${target})
  set_property(GLOBAL APPEND PROPERTY VELORIN_LAYERS ${target})
endfunction()

# velorin_layer_sources(<target> [SOURCES <files...>] [PUBLIC_HEADERS <files...>])
# Files of the calling folder that belong to the layer: its sources and private
# headers, and its public headers, which lie under the folder's include/ and are all
# that is installed of it.
function(velorin_layer_sources target)
  cmake_parse_arguments(LAYER "" "" "SOURCES;PUBLIC_HEADERS" ${ARGN})
  target_sources(${target} PRIVATE ${LAYER_SOURCES})
  if(LAYER_PUBLIC_HEADERS)
    target_sources(${target} PUBLIC
      FILE_SET HEADERS BASE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/include FILES ${LAYER_PUBLIC_HEADERS})
  endif()
endfunction()

# velorin_layer_files_not_built(<target> [SOURCES <files...>] [PUBLIC_HEADERS <files...>])
# Files of the calling folder that belong to the layer but that this platform neither
# builds nor installs (the stand-ins, on Windows). The layering check still reads them,
# so that every build checks the whole tree.
function(velorin_layer_files_not_built target)
  cmake_parse_arguments(LAYER "" "" "SOURCES;PUBLIC_HEADERS" ${ARGN})
  foreach(kind IN ITEMS SOURCES PUBLIC_HEADERS)
    set(paths "")
    foreach(path IN LISTS LAYER_${kind})
      get_filename_component(path ${path} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND paths ${path})
    endforeach()
    set_property(TARGET ${target} APPEND PROPERTY VELORIN_UNBUILT_${kind} ${paths})
  endforeach()
endfunction()

# velorin_install_layers(): installs every layer once all its files are known. Their
# public headers go under include/velorin, so that a system prefix gains one folder
# only; users still include them as <core/...>, <shared_core/...> and <platform/...>.
function(velorin_install_layers)
  get_property(layers GLOBAL PROPERTY VELORIN_LAYERS)
  install(TARGETS ${layers} EXPORT VelorinCoreTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velorin)
endfunction()

# velorin_add_library_of_layers(<target> <export name> <layers...>)
# A library that a host links: the layers named, exported as velorin::<export name>.
function(velorin_add_library_of_layers target export_name)
  add_library(${target} INTERFACE)
  add_library(velorin::${export_name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name})
  target_link_libraries(${target} INTERFACE ${ARGN})
  install(TARGETS ${target} EXPORT VelorinCoreTargets)
endfunction()

# velorin_write_layers(<file>)
# Writes what the layering check (scripts/check-layering.sh) takes from the build, one
# tab-separated record a line, paths relative to the source tree:
#   layer    <target> <number> <title>
#   link     <target> <layer it links directly>
#   include  <folder that angle includes are searched in>
#   file     <target> public|private <path>
function(velorin_write_layers file)
  get_property(layers GLOBAL PROPERTY VELORIN_LAYERS)
  set(records "")
  foreach(layer IN LISTS layers)
    get_target_property(number ${layer} VELORIN_LAYER_NUMBER)
    get_target_property(title ${layer} VELORIN_LAYER_TITLE)
    string(APPEND records "layer\t${layer}\t${number}\t${title}\n")

    get_target_property(links ${layer} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(TARGET ${link})
        get_target_property(aliased ${link} ALIASED_TARGET)
        if(aliased)
          set(link ${aliased})
        endif()
        if(link IN_LIST layers)
          string(APPEND records "link\t${layer}\t${link}\n")
        endif()
      endif()
    endforeach()

    get_target_property(folders ${layer} HEADER_DIRS)
    list(REMOVE_DUPLICATES folders)
    foreach(folder IN LISTS folders)
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
      string(APPEND records "include\t${folder}\n")
    endforeach()

    get_target_property(headers ${layer} HEADER_SET)
    get_target_property(sources ${layer} SOURCES)
    get_target_property(unbuilt_headers ${layer} VELORIN_UNBUILT_PUBLIC_HEADERS)
    get_target_property(unbuilt_sources ${layer} VELORIN_UNBUILT_SOURCES)
    list(APPEND headers ${unbuilt_headers})
    list(APPEND sources ${unbuilt_sources})
    get_target_property(layer_folder ${layer} SOURCE_DIR)
    foreach(kind IN ITEMS public private)
      set(paths ${headers})
      if(kind STREQUAL "private")
        set(paths ${sources})
      endif()
      foreach(path IN LISTS paths)
        if(path)
          get_filename_component(path ${path} ABSOLUTE BASE_DIR ${layer_folder})
          file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${path})
          string(APPEND records "file\t${layer}\t${kind}\t${path}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${records}" @ONLY)
endfunction()
