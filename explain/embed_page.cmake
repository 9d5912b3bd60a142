# Writes OUTPUT, a header that holds the page's style and script (STYLE, SCRIPT) as two
# strings, so that velk-explain writes a page that needs no file beside it.
file(READ ${STYLE} style)
file(READ ${SCRIPT} script)
foreach(text IN ITEMS "${style}" "${script}")
  string(FIND "${text}" ")velkpage\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "the page's text holds the raw string's end: )velkpage\"")
  endif()
endforeach()
file(WRITE ${OUTPUT} "#pragma once\n\n// Made by explain/embed_page.cmake from page.css and page.js.\nnamespace explain {\n\n"
  "inline constexpr char PageStyle[] = R\"velkpage(${style})velkpage\";\n\n"
  "inline constexpr char PageScript[] = R\"velkpage(${script})velkpage\";\n\n"
  "} // namespace explain\n")
