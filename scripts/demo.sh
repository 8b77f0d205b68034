#!/usr/bin/env bash
# The main job: until the headless tabulation exists, say what will run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
echo "Built into $root/build."
echo "The demo will create the demo database, start veltra-appserver on 127.0.0.1:7250,"
echo "run 'vnmvadar tabulate' for the current month of company 1 and stop the server."
