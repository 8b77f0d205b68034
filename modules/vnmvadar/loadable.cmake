# The loadable module libVNmVadar.so: the entry points and the module's objects over veltra_core
# and veltra_widgets. Everything but the entry points is hidden: compiled with hidden visibility,
# and the version script exports the entry points' names alone (the static libraries inside would
# otherwise export their C++ symbols).
add_library(veltra_module OBJECT
  widgets/vnmvadar_module.cpp widgets/vnmvadar_module.h widgets/module_exports.cpp widgets/frm_main.h)
target_link_libraries(veltra_module PUBLIC veltra_vnmvadar_widgets)
target_include_directories(veltra_module PUBLIC ${PROJECT_SOURCE_DIR}/include)
set_target_properties(veltra_module PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
veltra_pch(veltra_module)

set(VELTRA_MODULES_DIR ${PROJECT_BINARY_DIR}/modules CACHE INTERNAL "where the host finds its modules")
set(VELTRA_MODULE_EXPORTS ${CMAKE_CURRENT_SOURCE_DIR}/widgets/module_exports.map CACHE INTERNAL "")

# veltra_loadable_module(NAME OUTPUT_NAME DIR SOURCES...): the module's objects with the main form
# of SOURCES, as lib<OUTPUT_NAME>.so in DIR.
function(veltra_loadable_module name output dir)
  add_library(${name} SHARED ${ARGN})
  target_link_libraries(${name} PRIVATE veltra_module)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${output} LIBRARY_OUTPUT_DIRECTORY ${dir}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON LINK_DEPENDS ${VELTRA_MODULE_EXPORTS})
  target_link_options(${name} PRIVATE -Wl,--version-script=${VELTRA_MODULE_EXPORTS} -Wl,--no-undefined)
endfunction()

veltra_loadable_module(VNmVadar VNmVadar ${VELTRA_MODULES_DIR} widgets/frm_main.cpp)
# What the host's "Procesos" menu shows for the library beside it.
file(WRITE ${VELTRA_MODULES_DIR}/VNmVadar.modulo
  "[Modulo]\nNombre=Virevevo de Zevez\nPrograma=VNmVadar\nBiblioteca=libVNmVadar.so\n")
