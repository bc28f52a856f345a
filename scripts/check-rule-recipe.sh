#!/usr/bin/env bash
# Follows the recipe "Ajouter une règle de secret" of docs/ARCHITECTURE.md in a scratch clone of
# the committed HEAD: two made-up rules, one word-local and one reporting a group at a lower
# confidence, are added with their examples by data alone; the clone is then built and every test
# but the window tests runs. Extra arguments go to CMake's configure step (a build type, say).
# Ends with CTest's summary line; exits non-zero when the recipe is not enough.
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git clone --quiet --no-local . "$scratch/src"
cd "$scratch/src"
# The page's bundler as installed beside the original, newer than the clone's lock file.
cp -a "$OLDPWD/ui/node_modules" ui/
touch ui/node_modules/.package-lock.json

# Step 1: the rules, at the end of the rule file.
cat >>tavel-core/src/detectors/secrets.toml <<'EOF'

[[rule]]
id = "recipe_check_token"
kind = "recipe_token"
pattern = 'rcpchk_[A-Za-z0-9]{32}'

[[rule]]
id = "recipe_check_assignment"
kind = "RECIPE_SECRET"
pattern = '(?i)recipe[_\-]secret\s*=\s*([A-Za-z0-9]{20,40})'
group = 1
confidence = 0.9
EOF

# Step 2: their examples, with what each rule must be, in the same order.
cat >>tests/data/secrets_examples.toml <<'EOF'

[recipe_check_token]
kind = "recipe_token"
word_local = true
positive = [
  { text = "token=rcpchk_FAKEfake0exampleFAKEfake0example", found = "rcpchk_FAKEfake0exampleFAKEfake0example" },
  { text = "xxrcpchk_FAKEfake0exampleFAKEfake0examplezz", found = "rcpchk_FAKEfake0exampleFAKEfake0example" },
]
negative = [
  "rcpchk_FAKEfake0exampleFAKEfake0examp",
  "rcpchk-FAKEfake0exampleFAKEfake0example",
]

[recipe_check_assignment]
kind = "RECIPE_SECRET"
group = 1
confidence = 0.9
word_local = false
positive = [
  { text = "Recipe-Secret = FAKEfake0exampleFAKE", found = "FAKEfake0exampleFAKE" },
]
negative = [
  "recipe_secret = FAKEfake0example",
  "recipe secret = FAKEfake0exampleFAKE",
]
EOF

# Step 3: nothing else. The whole build, then every test that needs no display.
jobs=$(nproc)
cmake -S . -B build -G Ninja -DTAVEL_WERROR=ON "$@" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -LE window -j "$jobs" --output-on-failure --timeout 600
