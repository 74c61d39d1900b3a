# Sourced by scripts/test and scripts/run. One compiler cache for every clone of the project, so
# a second clone of a commit builds from it; inside the tree when the home cache cannot be written.
if [[ -z "${CCACHE_DIR:-}" ]]; then
    CCACHE_DIR="${XDG_CACHE_HOME:-$HOME/.cache}/ccache"
    if ! mkdir -p "$CCACHE_DIR" 2>/dev/null || [[ ! -w "$CCACHE_DIR" ]]; then
        CCACHE_DIR="$PWD/build/.ccache"
    fi
fi
export CCACHE_DIR
