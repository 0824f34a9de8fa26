#!/usr/bin/env bash
# Every shell script of the repository through shellcheck (.shellcheckrc at the top): the
# *.sh files and every file whose first line names bash or sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts=()
while IFS= read -r -d '' file; do
    case $file in
    *.sh) scripts+=("$file") ;;
    *) [ -f "$file" ] && IFS= read -r first <"$file" 2>/dev/null &&
        [[ $first =~ ^'#!'.*[/\ ](ba)?sh$ ]] && scripts+=("$file") ;;
    esac
done < <(git ls-files --cached --others --exclude-standard -z)
if ! shellcheck -x "${scripts[@]}"; then
    echo "shellcheck: findings above, in ${#scripts[@]} scripts" >&2
    exit 1
fi
echo "shellcheck: ${#scripts[@]} scripts clean"
