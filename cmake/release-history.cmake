# One place for each release's date and notes, NEWS.md, and one for the copyright, LICENSE:
# from them come the Debian changelog, the software centre metadata's releases, the manual
# page's date and the copyright in the packages and the Windows program. Sets
#   TEILERMENGE_RELEASE_DATE, TEILERMENGE_RELEASE_MONTH_DE (the newest release's, for the
#   manual page: "Dezember 2026"), TEILERMENGE_COPYRIGHT ("2026 the teilermenge authors"),
#   TEILERMENGE_DEBIAN_CHANGELOG and TEILERMENGE_METAINFO_RELEASES (text).
set(TEILERMENGE_MAINTAINER "teilermenge maintainers <maintainers@teilermenge.invalid>"
    CACHE STRING "Maintainer named in the Debian package")
set(TEILERMENGE_HOMEPAGE "https://teilermenge.invalid/"
    CACHE STRING "The project's web address, named in the RPM and the software centre metadata")
file(READ ${PROJECT_SOURCE_DIR}/NEWS.md news)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(german_month_names Januar Februar "M\\(:arz" April Mai Juni Juli August September Oktober November
                       Dezember)
set(day_names Sun Mon Tue Wed Thu Fri Sat)
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)

set(TEILERMENGE_DEBIAN_CHANGELOG "")
set(TEILERMENGE_METAINFO_RELEASES "")
set(TEILERMENGE_RELEASE_DATE "")
set(rest "${news}")
while(TRUE)
  string(FIND "${rest}" "\n## " start)
  if(start EQUAL -1)
    break()
  endif()
  math(EXPR start "${start} + 4")
  string(SUBSTRING "${rest}" ${start} -1 rest)
  string(FIND "${rest}" "\n## " end)
  string(SUBSTRING "${rest}" 0 ${end} entry)
  # What has changed since the last release, on its way to the next: no release yet.
  if(entry MATCHES "^Unreleased\n")
    continue()
  endif()
  if(NOT entry MATCHES "^([0-9]+\\.[0-9]+\\.[0-9]+), (([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9]))\n")
    message(FATAL_ERROR "NEWS.md: a release begins \"## VERSION, YYYY-MM-DD\", not: ${entry}")
  endif()
  set(version ${CMAKE_MATCH_1})
  set(date ${CMAKE_MATCH_2})
  set(year ${CMAKE_MATCH_3})
  math(EXPR month "1${CMAKE_MATCH_4} - 100")
  math(EXPR day "1${CMAKE_MATCH_5} - 100")
  string(LENGTH "${CMAKE_MATCH_0}" heading_length)
  string(SUBSTRING "${entry}" ${heading_length} -1 notes)
  string(STRIP "${notes}" notes)

  # The day of the week, which Debian's changelog names (Sakamoto's method).
  math(EXPR index "${month} - 1")
  list(GET month_offsets ${index} offset)
  list(GET month_names ${index} month_name)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  list(GET day_names ${weekday} day_name)
  set(day_number ${day})
  if(day LESS 10)
    set(day "0${day}")
  endif()

  # "- " items with lines continued by two blanks become Debian's "  * " and four blanks.
  string(REGEX REPLACE "\n  " "\n    " debian_notes "${notes}")
  string(REGEX REPLACE "(^|\n)- " "\\1  * " debian_notes "${debian_notes}")
  string(APPEND TEILERMENGE_DEBIAN_CHANGELOG
    "teilermenge (${version}) unstable; urgency=medium\n\n${debian_notes}\n\n"
    " -- ${TEILERMENGE_MAINTAINER}  ${day_name}, ${day} ${month_name} ${year} 12:00:00 +0000\n\n")
  string(APPEND TEILERMENGE_METAINFO_RELEASES
    "    <release version=\"${version}\" date=\"${date}\"/>\n")
  if(NOT TEILERMENGE_RELEASE_DATE)
    set(TEILERMENGE_RELEASE_VERSION ${version})
    set(TEILERMENGE_RELEASE_DATE ${date})
    list(GET german_month_names ${index} german_month)
    set(TEILERMENGE_RELEASE_MONTH_DE "${german_month} ${year}")
    # Noon of the release day, as the changelog has it, in seconds since 1970 (days from
    # the civil date, after Howard Hinnant), for the packages' time stamps.
    set(shifted_year ${y})
    math(EXPR shifted_month "(${month} + 9) % 12")
    math(EXPR era "${shifted_year} / 400")
    math(EXPR year_of_era "${shifted_year} - ${era} * 400")
    math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + (153 * ${shifted_month} + 2) / 5 + ${day_number} - 1")
    math(EXPR TEILERMENGE_RELEASE_EPOCH "((${era} * 146097 + ${day_of_era} - 719468) * 86400) + 43200")
  endif()
  if(end EQUAL -1)
    break()
  endif()
endwhile()
if(NOT TEILERMENGE_RELEASE_DATE)
  message(FATAL_ERROR "NEWS.md names no release")
endif()
string(STRIP "${TEILERMENGE_DEBIAN_CHANGELOG}" TEILERMENGE_DEBIAN_CHANGELOG)
string(STRIP "${TEILERMENGE_METAINFO_RELEASES}" TEILERMENGE_METAINFO_RELEASES)

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright \\(c\\) ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" TEILERMENGE_COPYRIGHT "${copyright_line}")
