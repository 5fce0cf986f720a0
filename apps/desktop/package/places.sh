# Sourced by install and uninstall: where the programs and their desktop entries go, and how the desktop is
# told that these changed.
id=com.tavix.desktop
# Their own folder, which the user can write to, because they update themselves there.
programs=$HOME/.local/lib/tavix
link=$HOME/.local/bin/tavix-desktop
data=${XDG_DATA_HOME:-$HOME/.local/share}
icons=$data/icons/hicolor

# Where the desktop's cache tools are installed. A cache of no icons but ours goes with them.
refresh_desktop_caches() {
  if command -v update-desktop-database >/dev/null && [ -d "$data/applications" ]; then
    update-desktop-database "$data/applications" || echo "could not refresh the desktop's list of programs" >&2
  fi
  [ -d "$icons" ] || return 0
  # Links count as icons: a person's own may be links to where their programs lie.
  if [ -z "$(find "$icons" ! -type d ! -name icon-theme.cache -print -quit)" ]; then
    rm -f "$icons/icon-theme.cache"
    find "$icons" -depth -type d -empty -delete
    rmdir --ignore-fail-on-non-empty "$data/icons"
    return 0
  fi
  if command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache --quiet --force --ignore-theme-index "$icons" || echo "could not refresh the icons" >&2
  fi
  # It also tells the desktop to look again, and names the folders of other themes that may be missing.
  if command -v xdg-icon-resource >/dev/null; then xdg-icon-resource forceupdate --mode user 2>/dev/null || true; fi
}
