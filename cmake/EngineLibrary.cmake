# Every engine folder is an OBJECT library, so that the class registrations made by static
# initialisers are always linked in: an archive member nobody references would be dropped.

# engine_library(<name> [sources...]): the given sources, or else the .cpp files of the current
# folder; a folder without sources yet makes no target.
function(engine_library name)
  set(sources ${ARGN})
  if(NOT sources)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_link_libraries(${name} PUBLIC engine_options)
  set_property(GLOBAL APPEND PROPERTY ENGINE_LIBRARIES ${name})
endfunction()

# link_engine(<target>): links the objects of every engine library into a program.
function(link_engine target)
  get_property(libraries GLOBAL PROPERTY ENGINE_LIBRARIES)
  target_link_libraries(${target} PRIVATE ${libraries})
endfunction()
