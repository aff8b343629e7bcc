# zentro_layer(NAME FOLDER SOURCES files... [DEPS targets...] [PRIVATE_DEPS targets...])
#
# A static library of the SOURCES listed, relative to FOLDER; a source file of FOLDER left
# off the list fails the configuration, so none is silently left out. Its headers are reached as "FOLDER/..." through an
# include root that holds FOLDER alone, so a layer that includes a folder it does not declare
# fails to compile. The system's own include path cannot be narrowed that way, so a layer
# without PRIVATE_DEPS that includes ICU, curl, asio or RapidJSON fails its build check.
function(zentro_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;DEPS;PRIVATE_DEPS")
  list(TRANSFORM arg_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/${folder}/ OUTPUT_VARIABLE sources)
  file(GLOB_RECURSE unlisted CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  list(REMOVE_ITEM unlisted ${sources})
  if(unlisted)
    message(FATAL_ERROR "${name} does not list these sources of ${folder}/: ${unlisted}")
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  add_library(${name} STATIC ${sources})

  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
  target_compile_definitions(${name} PRIVATE ZENTRO_BUILDING_LIBRARY)
  target_link_libraries(${name} PUBLIC ${arg_DEPS} PRIVATE ${arg_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  if(NOT arg_PRIVATE_DEPS)
    set(stamp ${CMAKE_BINARY_DIR}/layers/${name}.checked)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_layer.cmake
      DEPENDS ${sources} ${headers} ${PROJECT_SOURCE_DIR}/cmake/check_layer.cmake
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      COMMENT "Checking that ${folder}/ reaches the system only through the platform layer")
    add_custom_target(${name}_check DEPENDS ${stamp})
    add_dependencies(${name} ${name}_check)
  endif()
endfunction()
