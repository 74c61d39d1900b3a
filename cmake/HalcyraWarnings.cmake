# Warnings and Qt strictness for our own targets (not for generated or third-party code).
function(halcyra_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    # Designated initialisers leave fields at their defaults on purpose.
    -Wno-missing-field-initializers)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
endfunction()
