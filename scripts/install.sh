#!/usr/bin/env bash
# Installs the built bundle under a prefix, or removes what an earlier install put there.
#   install.sh install   <bundle> <prefix> [destdir]
#   install.sh uninstall <prefix> [destdir]
# The bundle goes to <prefix>/lib/drevon/Drevon.app; bin/drevon and bin/Drevon link into it, a desktop entry and
# the icon go to share/. DESTDIR stages the whole tree elsewhere (packaging) while the entry names the final place.
set -euo pipefail

fail() { echo "install: $*" >&2; exit 2; }

# The prefix lands in a desktop entry's Exec line and in links: take only plain path characters.
check_prefix() {
  [[ "$1" == /* ]] || fail "the prefix must be an absolute path: $1"
  [[ "$1" =~ ^[A-Za-z0-9._/+@-]+$ ]] || fail "the prefix holds characters a desktop entry cannot carry: $1"
}

readonly app_rel=lib/drevon/Drevon.app

# A link of ours points into the installed bundle; anything else at that name belongs to someone else.
is_our_link() { [[ -L "$1" && "$(readlink "$1")" == "../$app_rel/Contents/MacOS/"* ]]; }

place_link() {
  local link=$1 target=$2
  if [[ -e "$link" || -L "$link" ]] && ! is_our_link "$link"; then
    fail "$link exists and is not Drevon's: left as it is"
  fi
  ln -sfn "$target" "$link"
}

install_bundle() {
  local bundle=$1 prefix=$2 root=$3$2
  [[ -x "$bundle/Contents/MacOS/drevon" && -x "$bundle/Contents/MacOS/Drevon" ]] ||
    fail "no built bundle at $bundle (run make bundle first)"
  mkdir -p "$root/bin" "$root/lib/drevon" "$root/share/applications" "$root/share/icons/hicolor/scalable/apps"
  # Copy beside the old bundle, then swap, so a failed copy leaves the installed one working.
  local staging="$root/lib/drevon/.Drevon.app.new"
  rm -rf "$staging"
  cp -a "$bundle" "$staging"
  rm -rf "$root/$app_rel"
  mv "$staging" "$root/$app_rel"
  place_link "$root/bin/drevon" "../$app_rel/Contents/MacOS/drevon"
  place_link "$root/bin/Drevon" "../$app_rel/Contents/MacOS/Drevon"
  install -m 0644 "$root/$app_rel/Contents/Resources/Icons/drevon.svg" \
    "$root/share/icons/hicolor/scalable/apps/drevon.svg"
  awk -v exec="Exec=\"$prefix/$app_rel/Contents/MacOS/Drevon\" %u" '
    /^Exec=/ { print exec; next }
    /^Icon=/ { print "Icon=drevon"; next }
    { print }' "$root/$app_rel/Contents/Resources/drevon.desktop" > "$root/share/applications/drevon.desktop"
  chmod 0644 "$root/share/applications/drevon.desktop"
  echo "Installed: $prefix/bin/drevon, $prefix/bin/Drevon, $prefix/share/applications/drevon.desktop"
}

uninstall_bundle() {
  local root=$2$1 name
  for name in drevon Drevon; do
    if is_our_link "$root/bin/$name"; then rm -f "$root/bin/$name"; fi
  done
  local entry="$root/share/applications/drevon.desktop"
  if [[ -f "$entry" ]] && grep -q "^Exec=\".*/$app_rel/Contents/MacOS/Drevon\"" "$entry"; then rm -f "$entry"; fi
  rm -f "$root/share/icons/hicolor/scalable/apps/drevon.svg"
  rm -rf "$root/$app_rel" "$root/lib/drevon/.Drevon.app.new"
  rmdir "$root/lib/drevon" 2>/dev/null || true
  echo "Removed Drevon from $1"
}

case "${1:-}" in
  install)
    [[ $# -ge 3 ]] || fail "usage: install.sh install <bundle> <prefix> [destdir]"
    check_prefix "$3"
    install_bundle "$2" "$3" "${4:-}" ;;
  uninstall)
    [[ $# -ge 2 ]] || fail "usage: install.sh uninstall <prefix> [destdir]"
    check_prefix "$2"
    uninstall_bundle "$2" "${3:-}" ;;
  *) fail "usage: install.sh install <bundle> <prefix> [destdir] | uninstall <prefix> [destdir]" ;;
esac
