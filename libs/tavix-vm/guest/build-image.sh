#!/bin/bash
# Builds the guest image from this machine's own package sources, without needing root.
#
#   build-image.sh FOLDER     leaves disk.img, vmlinuz, initrd.img and build-id in the empty FOLDER
#
# The digest of this file names the image in the cache, so every change here costs each user a new build.
# What changes often (init.sh, agent.py) is therefore handed to the guest at boot and is no part of the image.
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin" LC_ALL=C.UTF-8
cd "$1"

# The cloud kernel would be smaller, but it has no 9p.
packages=(
  linux-image-amd64 initramfs-tools kmod iproute2 procps python3 netcat-openbsd ca-certificates curl
  xvfb x11vnc xdotool scrot openbox chromium fonts-dejavu-core
)

options=(--dpkgopt=force-unsafe-io)
for unused in /usr/share/{doc,man,locale} \
  '/lib/modules/*/kernel/'{sound,drivers/{gpu,infiniband,media,scsi,net/{ethernet,wireless}}}; do
  options+=("--dpkgopt=path-exclude=$unused/*")
done
options+=('--dpkgopt=path-include=/usr/share/man/man[0-9]' '--dpkgopt=path-include=/usr/share/doc/*/copyright')

sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.{list,sources}; do
  if [[ -s $file ]]; then sources+=("$file"); fi
done
if ((${#sources[@]} == 0)); then
  echo "this machine has no apt package sources" >&2
  exit 1
fi

proxy=
eval "$(apt-config shell proxy Acquire::http::Proxy)"
if [[ -n $proxy ]]; then export http_proxy=$proxy; fi

# shellcheck disable=SC2016 # mmdebstrap passes the new root as $1
small_initrd='mkdir -p "$1/etc/initramfs-tools/conf.d" "$1/usr/share/initramfs-tools/modules.d"
  printf "MODULES=list\nRESUME=none\nCOMPRESS=gzip\n" > "$1/etc/initramfs-tools/conf.d/tavix"
  printf "%s\n" virtio_pci virtio_blk virtio_console virtio_net ext4 crc32c_generic 9pnet_virtio 9p \
    > "$1/usr/share/initramfs-tools/modules.d/tavix"'

# Runs under fakeroot, so that the files on the disk keep their owners.
pack_disk() {
  set -euo pipefail
  mkdir root
  tar --extract --numeric-owner --preserve-permissions --directory root --exclude './dev/*'
  cat root/boot/vmlinuz-* >vmlinuz
  cat root/boot/initrd.img-* >initrd.img
  echo '127.0.0.1 localhost tavix' >root/etc/hosts
  echo tavix >root/etc/hostname
  rm -f root/etc/resolv.conf
  cat >root/usr/sbin/tavix-init <<'INIT'
#!/bin/sh
mkdir -p /run/tavix
mount -t 9p -o trans=virtio,version=9p2000.L,ro boot /run/tavix
exec sh /run/tavix/init.sh
INIT
  chmod 755 root/usr/sbin/tavix-init
  mke2fs -q -t ext4 -d root disk.img 16G
}

# shellcheck disable=SC1091
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mmdebstrap --variant=apt --format=tar --architectures=amd64 --include="${packages[*]}" "${options[@]}" \
  --essential-hook="$small_initrd" "$suite" - "${sources[@]}" |
  fakeroot bash -c "$(declare -f pack_disk); pack_disk"

rm -rf root
chmod a-w disk.img
cat /proc/sys/kernel/random/uuid >build-id
