# The layer rule of docs/ARCHITECTURE.md, checked on every #include under a source folder.
#
#   cmake -DSOURCE_DIR=src [-DWIDGETS_DIR=<QtWidgets include folder>] -P scripts/check_layers.cmake
#
# Prints one line per broken include ("layers: <file>: <include>: <why>") and fails when there is one.
# Layers, lowest first; a file includes only its own layer and lower ones:
#   0 core/   1 features/*/models   2 features/*/data   3 features/*/application
#   4 shared/services   5 screens: features/*/presentation and shared/ui   6 app/ (composition root)
# Besides the order:
#   - shared/ui is the screen toolkit: it includes no page (features/*/presentation) and nothing of app/,
#     and of a feature only its models (what reads the features' services lives in app/);
#   - core/ and the features' models, data and application include no Qt Widgets header (WIDGETS_DIR
#     lists them; when it is not given, <QWidget>, <QApplication> and <QtWidgets...> are checked): the
#     widget tree is the screens' business, and a platform service (the system beep) sits in shared/services;
#   - no screen and nothing in app/ reaches the box store or the file stores, except the start-up of
#     the composition root, which opens them (app/app_startup.cpp);
#   - a feature includes only features below it in FEATURE_ORDER (in the layers above), so no two
#     features include each other; a feature folder missing from the order cannot be included or
#     include another feature. (-DFEATURE_ORDER=a,b replaces the order, for the check's own test.)
cmake_minimum_required(VERSION 3.20)

# The features, lowest first. A feature's models, data and application code use the models, data and
# application code of the features before it, never their pages; its pages use what is before it.
if(NOT DEFINED FEATURE_ORDER)
    set(FEATURE_ORDER
        push
        catalog
        customers
        modifiers
        staff
        register
        payments
        inventory
        cart
        invoices
        sync
        shift
        auth
        barcode
        online_orders
        dashboard
        pos
        coupons
        startup
        pos_restaurant
        settings
        update)
endif()
string(REPLACE "," ";" FEATURE_ORDER "${FEATURE_ORDER}")

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "layers: SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "layers: ${SOURCE_DIR} is not a folder")
endif()

# The one file allowed to open the stores.
set(STORE_OPENER "app/app_startup.cpp")
# The box store and the file stores.
set(STORE_HEADERS
    "^core/offline/box/"
    "^core/offline/box_offline_store\\.h$"
    "^core/offline/offline_database\\.h$"
    "^core/storage/app_storage\\.h$"
    "^core/storage/atomic_file\\.h$"
    "^core/storage/file_preferences_store\\.h$"
    "^core/storage/file_secure_store\\.h$")

# Sets `out` to the layer of a path relative to the source folder, or -1 for a path of no layer.
function(layer_of path out)
    if(path MATCHES "^core/")
        set(${out} 0 PARENT_SCOPE)
    elseif(path MATCHES "^features/[^/]+/models/")
        set(${out} 1 PARENT_SCOPE)
    elseif(path MATCHES "^features/[^/]+/data/")
        set(${out} 2 PARENT_SCOPE)
    elseif(path MATCHES "^features/[^/]+/application/")
        set(${out} 3 PARENT_SCOPE)
    elseif(path MATCHES "^shared/services/")
        set(${out} 4 PARENT_SCOPE)
    elseif(path MATCHES "^features/[^/]+/presentation/" OR path MATCHES "^shared/ui/")
        set(${out} 5 PARENT_SCOPE)
    elseif(path MATCHES "^app/")
        set(${out} 6 PARENT_SCOPE)
    else()
        set(${out} -1 PARENT_SCOPE)
    endif()
endfunction()

set(LAYER_NAMES core models data application services screens app)

# Sets `out` to the feature of a path relative to the source folder (features/<feature>/...), or "".
function(feature_of path out)
    if(path MATCHES "^features/([^/]+)/")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

function(is_widgets_header name out)
    set(${out} FALSE PARENT_SCOPE)
    if(name MATCHES "^QtWidgets(/|$)")
        set(${out} TRUE PARENT_SCOPE)
    elseif(WIDGETS_DIR)
        if(name MATCHES "^Q[A-Za-z0-9]+$" AND EXISTS "${WIDGETS_DIR}/${name}")
            set(${out} TRUE PARENT_SCOPE)
        endif()
    elseif(name MATCHES "^(QWidget|QApplication)$")
        set(${out} TRUE PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT sources)
set(broken 0)
set(checked 0)
foreach(source IN LISTS sources)
    layer_of("${source}" from)
    if(from EQUAL -1)
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    list(GET LAYER_NAMES ${from} from_name)
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
            continue()
        endif()
        set(kind "${CMAKE_MATCH_1}")
        set(target "${CMAKE_MATCH_2}")
        set(why "")
        if(kind STREQUAL "<")
            is_widgets_header("${target}" widgets)
            if(widgets AND from LESS 4)
                set(why "a widget header in the ${from_name} layer")
            endif()
        else()
            layer_of("${target}" to)
            feature_of("${source}" from_feature)
            feature_of("${target}" to_feature)
            if(to GREATER from)
                list(GET LAYER_NAMES ${to} to_name)
                set(why "the ${from_name} layer includes the higher ${to_name} layer")
            elseif(from_feature AND to_feature AND NOT from_feature STREQUAL to_feature)
                list(FIND FEATURE_ORDER "${from_feature}" from_rank)
                list(FIND FEATURE_ORDER "${to_feature}" to_rank)
                if(from_rank EQUAL -1)
                    set(why "the feature ${from_feature} has no place in the feature order")
                elseif(to_rank EQUAL -1)
                    set(why "the feature ${to_feature} has no place in the feature order")
                elseif(to_rank GREATER from_rank)
                    set(why "the feature ${from_feature} includes the higher feature ${to_feature}")
                endif()
            elseif(source MATCHES "^shared/ui/" AND target MATCHES "^(features/[^/]+/presentation|app)/")
                set(why "the screen toolkit includes a page")
            elseif(source MATCHES "^shared/ui/" AND target MATCHES "^features/[^/]+/(data|application)/")
                set(why "the screen toolkit includes a feature's data or application code")
            elseif(from GREATER_EQUAL 5 AND NOT source STREQUAL STORE_OPENER)
                foreach(store IN LISTS STORE_HEADERS)
                    if(target MATCHES "${store}")
                        set(why "a screen reaches a store file")
                    endif()
                endforeach()
            endif()
        endif()
        if(why)
            message("layers: ${source}: ${target}: ${why}")
            math(EXPR broken "${broken} + 1")
        endif()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "layers: no source file found under ${SOURCE_DIR}")
endif()
if(broken GREATER 0)
    message(FATAL_ERROR "layers: ${broken} include(s) break the layer rule")
endif()
message("layers: ${checked} files follow the layer rule")
