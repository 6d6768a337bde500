# Sourced by checks that need a tool the test command installs. A missing tool fails the
# check, so that a green run means the check ran. A developer without the tool may set
# QUENLO_ALLOW_SKIP=1 to have CTest count the check as skipped (exit 77) instead.
missing_tool() { # missing_tool REASON
  if [ "${QUENLO_ALLOW_SKIP:-0}" = 1 ]; then
    echo "SKIP: $1"
    exit 77
  fi
  echo "FAIL: $1 (set QUENLO_ALLOW_SKIP=1 to skip this check knowingly)"
  exit 1
}
