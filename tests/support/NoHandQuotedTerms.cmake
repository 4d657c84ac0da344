# The requests take search expressions, sequential conditions and dictionary
# terms only as the types of common/SearchQuery.h, so a query glued together by
# hand does not compile where it would be sent. What the types cannot see is
# what this check is kept for: the text handed to a named constructor
# (FromSettings, FromServer), formats and job texts, which stay plain strings.
# It fails when program code quotes a value by hand: a double
# quote glued to a value with "+". Values reach terms, job literals, job lines
# and server file names only through common/ServerValues.h, which refuses what
# cannot stand there instead of passing it on. The files allowed below quote
# something that is no search term.
#   cmake -DDIR=<source root> -P NoHandQuotedTerms.cmake
cmake_minimum_required(VERSION 3.25)
set(folders app batch common controls curriculum entry import main pickers provision server
            services spell viewer worksheet)
set(allowed
    common/ServerValues.cpp # the builders themselves
    common/MenuFiles.cpp    # an error message naming a menu item
    common/MessageTable.cpp # a window caption naming a worksheet line or subfield
    main/TableView.cpp      # a CSV cell, its quotes doubled
    server/Commands.cpp     # the folder of a file-list request, a server-made name
)
set(pattern [=['"'[ 	]*\+|\+[ 	]*u?'"'|"\\""[ 	]*\+|\+[ 	]*"\\""|"\\"\*"|'"' *<<]=])
set(found "")
foreach(folder ${folders})
    file(GLOB_RECURSE sources RELATIVE "${DIR}" "${DIR}/${folder}/*.cpp" "${DIR}/${folder}/*.h")
    foreach(source ${sources})
        if(source IN_LIST allowed)
            continue()
        endif()
        file(STRINGS "${DIR}/${source}" lines REGEX "${pattern}")
        foreach(line ${lines})
            string(STRIP "${line}" line)
            string(APPEND found "\n  ${source}: ${line}")
        endforeach()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "Values quoted into search terms by hand (use common/ServerValues.h):${found}")
endif()
