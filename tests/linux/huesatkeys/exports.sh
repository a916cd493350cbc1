#!/bin/sh
# The built plug-in exports the frei0r entry points and nothing else, and
# carries no sanitizer (hosts cannot load one that does).
#   exports.sh PLUGIN.so
set -eu
PLUGIN=$1
want="f0r_construct
f0r_deinit
f0r_destruct
f0r_get_param_info
f0r_get_param_value
f0r_get_plugin_info
f0r_init
f0r_set_param_value
f0r_update"
got=$(nm -D --defined-only "$PLUGIN" | awk '$2 ~ /^[TtDdBbRrVvWwiu]$/ {print $3}' | sed 's/@.*//' | sort -u)
if [ "$got" != "$want" ]; then
  echo "exports: $PLUGIN exports other symbols than the frei0r entry points:" >&2
  echo "$got" | grep -vxF "$want" >&2 || true
  echo "missing:" >&2
  echo "$want" | grep -vxF "$got" >&2 || true
  exit 1
fi
if nm -D --undefined-only "$PLUGIN" | grep -q '__asan\|__ubsan'; then
  echo "exports: $PLUGIN is built with a sanitizer" >&2
  exit 1
fi
echo "exports: $PLUGIN exports exactly the nine frei0r entry points"
