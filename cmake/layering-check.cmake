# ctest's layering check: the core (src/app, src/sync, src/netclients, the toolkit's contracts
# src/platform/*.h and src/platform/portable/) includes only the C++ standard library and its own
# files. OS and Qt headers belong to the backends (platform/win32, qt, posix, fake).
# Run as: cmake -DSOURCE_DIR=<tree> -P layering-check.cmake.
cmake_minimum_required(VERSION 3.25)
set(src ${SOURCE_DIR}/src)
file(GLOB_RECURSE files LIST_DIRECTORIES false
  ${src}/app/*.cpp ${src}/app/*.h ${src}/sync/*.cpp ${src}/sync/*.h
  ${src}/netclients/*.cpp ${src}/netclients/*.h
  ${src}/platform/portable/*.cpp ${src}/platform/portable/*.h)
file(GLOB contracts LIST_DIRECTORIES false ${src}/platform/*.h)
list(APPEND files ${contracts})
set(core_dirs "app|sync|netclients|platform/portable")

# The C++ standard library's headers (C++20), the C ones in their <cxxx> form included.
set(standard
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
  chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
  coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
  cwctype deque exception execution expected filesystem format forward_list fstream functional
  future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale
  map memory memory_resource mutex new numbers numeric optional ostream queue random ranges
  ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
  stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
  version)

set(faults "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      if(NOT header IN_LIST standard)
        string(APPEND faults "  ${name}: <${header}> is not a C++ standard header\n")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
      if(NOT EXISTS ${src}/${header})
        string(APPEND faults "  ${name}: \"${header}\" is not a file of src/\n")
      elseif(NOT header MATCHES "^(${core_dirs})/" AND NOT header MATCHES "^platform/[^/]+\\.h$")
        string(APPEND faults "  ${name}: \"${header}\" belongs to a backend\n")
      endif()
    else()
      string(APPEND faults "  ${name}: unreadable include: ${line}\n")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "layering check: no file found under ${src}")
endif()
if(faults)
  message(FATAL_ERROR "layering check: the core includes what it may not:\n${faults}")
endif()
message(STATUS "layering check: ${count} files of the core include only the standard library and the core")
