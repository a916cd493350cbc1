# row_fields NAME: the fields of the row NAME of the case table $TABLE, one
# a line, trimmed; fails if there is no such row (sourced by the scripts
# whose CTest cases are rows of a table: NAME | FIXTURES | FUNCTION | ARGS...).
row_fields() {
  awk -F'|' -v name="$1" '
    { key = $1; gsub(/^[ \t]+|[ \t]+$/, "", key) }
    key == name && !/^#/ { for (i = 1; i <= NF; i++) { f = $i; gsub(/^[ \t]+|[ \t]+$/, "", f); print f }; found = 1; exit }
    END { exit !found }' "$TABLE"
}
