#!/bin/sh
# The build's compiler launcher: runs the compile through ccache.
#
#   ccache_launch.sh SOURCE_ROOT CCACHE COMPILER ARGS...
#
# The test executables use precompiled headers, which ccache caches only with
# these sloppiness settings. Paths below the source root are hashed relative
# to it and the working directory is not hashed, so a clone in another folder
# (CI's), and the sanitizer builds for what they do not instrument, reuse
# what a build in this one compiled.
#
# A precompiled header is made from nothing, as in a fresh build: GCC would
# otherwise read the old one while making the new one, and the cache would
# then file the new one under the old one's contents, where no other build
# finds it.
root=$1 ccache=$2
shift 2
prev=
for arg in "$@"; do
  case $prev in -o) case $arg in *.gch) rm -f "$arg" ;; esac ;; esac
  prev=$arg
done
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime \
  CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 exec "$ccache" "$@"
