# The Debian packages of `make deb`, made by CPack from the release build's own install rules:
#   dirak5         the program, its web view module, the shipped files in /usr/share/dirak5,
#                  its settings /etc/dirak5/dirak5.ini, the menu entry, icon, metainfo, man page
#   dirak5-server  the account and document server, its man page, the service
#                  (packaging/dirak5-server: unit, settings, maintainer scripts)
# The version is the project's; Depends come from dpkg-shlibdeps over the binaries, plus what
# the program starts or reads without linking it. What belongs to a package only (the service,
# the server's settings, the Debian copyright and changelog) is left out of a plain
# `cmake --install`.
include(GNUInstallDirs)

set(dira_pakiety ${PROJECT_SOURCE_DIR}/packaging)
set(DIRA_OPIEKUN "DIRA.k5 <pakiety@dirak5.pl>")
# The changelog's date: the build's, or SOURCE_DATE_EPOCH's for a reproducible build.
string(TIMESTAMP DIRA_DATA_WYDANIA "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${dira_pakiety}/changelog.in ${PROJECT_BINARY_DIR}/pakiety/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/pakiety/changelog.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/pakiety/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/pakiety/changelog VERBATIM)
add_custom_target(pakiety_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/pakiety/changelog.gz)

foreach(pakiet dirak5 dirak5-server)
  if(pakiet STREQUAL "dirak5")
    set(skladnik dok_dirak5)
  else()
    set(skladnik serwer_system)
  endif()
  install(FILES ${dira_pakiety}/copyright ${PROJECT_BINARY_DIR}/pakiety/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${pakiet} COMPONENT ${skladnik} EXCLUDE_FROM_ALL)
endforeach()

# The server as a service: its unit and its settings (a conffile, kept on upgrade). Its data
# folder, system user, key, certificate and first password are made by postinst.
install(FILES ${dira_pakiety}/dirak5-server/dirak5-server.service DESTINATION /lib/systemd/system
        COMPONENT serwer_system EXCLUDE_FROM_ALL)
install(FILES ${dira_pakiety}/dirak5-server/serwer.ini DESTINATION /etc/dirak5-server
        COMPONENT serwer_system EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dirak5)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DIRA_OPIEKUN}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/build/deb)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/cpack)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL program dane dok_dirak5 serwer serwer_system)
foreach(skladnik program dane dok_dirak5)
  string(TOUPPER ${skladnik} s)
  set(CPACK_COMPONENT_${s}_GROUP pakiet_dirak5)
endforeach()
set(CPACK_COMPONENT_SERWER_GROUP pakiet_serwera)
set(CPACK_COMPONENT_SERWER_SYSTEM_GROUP pakiet_serwera)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE dirak5)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_PAKIET_DIRAK5_PACKAGE_NAME dirak5)
set(CPACK_DEBIAN_PAKIET_DIRAK5_DESCRIPTION
    "survey projects, register data and maps for Polish land surveyors
DIRA.k5 keeps a survey project in a SQLite file or in the office's
PostgreSQL server, reads the national GML data sets (EGiB, GESUT,
BDOT500, RCN, spatial plans) and SWDE, shows and edits the project's map,
and produces register extracts, change lists, boundary protocols,
letters, the survey documentation, map atlases and exports.")
# Started or read without being linked: the web map's Leaflet, the report fonts standing in for
# Arial, Calibri, Cambria and Times New Roman; the Polish dictionary and Qt's Polish dialogs;
# LibreOffice for DOCX, RTF and XLS reports and Ghostscript for PDF 1.4.
set(CPACK_DEBIAN_PAKIET_DIRAK5_PACKAGE_DEPENDS
    "libjs-leaflet, fonts-liberation2, fonts-crosextra-carlito, fonts-crosextra-caladea")
set(CPACK_DEBIAN_PAKIET_DIRAK5_PACKAGE_RECOMMENDS "hunspell-pl, qt6-translations-l10n")
set(CPACK_DEBIAN_PAKIET_DIRAK5_PACKAGE_SUGGESTS
    "libreoffice-writer-nogui | libreoffice-writer, libreoffice-calc-nogui | libreoffice-calc, ghostscript")
set(CPACK_DEBIAN_PAKIET_DIRAK5_PACKAGE_CONTROL_EXTRA ${dira_pakiety}/dirak5/conffiles)

set(CPACK_DEBIAN_PAKIET_SERWERA_PACKAGE_NAME dirak5-server)
set(CPACK_DEBIAN_PAKIET_SERWERA_DESCRIPTION
    "account and document server of DIRA.k5
dirak5-server keeps the accounts, options, letter templates and documents
of an office's surveyors and serves them over HTTPS to DIRA.k5. It runs
as the service dirak5-server under a system user of its own, with its
database under /var/lib/dirak5-server and its settings, key and
certificate under /etc/dirak5-server.")
# postinst: adduser for the system user, openssl for the key and certificate.
set(CPACK_DEBIAN_PAKIET_SERWERA_PACKAGE_DEPENDS "adduser, openssl")
set(CPACK_DEBIAN_PAKIET_SERWERA_PACKAGE_CONTROL_EXTRA
    ${dira_pakiety}/dirak5-server/conffiles ${dira_pakiety}/dirak5-server/postinst
    ${dira_pakiety}/dirak5-server/prerm ${dira_pakiety}/dirak5-server/postrm)

include(CPack)
