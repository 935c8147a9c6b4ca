# cmake -DBUILD=<build folder> -DSOURCE=<source folder> -DPREFIX=<empty prefix> -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component dane
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(data ${PREFIX}/share/dirak5)

# The file f of the sources' data/ lies, the same bytes, in each folder given after it.
function(same_as_source f)
  foreach(where ${ARGN})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SOURCE}/data/${f}" "${where}/${f}"
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "${where}/${f} is missing or differs from the sources")
    endif()
  endforeach()
endfunction()
foreach(f Dodi_Zasadnicza_2015.SZ konwersja-kody2015.csv konwersja-gtog15_21.csv konwersja-gtogdict15_21.csv)
  foreach(where "${BUILD}/app" "${data}")
    if(NOT EXISTS "${where}/${f}")
      message(FATAL_ERROR "missing ${where}/${f}")
    endif()
  endforeach()
endforeach()

# The settings are configuration: beside the program in the build tree, etc/dirak5 of the prefix
# once installed, and not among the shipped files.
same_as_source(dirak5.ini "${BUILD}/app" "${PREFIX}/etc/dirak5")
if(EXISTS "${data}/dirak5.ini")
  message(FATAL_ERROR "${data}/dirak5.ini: the settings belong under etc/")
endif()

# Every style file of every set, the same bytes in both places.
file(GLOB_RECURSE sets RELATIVE ${SOURCE}/data ${SOURCE}/data/style/*)
list(LENGTH sets n)
if(n LESS 40)
  message(FATAL_ERROR "only ${n} style files in the sources")
endif()
foreach(f ${sets})
  same_as_source(${f} "${BUILD}/app" "${data}")
endforeach()

# The GML schemas: the 2021 files the schema table reads and the 2015 models with their parts.
foreach(f xsd/egib.xsd xsd/egib111.xsd xsd/gesut.xsd xsd/bdot.xsd xsd/2015/EGiB/EGB_OgolnyObiekt.xsd
          xsd/2015/EGiB/EGB_DanePrzedmiotowe.xsd xsd/2015/EGiB/BT_ModelPodstawowy.xsd xsd/2015/GESUT/GESUT.xsd
          xsd/2015/GESUT/GES_GESUT_Slowniki.xsd xsd/2015/BDOT/BDOT500.xsd xsd/2015/BDOT/BDZ_BDOT500_Slowniki.xsd)
  same_as_source(${f} "${BUILD}/app" "${data}")
endforeach()

# The menu entry names the icon the hicolor theme holds, and the metainfo names the entry.
foreach(f icons/hicolor/scalable/apps/dirak5.svg metainfo/pl.dirak5.dirak5.metainfo.xml man/man1/dirak5.1.gz)
  if(NOT EXISTS "${PREFIX}/share/${f}")
    message(FATAL_ERROR "missing ${PREFIX}/share/${f}")
  endif()
endforeach()
file(READ ${PREFIX}/share/metainfo/pl.dirak5.dirak5.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">dirak5.desktop</launchable>")
  message(FATAL_ERROR "the metainfo does not name dirak5.desktop")
endif()

set(desktop ${PREFIX}/share/applications/dirak5.desktop)
if(NOT EXISTS ${desktop})
  message(FATAL_ERROR "missing ${desktop}")
endif()
file(STRINGS ${desktop} lines)
foreach(want "[Desktop Entry]" "Type=Application" "Exec=dirak5 %f" "Icon=dirak5")
  list(FIND lines "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${desktop} lacks ${want}")
  endif()
endforeach()
# A prefix named usr (the packages' /usr) keeps the settings in the etc/ beside it, where the
# program installed in its bin/ reads them.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}/usr --component dane
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS "${PREFIX}/etc/dirak5/dirak5.ini" OR EXISTS "${PREFIX}/usr/etc")
  message(FATAL_ERROR "cmake --install --prefix .../usr: the settings are not in .../etc/dirak5 (${rc})")
endif()
file(REMOVE_RECURSE ${PREFIX})
