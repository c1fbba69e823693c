# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree into a scratch prefix and checks the files that put
# the window in a desktop's menu: both validators pass, the entry starts the
# installed window with the chosen file, it is offered for plain text without
# being made the default, and the icon it names is the window's own picture.
# Usage: desktop_files.sh CMAKE BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.sh"
cmake=$1 build=$2 source=$3
need desktop-file-validate
need appstreamcli
need file

prefix=$scratch/prefix
install_into "$prefix" "$build" "$cmake"
id=org.sieveline.Sieveline
entry=$prefix/share/applications/$id.desktop
meta=$prefix/share/metainfo/$id.metainfo.xml

desktop-file-validate "$entry" >&2 || fail "desktop-file-validate rejects $entry"
appstreamcli validate --no-net "$meta" >&2 || fail "appstreamcli rejects $meta"

key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Comment)" = "Filter for text files" ] || fail "Comment is '$(key Comment)'"
# A Russian desktop's menu names and describes it in Russian.
[ "$(key 'Name\[ru\]')" = "Sieveline" ] || fail "Name[ru] is '$(key 'Name\[ru\]')'"
[ "$(key 'Comment\[ru\]')" = "Фильтр для текстовых файлов" ] ||
  fail "Comment[ru] is '$(key 'Comment\[ru\]')'"
# "Open With" passes one file, which the window opens as if chosen in its
# file dialog; the window opens plain text only, so it claims nothing else.
[ "$(key Exec)" = "sieveline %f" ] || fail "Exec is '$(key Exec)', not 'sieveline %f'"
[ -x "$prefix/bin/sieveline" ] || fail "Exec names a program that is not installed"
[ "$(key MimeType)" = "text/plain;" ] || fail "MimeType is '$(key MimeType)', not 'text/plain;'"
# Offered, never imposed: the installed files (install.tree holds them to an
# exact list) include no mimeapps.list that would make it the default.

icon=$(key Icon)
png=$prefix/share/icons/hicolor/32x32/apps/$icon.png
svg=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
file -b "$png" | grep -q '^PNG image data, 32 x 32' || fail "$png is no 32 x 32 PNG"
cmp -s "$png" "$source/ui/icons/sieveline-32.png" || fail "the menu icon is not the window's icon"
file -b "$svg" | grep -q '^SVG' || fail "$svg is no SVG"

for tag in \
    "<id>$id</id>" \
    "<summary>Filter for text files</summary>" \
    "<p>Cuts long text files into sessions by a start mark.</p>" \
    "<summary xml:lang=\"ru\">Фильтр для текстовых файлов</summary>" \
    "<p xml:lang=\"ru\">Делит длинные текстовые файлы на сессии по метке начала.</p>" \
    "<project_license>GPL-3.0-or-later</project_license>" \
    "<launchable type=\"desktop-id\">$id.desktop</launchable>"; do
  grep -qF "$tag" "$meta" || fail "the metadata lacks $tag"
done
