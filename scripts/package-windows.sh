#!/usr/bin/env bash
# Builds Tolvane for 64-bit Windows and packs it twice, into
#   <build>/dist/Tolvane-<version>-win64.zip    a folder that runs from anywhere
#   <build>/dist/Tolvane-<version>-setup.exe    the installer (NSIS)
# The folder holds tolvane.exe, hilfe.htm and exactly the Qt and mingw
# runtime files the program loads (scripts/test-windows-package.sh checks
# that under Wine). The build folder is the one scripts/test-windows.sh uses.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
source scripts/windows-common.sh

build=${TOLVANE_WINDOWS_BUILD:-build-windows-qt}
tolvane_configure_windows "$build" "file_time_stuff_test;apply_run_test"
cmake --build "$build" -j 2 --target tolvane

version=$(sed -n 's/^inline constexpr const char\* kText = "\(.*\)";$/\1/p' "$build/generated/tolvane/version.h")
name=Tolvane-$version-win64
dist=$build/dist
stage=$dist/$name
rm -rf "$dist"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"

strip_to() { x86_64-w64-mingw32-strip --strip-unneeded -o "$2" "$1"; }
strip_to "$build/tolvane.exe" "$stage/tolvane.exe"
cp resources/hilfe.htm "$stage/"
for module in Core Gui Widgets Network; do
    strip_to "$tolvane_qt/bin/Qt6$module.dll" "$stage/Qt6$module.dll"
done
strip_to "$tolvane_qt/plugins/platforms/qwindows.dll" "$stage/platforms/qwindows.dll"
strip_to "$tolvane_qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/qwindowsvistastyle.dll"
for dll in "${tolvane_mingw_runtime[@]}"; do
    strip_to "$dll" "$stage/$(basename "$dll")"
done
cp /usr/share/qt6/translations/qtbase_de.qm "$stage/translations/"

(cd "$dist" && zip -q -9 -r "$name.zip" "$name")

# The installer's file list: File lines by folder, and the Delete and RMDir
# lines that take exactly those back out, deepest folder first.
files=$dist/files.nsh
{
    echo '!macro INSTALL_FILES'
    (cd "$stage" && find . -type d | sort) | while read -r dir; do
        rel=${dir#./}
        [ "$dir" = . ] && rel=
        echo "    SetOutPath \"\$INSTDIR${rel:+\\${rel//\//\\}}\""
        (cd "$stage/$dir" && find . -maxdepth 1 -type f | sort) | while read -r file; do
            echo "    File \"$PWD/$stage/${rel:+$rel/}${file#./}\""
        done
    done
    echo '    SetOutPath "$INSTDIR"'
    echo '!macroend'
    echo '!macro UNINSTALL_FILES'
    (cd "$stage" && find . -type f | sort) | while read -r file; do
        rel=${file#./}
        echo "    Delete \"\$INSTDIR\\${rel//\//\\}\""
    done
    (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
        rel=${dir#./}
        echo "    RMDir \"\$INSTDIR\\${rel//\//\\}\""
    done
    echo '!macroend'
} >"$files"

size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 \
    -DVERSION="$version" -DSTAGE="$PWD/$stage" -DFILES="$PWD/$files" -DSIZE_KB="$size_kb" \
    -DICON="$PWD/$build/resources/artwork/tolvane.ico" -DOUTFILE="$PWD/$dist/Tolvane-$version-setup.exe" \
    resources/windows/installer.nsi

echo "Built:"
ls -l "$dist/$name.zip" "$dist/Tolvane-$version-setup.exe"
echo "The folder holds $(find "$stage" -type f | wc -l) files, $(du -sh "$stage" | cut -f1)."
