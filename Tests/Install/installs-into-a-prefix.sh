#!/usr/bin/env bash
# Installs the built bundle into a staging folder as a package build would, runs the tool from PATH,
# and removes it again, leaving what others put beside it.
set -euo pipefail
installer=$1 bundle=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/drevon-test

expect() { if ! eval "$1"; then echo "FAILED: $2" >&2; exit 1; fi; }

mkdir -p "$stage$prefix/bin"
echo foreign > "$stage$prefix/bin/other-tool"
bash "$installer" install "$bundle" "$prefix" "$stage" > /dev/null
root=$stage$prefix

# The tool runs by its name from PATH, and finds its bundle through the link.
out=$(PATH="$root/bin:/usr/bin:/bin" drevon help)
expect '[[ "$out" == *"scan"* ]]' "drevon help from PATH printed: $out"
expect '[[ "$(readlink "$root/bin/drevon")" == ../lib/drevon/Drevon.app/Contents/MacOS/drevon ]]' "bin/drevon is a relative link"
expect '[[ -x "$root/bin/Drevon" ]]' "bin/Drevon reaches the studio"

entry=$root/share/applications/drevon.desktop
expect 'grep -qx "Exec=\"$prefix/lib/drevon/Drevon.app/Contents/MacOS/Drevon\" %u" "$entry"' "the entry starts the installed studio, not the staging copy"
expect 'grep -qx "Icon=drevon" "$entry" && [[ -s "$root/share/icons/hicolor/scalable/apps/drevon.svg" ]]' "the entry's icon is installed"
expect '! grep -q "$stage" "$entry"' "the staging folder leaks into the entry"
# Desktops skip an entry their validator refuses, so the installed one must pass it.
expect 'desktop-file-validate "$entry"' "the installed desktop entry validates"

# Installing again over an installed copy works; a name that is not ours is refused and kept.
bash "$installer" install "$bundle" "$prefix" "$stage" > /dev/null
expect '! bash "$installer" install "$bundle" "/opt/a\"b" "$stage" 2>/dev/null' "a prefix with a quote is refused"
rm "$root/bin/Drevon"; echo mine > "$root/bin/Drevon"
expect '! bash "$installer" install "$bundle" "$prefix" "$stage" 2>/dev/null' "a foreign bin/Drevon is replaced"
expect '[[ "$(cat "$root/bin/Drevon")" == mine ]]' "a foreign bin/Drevon survives a refused install"

bash "$installer" uninstall "$prefix" "$stage" > /dev/null
expect '[[ ! -e "$root/bin/drevon" && ! -e "$root/lib/drevon" && ! -e "$entry" ]]' "uninstall leaves Drevon's files"
expect '[[ "$(cat "$root/bin/Drevon")" == mine && "$(cat "$root/bin/other-tool")" == foreign ]]' "uninstall removed others' files"
echo "installed, ran from PATH and removed"
