# Source check: a file of the programs is opened for writing only by the atomic writer
# (common/atomic_file.cpp) and by the writers listed below, each of which
# reports a short or failed write.
#   cmake -DROOT=<tree> [-DEXPECT=<file;file...>] -P check_file_writes.cmake
# Without EXPECT the check fails on any other write; with EXPECT it fails unless exactly
# those files (paths relative to ROOT) are flagged (the check's own test).

cmake_minimum_required(VERSION 3.25)

# file | number of writing opens it may hold | why
set(allowed
  "common/atomic_file.cpp|2|the atomic writer: its temporary file, and the device over that file's handle"
  "common/records.cpp|2|open_record_file (a link refused) for write_record and the designer's element files: records in place, read-only rule, short writes reported"
  "transfer/ftp_local_browser.cpp|1|sets the modification time of a committed copy, writes no bytes"
  "platform/instance_registry.cpp|2|the single-instance guard's lock file"
  "designer/properties/page_properties.cpp|1|a QBuffer in memory"
  "common/ui/clipboard_picture.cpp|1|a QBuffer in memory: the PNG bytes of a picture put on the clipboard"
  "designer/export/export_pictures.cpp|2|a QBuffer in memory, and exported pictures written beside and renamed, short writes reported"
  "common/link_transport.cpp|1|the serial port"
  "transfer/ftp_session.cpp|1|the open mode of an upload's data socket, no file"
  "common/picture_decoders.cpp|1|/dev/null for a decoder's output"
  "common/picture_protocol.cpp|4|data streams over the messages to and from the decoder processes, in memory, no file"
  "apps/picture_decoder/decoder_side.cpp|2|QBuffers in memory: the sample pictures the decoder loads its image readers with")

set(pattern "(QIODevice|QIODeviceBase|QFile|QFileDevice)::(WriteOnly|ReadWrite|Append)|std::o?fstream|fopen[ \t]*\\(|O_WRONLY|O_RDWR|QFile::copy[ \t]*\\(|QFile::link[ \t]*\\(")

if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/*.cpp ${ROOT}/*.h)
set(flagged "")
foreach(rel IN LISTS sources)
  # Tests, test support, benchmarks, the fuzz harness and build folders write scratch files.
  if(rel MATCHES "(^|/)(tests|testing|bench|fuzz|build[^/]*|\\.[^/]*)/")
    continue()
  endif()
  file(STRINGS ${ROOT}/${rel} lines REGEX "${pattern}")
  # Comments do not count.
  list(FILTER lines EXCLUDE REGEX "^[ \t]*//")
  # (a line holding ";" comes in pieces: only the pieces with the write count)
  list(FILTER lines INCLUDE REGEX "${pattern}")
  list(LENGTH lines count)
  if(count EQUAL 0)
    continue()
  endif()
  set(limit 0)
  foreach(entry IN LISTS allowed)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 allowed_file)
    list(GET parts 1 allowed_count)
    if(rel STREQUAL allowed_file)
      set(limit ${allowed_count})
    endif()
  endforeach()
  if(count GREATER limit)
    list(APPEND flagged ${rel})
    message(STATUS "${rel}: ${count} writing open(s), ${limit} allowed:")
    foreach(l IN LISTS lines)
      string(STRIP "${l}" l)
      message(STATUS "    ${l}")
    endforeach()
  endif()
endforeach()

if(DEFINED EXPECT)
  list(SORT flagged)
  list(SORT EXPECT)
  if(NOT "${flagged}" STREQUAL "${EXPECT}")
    message(FATAL_ERROR "flagged [${flagged}], expected [${EXPECT}]")
  endif()
  message(STATUS "flagged as expected: ${flagged}")
elseif(flagged)
  message(FATAL_ERROR "files opened for writing outside the atomic writer: ${flagged}\n"
                      "Write whole files with write_file_atomic (common/atomic_file.h).")
endif()
