# Run by CPack once it has made the packages (CPACK_POST_BUILD_SCRIPTS). CPack writes the three
# members of a Debian package (debian-binary, control.tar.*, data.tar.*) with the builder's
# umask, so that a builder with umask 002 would get other bytes than one with 022; dpkg-deb
# gives every member mode 0644, and so does this. The members' headers are rewritten in place
# (an ar header is 60 bytes: the mode is its octal field of 8 at offset 40, the size its
# decimal field of 10 at 48). perl is there wherever a Debian package can be made: dpkg-dev's
# tools, which the package needs, are perl scripts.
foreach(package ${CPACK_PACKAGE_FILES})
  if(package MATCHES "\\.deb$")
    execute_process(
      COMMAND perl -e [[
        open(my $deb, "+<:raw", $ARGV[0]) or die "$ARGV[0]: $!\n";
        my $end = -s $deb;
        for (my $at = 8; $at < $end;) {
            seek($deb, $at, 0);
            read($deb, my $header, 60) == 60 or die "$ARGV[0]: a member's header is cut short\n";
            my $size = 0 + substr($header, 48, 10);
            seek($deb, $at + 40, 0);
            print $deb "100644  ";
            $at += 60 + $size + $size % 2;
        }
        close($deb) or die "$ARGV[0]: $!\n";
      ]] "${package}"
      RESULT_VARIABLE result ERROR_VARIABLE complaint)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "The Debian package's member modes could not be set: ${complaint}")
    endif()
  endif()
endforeach()
