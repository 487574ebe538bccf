#!/usr/bin/env bash
# The main job on the built-in sample, run from the installation directory given.
set -euo pipefail
app=$1
echo "Orvane Search installation: $app"
ls "$app"
