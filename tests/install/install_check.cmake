# cmake -DBUILD=<build folder> -DSOURCE=<source folder> -DPREFIX=<empty prefix> -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component dane
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(data ${PREFIX}/share/dirak5)
foreach(f dirak5.ini Dodi_Zasadnicza_2015.SZ konwersja-kody2015.csv konwersja-gtog15_21.csv
          konwersja-gtogdict15_21.csv)
  foreach(where "${BUILD}/app" "${data}")
    if(NOT EXISTS "${where}/${f}")
      message(FATAL_ERROR "missing ${where}/${f}")
    endif()
  endforeach()
endforeach()

# Every style file of every set, the same bytes in both places.
file(GLOB_RECURSE sets RELATIVE ${SOURCE}/data ${SOURCE}/data/style/*)
list(LENGTH sets n)
if(n LESS 40)
  message(FATAL_ERROR "only ${n} style files in the sources")
endif()
foreach(f ${sets})
  foreach(where "${BUILD}/app" "${data}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SOURCE}/data/${f}" "${where}/${f}"
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "${where}/${f} is missing or differs from the sources")
    endif()
  endforeach()
endforeach()

# The GML schemas: the 2021 files the schema table reads and the 2015 models with their parts.
foreach(f xsd/egib.xsd xsd/egib111.xsd xsd/gesut.xsd xsd/bdot.xsd xsd/2015/EGiB/EGB_OgolnyObiekt.xsd
          xsd/2015/EGiB/EGB_DanePrzedmiotowe.xsd xsd/2015/EGiB/BT_ModelPodstawowy.xsd xsd/2015/GESUT/GESUT.xsd
          xsd/2015/GESUT/GES_GESUT_Slowniki.xsd xsd/2015/BDOT/BDOT500.xsd xsd/2015/BDOT/BDZ_BDOT500_Slowniki.xsd)
  foreach(where "${BUILD}/app" "${data}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SOURCE}/data/${f}" "${where}/${f}"
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "${where}/${f} is missing or differs from the sources")
    endif()
  endforeach()
endforeach()

set(desktop ${PREFIX}/share/applications/dirak5.desktop)
if(NOT EXISTS ${desktop})
  message(FATAL_ERROR "missing ${desktop}")
endif()
file(STRINGS ${desktop} lines)
foreach(want "[Desktop Entry]" "Type=Application" "Exec=dirak5 %f")
  list(FIND lines "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${desktop} lacks ${want}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
