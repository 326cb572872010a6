# The layers of the source tree, bottom first. A file may include its own folder and the folders
# of the layers below; the folders of one layer may include each other.
set(ENGINE_LAYERS
    "core/base" "core/res" "core/entity" "platform" "sound" "physics" "render" "scene" "app"
    "car traffic game ui" "formats" "tools" "main")

# check_layers(<source root>): stops with every include of a folder above the including file's
# own, each named with its file.
function(check_layers root)
  set(rank 0)
  foreach(layer IN LISTS ENGINE_LAYERS)
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder IN LISTS folders)
      set(rank_of_${folder} ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()

  set(violations "")
  foreach(layer IN LISTS ENGINE_LAYERS)
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder IN LISTS folders)
      file(GLOB_RECURSE files LIST_DIRECTORIES false
           "${root}/${folder}/*.h" "${root}/${folder}/*.cpp")
      foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
          string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
          # core/ is split into its folders; every other layer folder is a top-level one.
          string(REGEX MATCH "^(core/[^/]+|[^/]+)/" prefix "${included}")
          string(REGEX REPLACE "/$" "" included_folder "${prefix}")
          if(DEFINED rank_of_${included_folder} AND
             rank_of_${included_folder} GREATER rank_of_${folder})
            file(RELATIVE_PATH name "${root}" "${file}")
            string(APPEND violations "\n  ${name} includes ${included}")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
  if(violations)
    list(JOIN ENGINE_LAYERS ", " layers)
    message(FATAL_ERROR "Files include folders above their own:${violations}\n"
                        "Layers, bottom first: ${layers}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  check_layers("${SOURCE_DIR}")
endif()
