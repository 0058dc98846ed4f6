# The program's icon, drawn once as SVG (platform/icons/korlfix.svg), rendered at build time
# into the PNGs each system needs. Every directory that uses them calls korlfix_icon_pngs:
# a custom command's outputs belong to the targets of its own directory.
set(KORLFIX_ICON_SVG ${PROJECT_SOURCE_DIR}/platform/icons/korlfix.svg)
find_program(KORLFIX_RSVG_CONVERT rsvg-convert REQUIRED)  # librsvg2-bin

# Sets OutputVariable to the PNGs of the given sizes, laid out as the hicolor theme has them:
# ${PROJECT_BINARY_DIR}/icons/hicolor/<size>x<size>/apps/korlfix.png.
function(korlfix_icon_pngs OutputVariable)
  set(Pngs)
  foreach(Size IN LISTS ARGN)
    set(Png ${PROJECT_BINARY_DIR}/icons/hicolor/${Size}x${Size}/apps/korlfix.png)
    add_custom_command(
      OUTPUT ${Png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/hicolor/${Size}x${Size}/apps
      COMMAND ${KORLFIX_RSVG_CONVERT} --width=${Size} --height=${Size} --output=${Png}
              ${KORLFIX_ICON_SVG}
      DEPENDS ${KORLFIX_ICON_SVG}
      VERBATIM)
    list(APPEND Pngs ${Png})
  endforeach()
  set(${OutputVariable} ${Pngs} PARENT_SCOPE)
endfunction()
