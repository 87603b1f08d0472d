# Fonts, made at build time from Debian's Noto packages (scripts/install-deps.sh):
# the UI fonts compiled into the gpu library, and the Chinese and Japanese
# faces taken out of their collections into the assets folder beside the program.
find_program(QUORVEL_FONT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT QUORVEL_FONT_PYTHON)
  find_program(QUORVEL_FONT_PYTHON python3 REQUIRED)
endif()
execute_process(COMMAND ${QUORVEL_FONT_PYTHON} -c "import fontTools"
  RESULT_VARIABLE fonttools_missing OUTPUT_QUIET ERROR_QUIET)
if(fonttools_missing)
  message(FATAL_ERROR "${QUORVEL_FONT_PYTHON} cannot import fontTools: run scripts/install-deps.sh")
endif()

set(QUORVEL_NOTO_REGULAR /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf CACHE FILEPATH "Noto Sans Regular")
set(QUORVEL_NOTO_MEDIUM /usr/share/fonts/truetype/noto/NotoSans-Medium.ttf CACHE FILEPATH "Noto Sans Medium")
set(QUORVEL_NOTO_CJK /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc CACHE FILEPATH "Noto Sans CJK collection")
foreach(font ${QUORVEL_NOTO_REGULAR} ${QUORVEL_NOTO_MEDIUM} ${QUORVEL_NOTO_CJK})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "Missing font ${font}: run scripts/install-deps.sh")
  endif()
endforeach()

set(fonts_tools ${CMAKE_CURRENT_LIST_DIR})
set(ui_font_source ${CMAKE_BINARY_DIR}/generated/ui_font_data.cpp)
add_custom_command(OUTPUT ${ui_font_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${QUORVEL_FONT_PYTHON} ${fonts_tools}/embed_ui_fonts.py --regular ${QUORVEL_NOTO_REGULAR}
          --medium ${QUORVEL_NOTO_MEDIUM} --cjk ${QUORVEL_NOTO_CJK} --out ${ui_font_source}
  DEPENDS ${fonts_tools}/embed_ui_fonts.py ${QUORVEL_NOTO_REGULAR} ${QUORVEL_NOTO_MEDIUM} ${QUORVEL_NOTO_CJK}
  COMMENT "Subsetting the UI fonts")
target_sources(quorvel_gpu PRIVATE ${ui_font_source})

set(cjk_outputs "")
foreach(pair "sc;Noto Sans CJK SC" "jp;Noto Sans CJK JP")
  list(GET pair 0 id)
  list(GET pair 1 family)
  set(out ${CMAKE_BINARY_DIR}/assets/fonts/noto-${id}.ttf)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets/fonts
    COMMAND ${QUORVEL_FONT_PYTHON} ${fonts_tools}/extract_cjk_face.py --collection ${QUORVEL_NOTO_CJK}
            --family "${family}" --out ${out}
    DEPENDS ${fonts_tools}/extract_cjk_face.py ${QUORVEL_NOTO_CJK}
    COMMENT "Extracting ${family}")
  list(APPEND cjk_outputs ${out})
endforeach()
add_custom_target(quorvel_cjk_fonts ALL DEPENDS ${cjk_outputs})
add_dependencies(quorvel-mosaicor quorvel_cjk_fonts)
