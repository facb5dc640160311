include(GNUInstallDirs)

# Shared build settings for every kerb target.
#
# kerb_flags: warnings, sanitizers and definitions, for every target.
# kerb_options: kerb_flags plus the whole source tree on the include path, for the targets
# at the top that may use anything (app, tests, benchmarks, fuzzers).
# The engine and the logic folders are kerb_library targets instead: each sees only its own
# folder and the folders it declares, so an undeclared #include does not compile.
# Warnings and sanitizers are ours; the GLM definitions change the layout of vectors in our
# headers, so an installed library passes them on to the games that link it.
add_library(kerb_flags INTERFACE)
target_compile_options(kerb_flags INTERFACE $<BUILD_INTERFACE:-Wall -Wextra -Wpedantic>)
if(KERB_WERROR)
  target_compile_options(kerb_flags INTERFACE $<BUILD_INTERFACE:-Werror>)
  # GCC 12 at -O2 and above warns of overlapping copies inside std::string's own
  # concatenation (GCC bug 105329); kept a warning so optimised builds still build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(kerb_flags INTERFACE $<BUILD_INTERFACE:-Wno-error=restrict>)
  endif()
endif()
if(KERB_SANITIZE)
  target_compile_options(kerb_flags INTERFACE $<BUILD_INTERFACE:-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined>)
  target_link_options(kerb_flags INTERFACE $<BUILD_INTERFACE:-fsanitize=address,undefined>)
endif()
target_compile_definitions(kerb_flags INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
target_compile_features(kerb_flags INTERFACE cxx_std_20)
set_target_properties(kerb_flags PROPERTIES EXPORT_NAME flags)

add_library(kerb_options INTERFACE)
target_link_libraries(kerb_options INTERFACE kerb_flags)
target_include_directories(kerb_options INTERFACE ${PROJECT_SOURCE_DIR})

# kerb_library(NAME [PUBLIC deps...] [PRIVATE deps...]): a static library of every .cpp of
# the current folder. PUBLIC: what the folder's headers include; PRIVATE: what only its
# sources include. Includes name the folder ("core/timer.h"), so the library's include
# directory holds one link named after the folder; a folder not linked is not on the path.
# The declared kerb_* dependencies are written to kerb_layers.txt for the include check.
function(kerb_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  set(inc ${PROJECT_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${inc})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${inc}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${inc}>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/kerb>)
  # Installed as kerb::FOLDER, with the folder's headers under include/kerb/FOLDER.
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${folder})
  add_library(kerb::${folder} ALIAS ${name})
  set_property(GLOBAL APPEND PROPERTY KERB_LIBRARIES "${name}:${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC kerb_flags ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  set(layer "${folder}:${name}")
  foreach(kind PUBLIC PRIVATE)
    set(deps "")
    foreach(dep ${ARG_${kind}})
      if(dep MATCHES "^kerb_")
        list(APPEND deps ${dep})
      endif()
    endforeach()
    string(REPLACE ";" "," deps "${deps}")
    string(APPEND layer ":${deps}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KERB_LAYERS "${layer}")
endfunction()

# Writes folder:library:public deps:private deps, one line per kerb_library.
function(kerb_write_layers file)
  get_property(layers GLOBAL PROPERTY KERB_LAYERS)
  string(REPLACE ";" "\n" text "${layers}")
  file(WRITE ${file} "${text}\n")
endfunction()

# Links every game library.
function(kerb_link_game target)
  foreach(lib kerb_frontend kerb_race kerb_garage kerb_missions kerb_hud kerb_world kerb_car kerb_core kerb_engine)
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
  target_link_libraries(${target} PRIVATE fmt::fmt nlohmann_json::nlohmann_json glm::glm kerb_options)
endfunction()
