#!/bin/sh
# The guest's first process. The host puts this file, agent.py and the table `mounts` into a read-only share at
# every boot. A failure here ends the VM, and the host reports the end of the console's output.
set -e
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8

mkdir -p /dev/shm
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /tmp
ln -sfn /proc/self/fd /dev/fd
ln -sf fd/0 /dev/stdin
ln -sf fd/1 /dev/stdout
ln -sf fd/2 /dev/stderr

echo tavix >/proc/sys/kernel/hostname
# Each command gets a control group of its own, through which the agent ends all that it started.
mount -t cgroup2 cgroup2 /sys/fs/cgroup 2>/dev/null || true
ip link set lo up
if [ -e /sys/class/net/eth0 ]; then
  # The fixed addresses of QEMU's user networking.
  ip link set eth0 up
  ip address add 10.0.2.15/24 dev eth0
  ip route add default via 10.0.2.2
  echo 'nameserver 10.0.2.3' >/etc/resolv.conf
fi

# The mount point of a revoked grant would otherwise accept writes that never reach the host.
rmdir /grants/* 2>/dev/null || true
while read -r tag access folder; do
  mkdir -p "$folder"
  mount -t 9p -o "trans=virtio,version=9p2000.L,msize=512000,$access" "$tag" "$folder"
done </run/tavix/mounts

exec python3 -I /run/tavix/agent.py
