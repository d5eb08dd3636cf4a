# Installation rules and the Debian package.
#
# `cmake --install` lays out the console's installation directory (its App Path): bin/ (the
# programs and the session log library), help/, share/ (the files a new installation starts
# with) and the folders an operator edits or the console writes: etc/, log/, template/.
#
# The layout follows the prefix:
#  - prefix /usr (the package, `./run package`): the installation directory is
#    /usr/lib/larkspur; its etc/ is a link to /etc/larkspur and its log/ and template/ are links
#    into /var/lib/larkspur, which the package's scripts create (packaging/debian/postinst).
#    /etc/xdg/Corvane/ids v2.conf names the installation directory, so the console finds it
#    without --app-path. The message service's unit, its settings, a desktop entry and an
#    icon come along.
#  - any other prefix: the prefix is the installation directory and holds real folders; files
#    already there are kept, so a re-install never undoes an operator's edits. The console is
#    then started with --app-path PREFIX (or LARKSPUR_APP_PATH).
if(LARKSPUR_FUZZ)
  return()
endif()

include(GNUInstallDirs)

# Every program an installation holds, by target name. Names that are not targets of this build
# are skipped, so a program added later is one more word here.
set(LARKSPUR_INSTALL_PROGRAMS
    larkspur-console toi-service acctmgr rulepull logscribe
    cfgdesk sv nbrlook netecho rulefeed Tallyglass)

set(LARKSPUR_PACKAGE larkspur-console)
set(LARKSPUR_SERVICE_NAME larkspur-toi-service)

if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(LARKSPUR_SITE_LAYOUT ON)
  set(_app lib/larkspur/) # relative to the prefix
  set(LARKSPUR_APP_DIR /usr/lib/larkspur)
  set(LARKSPUR_CONFIG_DIR /etc/larkspur)
  set(LARKSPUR_STATE_DIR /var/lib/larkspur)
  set(LARKSPUR_DOC_DIR /usr/share/doc/${LARKSPUR_PACKAGE})
else()
  set(LARKSPUR_SITE_LAYOUT OFF)
  set(_app "")
endif()

# The site layout writes to fixed system folders: a tree configured for it is not installed
# anywhere else by accident.
if(LARKSPUR_SITE_LAYOUT)
  install(CODE [[
    if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
      message(FATAL_ERROR "This build is configured for the package layout (prefix /usr); "
                          "configure it with -DCMAKE_INSTALL_PREFIX=DIR to install into DIR.")
    endif()
  ]])
endif()

# Programs and the session log library, all in bin/.
set(_programs)
foreach(_name IN LISTS LARKSPUR_INSTALL_PROGRAMS)
  if(TARGET ${_name})
    list(APPEND _programs ${_name})
  endif()
endforeach()
install(TARGETS ${_programs} RUNTIME DESTINATION ${_app}bin LIBRARY DESTINATION ${_app}bin)
# Builds exactly what the install rules take (`./run package` builds this, not everything).
add_custom_target(installed_programs)
add_dependencies(installed_programs ${_programs})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/help/ DESTINATION ${_app}help)
# The files a new installation starts with: configuration and the rule library.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/etc ${PROJECT_SOURCE_DIR}/share/template
        DESTINATION ${_app}share PATTERN README.md EXCLUDE)

if(NOT LARKSPUR_SITE_LAYOUT)
  # Real folders in the installation directory, owner-only (the accounts file and keys go to
  # etc/), started from share/ where a file is not there yet.
  install(CODE [[
    set(_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    foreach(_sub etc log template)
      file(MAKE_DIRECTORY "${_dir}/${_sub}")
      file(CHMOD "${_dir}/${_sub}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    endforeach()
    foreach(_sub etc template)
      file(GLOB _files "${_dir}/share/${_sub}/*")
      foreach(_file IN LISTS _files)
        get_filename_component(_name "${_file}" NAME)
        if(NOT EXISTS "${_dir}/${_sub}/${_name}")
          message(STATUS "Installing: ${_dir}/${_sub}/${_name}")
          file(COPY "${_file}" DESTINATION "${_dir}/${_sub}"
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
        endif()
      endforeach()
    endforeach()
  ]])
  return()
endif()

# --- The site layout: the package. ---

set(_gen ${CMAKE_BINARY_DIR}/packaging)
foreach(_file larkspur-toi-service.service larkspur-console.desktop ids-v2.conf)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${_file}.in ${_gen}/${_file} @ONLY)
endforeach()

# Files under /etc are the package's conffiles: an operator's edits survive upgrades.
set(_conffiles
    ${LARKSPUR_CONFIG_DIR}/class.conf
    ${LARKSPUR_CONFIG_DIR}/db.conf
    "/etc/xdg/Corvane/ids v2.conf"
    /etc/default/${LARKSPUR_SERVICE_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/share/etc/class.conf ${PROJECT_SOURCE_DIR}/share/etc/db.conf
        DESTINATION ${LARKSPUR_CONFIG_DIR})
install(FILES ${_gen}/ids-v2.conf DESTINATION /etc/xdg/Corvane RENAME "ids v2.conf")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/larkspur-toi-service.default
        DESTINATION /etc/default RENAME ${LARKSPUR_SERVICE_NAME})

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_get_variable(_unit_dir systemd systemdsystemunitdir)
endif()
if(NOT _unit_dir)
  set(_unit_dir /lib/systemd/system)
endif()
install(FILES ${_gen}/larkspur-toi-service.service DESTINATION ${_unit_dir}
        RENAME ${LARKSPUR_SERVICE_NAME}.service)
install(FILES ${_gen}/larkspur-console.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/larkspur-console.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${LARKSPUR_DOC_DIR})

# The installation directory's etc/, log/ and template/ lead to the system's places for them;
# the links are relative, so an installation under another root (dpkg --root) stays whole.
set(_links
    "${LARKSPUR_APP_DIR}/etc=${LARKSPUR_CONFIG_DIR}"
    "${LARKSPUR_APP_DIR}/log=${LARKSPUR_STATE_DIR}/log"
    "${LARKSPUR_APP_DIR}/template=${LARKSPUR_STATE_DIR}/template"
    "/usr/bin/larkspur-console=${LARKSPUR_APP_DIR}/bin/larkspur-console")
foreach(_link IN LISTS _links)
  string(REPLACE "=" ";" _pair "${_link}")
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  get_filename_component(_from_dir "${_from}" DIRECTORY)
  file(RELATIVE_PATH _target "${_from_dir}" "${_to}")
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${_from_dir}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}${_from} -> ${_target}\")
    file(CREATE_LINK \"${_target}\" \"\$ENV{DESTDIR}${_from}\" SYMBOLIC)
  ")
endforeach()

# CPack: one Debian package.
set(_debian ${_gen}/debian)
foreach(_script postinst prerm postrm config)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/${_script}.in ${_debian}/${_script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/templates.in ${_debian}/templates @ONLY)
list(JOIN _conffiles "\n" _conffile_lines)
file(WRITE ${_debian}/conffiles "${_conffile_lines}\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${LARKSPUR_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Larkspur")
set(CPACK_PACKAGE_CONTACT "Larkspur console maintainers <larkspur-console@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Central console of a network intrusion-detection system")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The operator's desktop console (岚镜中央控制台): a live table of the detectors
with their load and traffic, their alerts, commands, the rule library and rule
upgrades, a system log database and operator login with rights.

Includes the TOI message service that relays between the console and the
detectors (run by systemd as ${LARKSPUR_SERVICE_NAME}) and acctmgr, the
operator account tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the programs link come from dpkg-shlibdeps; what they load at run time or call is
# listed here: the database drivers, cron for the scheduled update, debconf for the question,
# the icon theme and the SVG icon engine that draws it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, cron, debconf (>= 0.5) | debconf-2.0, breeze-icon-theme, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${_debian}/conffiles ${_debian}/templates ${_debian}/config ${_debian}/postinst
    ${_debian}/prerm ${_debian}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
