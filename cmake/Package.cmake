# The Debian package (cpack -G DEB, scripts/package.sh): everything `cmake --install` puts under
# /usr and /etc, the run-time packages of scripts/packages.txt as its dependencies, and the
# maintainer scripts that add the service's user.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/packages.txt veltra_package_lines)
set(veltra_runtime OFF)
set(veltra_depends)
foreach(line ${veltra_package_lines})
  string(STRIP "${line}" line)
  if(line MATCHES "^# Run-time")
    set(veltra_runtime ON)
  elseif(veltra_runtime AND line AND NOT line MATCHES "^#")
    list(APPEND veltra_depends ${line})
  endif()
endforeach()
list(JOIN veltra_depends ", " veltra_depends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltra)
set(CPACK_PACKAGE_VENDOR "Veltra")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Veltra payments tabulation: application server, module and host")
set(CPACK_PACKAGE_DESCRIPTION
    "The payments tabulation process module of the Veltra payroll suite (Virevevo de Zevez),\nits host program, its command line and the application server it runs against (HTTP(S), SQLite or\nPostgreSQL), with a hardened systemd service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Veltra <veltra@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${veltra_depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "postgresql, openssl")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/conffiles "/etc/veltra/appserver.conf\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
    ${PROJECT_SOURCE_DIR}/packaging/debian/postrm ${PROJECT_BINARY_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# one component: the tests, benchmarks and fuzzers are never installed
set(CPACK_STRIP_FILES ON)
include(CPack)
