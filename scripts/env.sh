# Sourced by run.sh and test.sh: compiler cache shared by every clone of the project.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$(pwd)"
  export CCACHE_NOHASHDIR=true
  export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
  QV_LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
  QV_LAUNCHER=()
fi
QV_JOBS=${QV_JOBS:-$(nproc 2>/dev/null || echo 2)}
