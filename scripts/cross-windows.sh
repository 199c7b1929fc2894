#!/usr/bin/env bash
# Cross-compiles what ships for Windows with mingw-w64 against the real Windows
# headers and assembles it in $build/ship as it ships: the 32-bit modules and
# programs side by side (the image container, the file-system readers, disk
# enumeration and its device manager Vessmar.mo, the raw-disk, boot-configuration,
# log and snapshot modules, the backup, restore, checker and mount engines, the
# command channel, the disc burner, the drive tool, Pip.exe and the launcher
# Loader.exe), the 64-bit installer x64/Inst.exe below them, and the bus driver's
# package for each architecture in driver/x86 and driver/x64 (zedisk.inf beside
# ZeDisk.sys). Then it checks them:
#  - each DLL exports its factory (or its calls) and nothing else, and every
#    user-mode image ships stripped (the images as built are kept in unstripped/);
#  - every import of every image is a call the oldest supported Windows has
#    (scripts/windows/imports-*.txt) or comes from one of our own modules;
#  - each ZeDisk.sys is a native image importing from the kernel only, each call one
#    its oldest system has (scripts/windows/kernel-imports-*.txt), with a valid
#    checksum and no symbol table or debug sections;
#  - under wine, from a folder holding only what ships: every module loads and its
#    factory makes and releases an object, Pip.exe relays a tool's output and exit
#    code, and FAT and NTFS volumes, backed up through their readers' used-cluster
#    maps (Fenlow, Ferrow) by the Windows build and by the Linux build, read back the
#    same whichever build wrote or reads the set, and hold the volumes' files;
#    x64/Inst.exe starts under wine64; and the disk walk (scripts/windows/disk-walk.sh)
#    lists, backs up, checks and restores disks given as \.\PhysicalDriveN.
# Where the machine starts no 32-bit program (scripts/windows/smoke-arch.sh tries
# one and says so), the modules cannot run under wine's 32-bit side: the 64-bit
# build then makes the same modules and smoke-test programs, and those run under
# wine64 in their place. Every check of the shipped images runs either way.
# A step that fails shows its output; nothing is thrown away.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${WINDOWS_BUILD_DIR:-build-windows}
build64=${WINDOWS_BUILD64_DIR:-$build-x64}
host=${WINDOWS_HOST_BUILD_DIR:-$build-host}
ship=$build/ship
objdump=x86_64-w64-mingw32-objdump
jobs=${CROSS_WINDOWS_JOBS:-$(nproc)}
# wine's 64-bit loader by its own path: Debian's wine64 package puts none on PATH.
wine64=${WINE64:-/usr/lib/wine/wine64}
started=$SECONDS

# Which build the wine smoke test runs: one line says which and why.
smoke_choice=$(bash scripts/windows/smoke-arch.sh)
grep -v '^smoke-arch=' <<<"$smoke_choice"
smoke_arch=$(sed -n 's/^smoke-arch=//p' <<<"$smoke_choice")
x64_modules=OFF
[ "$smoke_arch" = x86_64 ] && x64_modules=ON

export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The 32-bit modules and the smoke test's programs; the 64-bit installer, and the
# 64-bit modules and smoke-test programs where the smoke test runs those.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DRVD_WERROR=ON -DRVD_SANITIZE=OFF "${launcher[@]}"
cmake --build "$build" -j "$jobs"
cmake -S . -B "$build64" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DRVD_WINDOWS_ARCH=x86_64 \
  -DRVD_WINDOWS_X64_MODULES="$x64_modules" \
  -DCMAKE_BUILD_TYPE=Release -DRVD_WERROR=ON -DRVD_SANITIZE=OFF "${launcher[@]}"
cmake --build "$build64" -j "$jobs"

failed=0
fail() {
  echo "cross-windows: $*" >&2
  failed=1
}
logs=$(mktemp -d)
work=$(mktemp -d)
# wineserver goes with the wine prefix at the end, and the logs and folders with it.
prefix=
cleanup() {
  if [ -n "$prefix" ] && [ -d "$prefix" ]; then
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  fi
  rm -rf "$work" "$logs"
}
trap cleanup EXIT
# logged NAME COMMAND...: runs a command whose output only matters when it fails;
# then that output is shown under the step's name.
logged() {
  local name=$1
  shift
  local log status=0
  log="$logs/$(tr -c 'A-Za-z0-9\n' - <<<"$name").log"
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "cross-windows: $name failed (status $status); its output:" >&2
    sed 's/^/  | /' "$log" >&2
  fi
  return "$status"
}

# DLL or program and the names it exports, in name order.
declare -A exports=(
  [Cofran.dll]=KSCreateObjectImg
  [Fenlow.dll]=KSCreateObjectFsFat
  [Censa.dll]=CreateCensaObj
  [Rawdex.dll]=KSCreateObjectDevIO
  [Vovav.dll]="Bcd_GetDiskSignature Bcd_Init Bcd_IsBcdPartition Bcd_IsUsingBcdFile Bcd_IsVistaBoot Bcd_LockBcdFile Bcd_UnlockBcdFile BootIni_GetArcInfo BootIni_IsUpdated BootIni_SetOptPart BootIni_UpdateFile"
  [Log.dll]=_ZN10CLogWriter3LogEPKcz
  [Quelm.dll]=KSCreateObjectQuelm
  [Ferrow.dll]=KSCreateObjectFsNt
  [Backup.dll]="KSCreateObjHotVolume KSCreateObjectBk"
  [Restore.dll]=KSCreateObjectRt
  [Provane.dll]=KSCreateObjectCheck
  [Palmet.dll]=KSCreateObjectMount
  [Relayon.dll]=LoadOperationName
  [Stretta.dll]="StrettaCanRun StrettaVolume"
  [Mirrane.dll]="CopyNTFSVolume MirraneCanRun"
  [Ordwell.dll]=CreateOrdwellObj
  [Tasque.dll]=CreateTasqueObj
  [Burner.dll]=CreateObjectPyrelle
  [Drevel.dll]=CreateObjectBurnerTool
  [Pyrelle.dll]=CreateObjectPyrelle
  [Vessmar.mo]=GetModule
  [Pip.exe]=""
  [Loader.exe]=""
  [x64/Inst.exe]=""
)
# DLLs a module or program may import from (compared without regard to case), and
# beyond those the DLLs of its own: our modules it is linked with, and the device
# installer's for the two that install the driver. Each call imported from a system
# DLL is then held against the oldest system's list.
allowed_imports="kernel32.dll msvcrt.dll ole32.dll advapi32.dll"
declare -A module_imports=(
  [Backup.dll]="cofran.dll censa.dll fenlow.dll ferrow.dll log.dll quelm.dll rawdex.dll vovav.dll burner.dll drevel.dll"
  [Burner.dll]="drevel.dll"
  [Pyrelle.dll]="drevel.dll"
  [Restore.dll]="backup.dll censa.dll cofran.dll fenlow.dll ferrow.dll log.dll mirrane.dll rawdex.dll relayon.dll stretta.dll vovav.dll"
  [Provane.dll]="cofran.dll fenlow.dll ferrow.dll"
  [Ordwell.dll]="cofran.dll backup.dll censa.dll"
  [Palmet.dll]="cofran.dll setupapi.dll newdev.dll"
  [x64/Inst.exe]="setupapi.dll newdev.dll"
  [Tasque.dll]="ordwell.dll censa.dll"
  [Vessmar.mo]="fenlow.dll ferrow.dll"
)

# ---- The ship folder: only what ships, nothing left from an earlier run.
rm -rf "$ship"
mkdir -p "$ship/x64" "$ship/driver"
for name in "${!exports[@]}"; do
  case $name in
    Loader.exe) continue ;;
    x64/Inst.exe) from="$build64/bin/x64/Inst.exe" ;;
    *) from="$build/bin/$name" ;;
  esac
  if [ -f "$from" ]; then
    cp "$from" "$ship/$name"
  else
    fail "$from was not built"
  fi
done
# The launcher: a 32-bit image for the Windows GUI subsystem (no console).
if bash launcher/windows/build-loader.sh "$build/launcher"; then
  cp "$build/launcher/Loader.exe" "$ship/Loader.exe"
else
  fail "Loader.exe was not built"
fi
# The bus driver as a native kernel image per architecture, packaged with its .inf.
declare -A driver_folders=([i686]=x86 [x86_64]=x64)
# The kernel calls each driver image may import: those of its oldest system.
declare -A kernel_imports=([i686]=scripts/windows/kernel-imports-win2000-x86.txt
  [x86_64]=scripts/windows/kernel-imports-xp-x64.txt)
for arch in i686 x86_64; do
  if bash driver/windows/build-sys.sh "$arch" "$build/driver-$arch"; then
    bash driver/windows/package-driver.sh "$arch" "$build/driver-$arch/ZeDisk.sys" "$ship/driver/${driver_folders[$arch]}"
  else
    fail "ZeDisk.sys ($arch) was not built"
  fi
done
# The user-mode images ship stripped of their symbol tables and debug sections; the
# images as built stay in $build/unstripped for debugging.
unstripped=$build/unstripped
rm -rf "$unstripped"
while read -r image; do
  relative=${image#"$ship"/}
  mkdir -p "$unstripped/$(dirname "$relative")"
  cp "$image" "$unstripped/$relative"
  case $relative in
    x64/*) strip=x86_64-w64-mingw32-strip ;;
    *) strip=i686-w64-mingw32-strip ;;
  esac
  "$strip" --strip-all "$image" || fail "$relative was not stripped"
done < <(find "$ship" -maxdepth 2 -path "$ship/driver" -prune -o -type f \( -iname '*.dll' -o -iname '*.mo' -o -iname '*.exe' \) -print)
built_at=$SECONDS

# check_stripped NAME FILE DUMP: what ships has no symbol table and no debug sections
# (DUMP is the image's objdump -p).
check_stripped() {
  grep -q "symbols stripped" <<<"$3" || fail "$1 carries a symbol table"
  if grep -q '\.debug' <<<"$("$objdump" -h "$2")"; then
    fail "$1 carries debug sections"
  fi
}

# ---- Exports, architectures and imports of the modules and programs.
for name in "${!exports[@]}"; do
  file="$ship/$name"
  [ -f "$file" ] || continue
  dump=$("$objdump" -p "$file")
  case $name in
    x64/*) format=pei-x86-64 ;;
    *) format=pei-i386 ;;
  esac
  grep -q "file format $format" <<<"$dump" || fail "$name is not a $format image"
  check_stripped "$name" "$file" "$dump"

  # The export name table: lines "[   0] Name" after "[Ordinal/Name Pointer] Table".
  names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p')
  wanted=$(tr ' ' '\n' <<<"${exports[$name]}")
  if [ "$names" != "$wanted" ]; then
    fail "$name should export only ${exports[$name]}; it exports: ${names:-(nothing)}"
  fi

  # The launcher has a rule of its own, below.
  [ "$name" = Loader.exe ] && continue
  while read -r imported; do
    lower=${imported,,}
    if [[ " $allowed_imports ${module_imports[$name]:-} " != *" $lower "* ]]; then
      fail "$name imports from $imported"
    fi
  done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
done
# Every call imported from a system DLL must be one the oldest system has.
mapfile -t images32 < <(find "$ship" -maxdepth 1 -type f \( -iname '*.dll' -o -iname '*.mo' -o -iname '*.exe' \) | sort)
bash scripts/windows/check-imports.sh scripts/windows/imports-win2000-x86.txt "$ship" "${images32[@]}" ||
  fail "a 32-bit image imports a call Windows 2000 SP4 lacks"
bash scripts/windows/check-imports.sh scripts/windows/imports-winxp-x64.txt "$ship/x64" "$ship/x64/Inst.exe" ||
  fail "x64/Inst.exe imports a call Windows XP x64 lacks"
# The launcher is a GUI program (no console window appears when it starts) that
# needs nothing but the system's DLLs and the C run-time.
if [ -f "$ship/Loader.exe" ]; then
  dump=$("$objdump" -p "$ship/Loader.exe")
  grep -q "^Subsystem[[:space:]]*00000002" <<<"$dump" || fail "Loader.exe is not a Windows GUI program"
  while read -r imported; do
    case ${imported,,} in
      kernel32.dll | user32.dll | advapi32.dll | setupapi.dll | msvcrt.dll) ;;
      *) fail "Loader.exe imports from $imported" ;;
    esac
  done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
fi

# ---- The driver packages.
for arch in i686 x86_64; do
  package="$ship/driver/${driver_folders[$arch]}"
  sys="$package/ZeDisk.sys"
  [ -f "$sys" ] || continue
  [ -f "$package/zedisk.inf" ] || fail "driver/${driver_folders[$arch]} has no zedisk.inf beside ZeDisk.sys"
  # Windows 2000 matches the device only through the undecorated models section.
  grep -qx '\[ZeDiskModels\]' "$package/zedisk.inf" || fail "zedisk.inf has no undecorated models section"
  dump=$("$objdump" -p "$sys")
  format=pei-i386
  [ "$arch" = x86_64 ] && format=pei-x86-64
  grep -q "file format $format" <<<"$dump" || fail "ZeDisk.sys ($arch) is not a $format image"
  grep -q "^Subsystem[[:space:]]*00000001" <<<"$dump" || fail "ZeDisk.sys ($arch) is not a native image"
  # Only kernel modules, and from them only calls the oldest system has.
  bash scripts/windows/check-imports.sh "${kernel_imports[$arch]}" "$package" "$sys" ||
    fail "ZeDisk.sys ($arch) imports a call its oldest system lacks"
  # The image container is in the image: it reads sets through the kernel's file calls.
  grep -q "ZwReadFile" <<<"$dump" || fail "ZeDisk.sys ($arch) cannot read images (no ZwReadFile)"
  check_stripped "ZeDisk.sys ($arch)" "$sys" "$dump"
  python3 scripts/windows/pe-checksum.py "$sys" || fail "ZeDisk.sys ($arch) has a wrong checksum"
done
checked_at=$SECONDS

# ---- Under wine, from a copy of the ship folder with the test programs beside it:
# the shipped 32-bit modules under wine, or where 32-bit programs do not start, the
# 64-bit build of the same modules under wine64.
if [ "$smoke_arch" = i686 ] && ! command -v wine >/dev/null; then
  fail "wine is not installed (scripts/install-deps.sh installs it): the modules were not loaded"
elif [ ! -x "$wine64" ]; then
  fail "$wine64 is missing (scripts/install-deps.sh installs wine64): the modules were not loaded"
else
  # The Linux build of the round trip's program (the image container and the readers)
  # and of the disk walk's (the engines, the disk enumeration and the device manager).
  logged "configuring the Linux build of VolumeRoundTrip and DiskWalk" \
    cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRVD_BENCH=OFF \
    -DRVD_ONLY="include;platform;container;tests/windows;fssupport;enumdisk;engines;console/shell/mom" "${launcher[@]}"
  cmake --build "$host" -j "$jobs" --target VolumeRoundTrip DiskWalk

  run="$work/run"
  if [ "$smoke_arch" = i686 ]; then
    smoke_wine=(wine)
    cp -r "$ship" "$run"
    cp "$build/smoke/"*.exe "$run/"
  else
    # The 64-bit build's modules under the names that ship, with the same programs.
    smoke_wine=("$wine64")
    export WINELOADER=$wine64
    mkdir -p "$run/x64"
    for name in "${!exports[@]}"; do
      case $name in
        Loader.exe) ;;
        x64/Inst.exe) if [ -f "$ship/x64/Inst.exe" ]; then cp "$ship/x64/Inst.exe" "$run/x64/"; fi ;;
        *) if [ -f "$build64/bin/$name" ]; then cp "$build64/bin/$name" "$run/"; else fail "$build64/bin/$name was not built"; fi ;;
      esac
    done
    cp "$build64/smoke/"*.exe "$run/"
  fi
  prefix="$work/prefix-$smoke_arch"
  export WINEPREFIX=$prefix WINEDEBUG=-all
  prefix_from=$SECONDS
  logged "making the wine prefix" env WINEDLLOVERRIDES="mscoree,mshtml=" "${smoke_wine[@]}" wineboot -i ||
    fail "the wine prefix was not made"
  prefix_made=$((SECONDS - prefix_from))
  wine_path() { echo "Z:${1//\//\\}"; }
  # Wine has DLLs a stock Windows lacks (zlib1.dll among them, which its own user32
  # needs): ModuleSmoke holds each module's imports against Windows 2000's DLLs too.
  (cd "$run" && "${smoke_wine[@]}" ModuleSmoke.exe) || fail "a module does not load, or its factory fails, under ${smoke_wine[*]}"
  (cd "$run" && "${smoke_wine[@]}" PipRelay.exe) || fail "Pip.exe does not relay its tool's output and exit code"
  # The 64-bit installer starts under wine64 and answers a command it does not know
  # with its bad-argument code (kind 0x009: 9 in the exit status's low byte).
  inst_status=0
  (cd "$run" && "$wine64" x64/Inst.exe /unknown) || inst_status=$?
  if [ "$inst_status" -eq 9 ]; then
    echo "cross-windows: x64/Inst.exe starts and refuses an unknown command"
  else
    fail "x64/Inst.exe does not start under $wine64 (status $inst_status)"
  fi

  volumes="$work/volumes"
  mkdir -p "$volumes"
  logged "making the volume images" bash tests/windows/make-volumes.sh "$volumes" ||
    fail "the volume images were not made"
  linux_tool="$host/tests/VolumeRoundTrip"
  for kind in fat ntfs; do
    image="$volumes/$kind.img"
    # Each build backs the volume up through its reader; the Linux build reads both
    # sets back, the Windows build the Linux build's.
    if ! (cd "$run" && "${smoke_wine[@]}" VolumeRoundTrip.exe write "$kind" "$(wine_path "$image")" \
            "$(wine_path "$volumes/windows-$kind.rvd")"); then
      fail "the Windows build ($smoke_arch) does not back the $kind volume up"
      continue
    fi
    if ! "$linux_tool" write "$kind" "$image" "$volumes/linux-$kind.rvd"; then
      fail "the Linux build does not back the $kind volume up"
      continue
    fi
    "$linux_tool" read "$volumes/linux-$kind.rvd" "$volumes/$kind-linux-set.img" ||
      fail "the Linux build does not read its own $kind set back"
    if "$linux_tool" read "$volumes/windows-$kind.rvd" "$volumes/$kind-windows-set.img" &&
       cmp "$volumes/$kind-linux-set.img" "$volumes/$kind-windows-set.img"; then
      echo "cross-windows: the $kind set written by the Windows build ($smoke_arch) reads back on Linux byte for byte as the Linux build's"
    else
      fail "the $kind set written by the Windows build ($smoke_arch) does not read back on Linux as the Linux build's"
    fi
    if (cd "$run" && "${smoke_wine[@]}" VolumeRoundTrip.exe read "$(wine_path "$volumes/linux-$kind.rvd")" \
          "$(wine_path "$volumes/$kind-read-on-windows.img")") &&
       cmp "$volumes/$kind-linux-set.img" "$volumes/$kind-read-on-windows.img"; then
      echo "cross-windows: the $kind set written by the Linux build reads back on Windows ($smoke_arch) byte for byte as on Linux"
    else
      fail "the $kind set written by the Linux build does not read back under ${smoke_wine[*]} as on Linux"
    fi
    # What came back is the volume's data, judged by the file-system tools.
    if logged "judging the $kind volume read back" bash tests/windows/judge-volume.sh "$kind" "$image" \
         "$volumes/$kind-linux-set.img"; then
      echo "cross-windows: the $kind volume read back holds every file of the volume (the file-system tools agree)"
    else
      fail "the $kind volume read back is not the volume's data"
    fi
  done
  # The disk walk: disks backed up, checked and restored by the engines.
  walk_from=$SECONDS
  bash scripts/windows/disk-walk.sh "$run" "$work/disk-walk" "$host/tests" "${smoke_wine[@]}" ||
    fail "the disk walk failed (its steps above say which)"
  echo "cross-windows: disk walk in $((SECONDS - walk_from)) s"
  echo "cross-windows: wine prefix made in ${prefix_made} s; wine part $((SECONDS - checked_at)) s"
fi

echo "cross-windows: built in $((built_at - started)) s, checked in $((checked_at - built_at)) s, all in $((SECONDS - started)) s"
if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "cross-windows: $ship holds ${!exports[*]} and the driver packages driver/x86 and driver/x64; exports, imports, driver images and the wine smoke test as expected"
