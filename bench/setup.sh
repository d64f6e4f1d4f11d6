#!/usr/bin/env bash
# Tools the benchmarks compare against; none of the programs needs them.
#   kvl_bench_export: ImageMagick's mogrify
#   kvl_bench_ftp: lftp (curl comes with ./dev); vsftpd is measured where it is installed and the
#   benchmark runs as root, and is not installed here: its package starts a system FTP server.
set -euo pipefail
tools=(imagemagick lftp)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
