# What `cmake --install` puts where: the programs in bin/, the module and the suite's libraries in
# lib/veltra/ (the programs find them there, relative to their own file: platform/install_dirs.h),
# data in share/veltra/, the service, its configuration, the desktop entry and the man pages where
# Debian keeps them. With the prefix /usr the configuration goes to /etc/veltra.
include(GNUInstallDirs)
set(VELTRA_INSTALL_LIB lib/veltra)
set(VELTRA_INSTALL_DATA share/veltra)

foreach(program veltra-appserver vnmvadar veltra-host)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()
foreach(library VNmVadar VOpError VOpNota VOpGnFunci)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION ${VELTRA_INSTALL_LIB})
  endif()
endforeach()
if(TARGET VNmVadar)
  install(FILES ${VELTRA_MODULES_DIR}/VNmVadar.modulo DESTINATION ${VELTRA_INSTALL_LIB})
endif()
# the programs carry the schema inside; the files are for the administrator to read
file(GLOB veltra_schema_files ${PROJECT_SOURCE_DIR}/server/schema/*.sql)
install(FILES ${veltra_schema_files} DESTINATION ${VELTRA_INSTALL_DATA}/schema)
file(GLOB veltra_schema_steps ${PROJECT_SOURCE_DIR}/server/schema/steps/*.sql)
install(FILES ${veltra_schema_steps} DESTINATION ${VELTRA_INSTALL_DATA}/schema/steps)
# The prefix is known only when installing (cpack installs with its own): a prefix that ends in
# usr keeps its configuration in the etc beside it (/usr: /etc), as the programs look for it.
install(CODE "
  get_filename_component(veltra_prefix_name \"\${CMAKE_INSTALL_PREFIX}\" NAME)
  if(veltra_prefix_name STREQUAL \"usr\")
    get_filename_component(veltra_etc \"\${CMAKE_INSTALL_PREFIX}/../etc/veltra\" ABSOLUTE)
  else()
    set(veltra_etc \"\${CMAKE_INSTALL_PREFIX}/etc/veltra\")
  endif()
  # file(INSTALL) adds DESTDIR; cpack gives a prefix that holds it already
  string(LENGTH \"\$ENV{DESTDIR}\" veltra_destdir_length)
  if(veltra_destdir_length GREATER 0)
    string(FIND \"\${veltra_etc}\" \"\$ENV{DESTDIR}\" veltra_at)
    if(veltra_at EQUAL 0)
      string(SUBSTRING \"\${veltra_etc}\" \${veltra_destdir_length} -1 veltra_etc)
    endif()
  endif()
  file(INSTALL DESTINATION \"\${veltra_etc}\" TYPE FILE
       FILES \"${PROJECT_SOURCE_DIR}/packaging/appserver.conf\")
")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/veltra-appserver.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/veltra-host.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/veltra-host.svg DESTINATION share/icons/hicolor/scalable/apps)

# Man pages from the programs' --help, when help2man is here.
find_program(VELTRA_HELP2MAN help2man)
if(VELTRA_HELP2MAN)
  set(pages)
  foreach(entry "veltra-appserver|servidor de aplicaciones de Veltra"
                "vnmvadar|tabulación de pagos de Veltra por línea de órdenes"
                "veltra-host|programa anfitrión de los procesos de Veltra")
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 program)
    list(GET parts 1 summary)
    if(TARGET ${program})
      set(page ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
      add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/manpage.sh $<TARGET_FILE:${program}> "${summary}"
                ${PROJECT_VERSION} ${page}
        DEPENDS ${program} ${PROJECT_SOURCE_DIR}/scripts/manpage.sh
        COMMENT "Man page of ${program}" VERBATIM)
      list(APPEND pages ${page})
    endif()
  endforeach()
  add_custom_target(veltra_manpages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "Sin help2man: las páginas de manual no se construyen")
endif()
