#!/usr/bin/env bash
# expect_failure.sh CODE TEXT COMMAND...: COMMAND must exit with CODE and print TEXT.
code="$1"; text="$2"; shift 2
out="$("$@" 2>&1)"; rc=$?
if [[ $rc -ne $code ]]; then echo "exit code $rc, expected $code"; echo "$out"; exit 1; fi
if ! grep -qF -- "$text" <<<"$out"; then echo "missing: $text"; echo "$out"; exit 1; fi
exit 0
