# Runs the theme check on a small tree with one written-out colour or font size of each kind the rule
# forbids, next to the looks it allows (named tones, roles and colours, a shadow's black, a model's
# data colour, the receipt preview's paper sizes), and fails unless exactly the forbidden ones are
# reported.
#   cmake -DCHECK=scripts/check_styles.cmake -DFIXTURE=tests/scripts/style_fixture -P this
cmake_minimum_required(VERSION 3.20)

set(expected
    "features/a/presentation/page.cpp: #3A3A3C: a colour written out instead of a tone or an AppColors name"
    "features/a/presentation/page.cpp: 0xFF007AFF: a colour written out instead of a tone or an AppColors name"
    "features/a/presentation/page.cpp: QColor(0x8E,: a colour written out instead of a tone or an AppColors name"
    "features/a/presentation/page.cpp: font-size:: a font size written out instead of a text role"
    "features/a/presentation/page.cpp: setPixelSize(1: a font size written out instead of a text role"
    "features/a/presentation/page.cpp: setPointSizeF(: a font size written out instead of a text role"
    "features/invoices/presentation/invoice_preview.cpp: #1C1C1E: a colour written out instead of a tone or an AppColors name")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
    message(FATAL_ERROR "the theme check passed a tree that breaks the rule:\n${out}${err}")
endif()

string(REPLACE "\n" ";" lines "${out}${err}")
set(reported "")
foreach(line IN LISTS lines)
    if(line MATCHES "^style: (.+: .+: .+)$")
        list(APPEND reported "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT reported)
set(wanted ${expected})
list(SORT wanted)
if(NOT reported STREQUAL wanted)
    string(REPLACE ";" "\n  " got "${reported}")
    string(REPLACE ";" "\n  " want "${wanted}")
    message(FATAL_ERROR "the theme check reported\n  ${got}\nbut should report\n  ${want}")
endif()
list(LENGTH reported count)
message("theme check: the ${count} written-out looks of the fixture are reported, the others pass")
